// The settings dialog's size: dragged by its eight edge and corner handles, kept within 640 px
// wide and 360 px high and at most 96 % of the window, and remembered on this device.
import { local_storage } from './storage'

export interface Size {
  w: number
  h: number
}

export const SIZE_KEY = 'settingsSize'
export const MIN_W = 640
export const MIN_H = 360

export type Handle = 'n' | 's' | 'e' | 'w' | 'ne' | 'nw' | 'se' | 'sw'
export const HANDLES: Handle[] = ['n', 's', 'e', 'w', 'ne', 'nw', 'se', 'sw']

export function clampSize(s: Size, win: Size): Size {
  const maxW = win.w * 0.96
  const maxH = win.h * 0.96
  return {
    w: Math.round(Math.min(maxW, Math.max(MIN_W, s.w))),
    h: Math.round(Math.min(maxH, Math.max(MIN_H, s.h))),
  }
}

/**
 * The size after dragging a handle by (dx, dy). The dialog stays centred, so an edge that
 * follows the pointer moves the opposite edge by as much: the size changes twice the distance.
 */
export function dragSize(start: Size, handle: Handle, dx: number, dy: number, win: Size): Size {
  const sx = handle.includes('e') ? 1 : handle.includes('w') ? -1 : 0
  const sy = handle.includes('s') ? 1 : handle.includes('n') ? -1 : 0
  return clampSize({ w: start.w + 2 * sx * dx, h: start.h + 2 * sy * dy }, win)
}

export function readSize(store: Storage | null = local_storage()): Size | null {
  try {
    const v = JSON.parse(store?.getItem(SIZE_KEY) ?? 'null') as Partial<Size> | null
    return v && Number.isFinite(v.w) && Number.isFinite(v.h) && v.w! > 0 && v.h! > 0 ? { w: v.w!, h: v.h! } : null
  } catch {
    return null
  }
}

export function writeSize(s: Size | null, store: Storage | null = local_storage()): void {
  try {
    if (s) store?.setItem(SIZE_KEY, JSON.stringify({ w: s.w, h: s.h }))
    else store?.removeItem(SIZE_KEY)
  } catch {
    // A refused storage only loses the remembered size.
  }
}

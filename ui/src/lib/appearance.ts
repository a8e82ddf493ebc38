// How the appearance settings reach the page: attributes, classes and the font size on <html>.
import type { Appearance } from './types'

export interface Platform {
  linux: boolean
  android: boolean
}

export function detect_platform(ua: string = typeof navigator === 'undefined' ? '' : navigator.userAgent): Platform {
  const android = /Android/i.test(ua)
  return { android, linux: !android && /Linux/i.test(ua) }
}

export function apply_appearance(root: HTMLElement, a: Appearance | null | undefined, p: Platform): void {
  const theme = a?.theme
  if (!theme || theme === 'system') root.removeAttribute('data-theme')
  else root.setAttribute('data-theme', theme)
  root.setAttribute('data-skin', a?.skin || 'fresh')
  root.setAttribute('data-density', a?.density === 'compact' ? 'compact' : 'comfortable')
  root.classList.toggle('no-ambient', p.linux)
  root.classList.toggle('plat-android', p.android)
  const fs = a?.font_size
  root.style.setProperty('--fs', `${fs ? fs : 14}px`)
}

/** Deep comparison, so that a profile re-read with the same appearance does nothing. */
export function same_appearance(a: Appearance | null | undefined, b: Appearance | null | undefined): boolean {
  return JSON.stringify(a ?? null) === JSON.stringify(b ?? null)
}

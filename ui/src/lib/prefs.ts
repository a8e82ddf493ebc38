// The window's device-local settings in browser storage, each read and written by one codec,
// so a value is always read back the way it was written. The sort key is stored as its bare
// text; the others as JSON. A value that does not decode gives the default.

import type { SortKey } from './mail_list'

export interface Pref<T> {
  key: string
  fallback: T
  encode: (v: T) => string
  decode: (raw: string) => T | undefined
}

const SORT_KEYS: readonly SortKey[] = ['date_desc', 'date_asc', 'unread', 'from', 'subject']

function json<T>(key: string, fallback: T, valid: (v: unknown) => boolean): Pref<T> {
  return {
    key,
    fallback,
    encode: (v) => JSON.stringify(v),
    decode: (raw) => {
      try {
        const v = JSON.parse(raw) as unknown
        return valid(v) ? (v as T) : undefined
      } catch {
        return undefined
      }
    },
  }
}

const strings = (v: unknown) => Array.isArray(v) && v.every((x) => typeof x === 'string')

export const SORT_PREF: Pref<SortKey> = {
  key: 'sortBy',
  fallback: 'date_desc',
  encode: (v) => v,
  // A JSON-quoted key (as an earlier build wrote it) is read as well.
  decode: (raw) => {
    const t = raw.replace(/^"(.*)"$/, '$1') as SortKey
    return SORT_KEYS.includes(t) ? t : undefined
  },
}

export const COLUMNS_PREF = json<{ side: number; list: number }>('colW', { side: 252, list: 400 }, (v) => {
  const o = v as { side?: unknown; list?: unknown } | null
  return !!o && typeof o.side === 'number' && typeof o.list === 'number'
})
export const COLLAPSED_PREF = json<string[]>('tarvion.collapsed', [], strings)
export const COLLAPSED_GROUPS_PREF = json<string[]>('collapsedGroups', [], strings)

export function read_pref<T>(store: Storage | null, p: Pref<T>): T {
  try {
    const raw = store?.getItem(p.key)
    if (raw == null) return p.fallback
    return p.decode(raw) ?? p.fallback
  } catch {
    return p.fallback
  }
}

export function write_pref<T>(store: Storage | null, p: Pref<T>, value: T): void {
  try {
    store?.setItem(p.key, p.encode(value))
  } catch {
    /* storage unavailable: the setting lasts for this session only */
  }
}

// Whose remote images load by themselves: everybody's, or those of the senders the user allowed.
// Read once when the front end starts, written through at once; storage failures are ignored.

import { sender_vouched } from './reader'
import { local_storage as storage } from './storage'

const ALWAYS_KEY = 'tarvion.obrazky.vzdy'
const SENDERS_KEY = 'tarvion.obrazky.odosielatelia'

function read(key: string): string | null {
  try {
    return storage()?.getItem(key) ?? null
  } catch {
    return null
  }
}

function write(key: string, value: string): void {
  try {
    storage()?.setItem(key, value)
  } catch {
    /* kept for this session only */
  }
}

export function parse_senders(text: string | null): string[] {
  if (!text) return []
  try {
    const v = JSON.parse(text) as unknown
    if (!Array.isArray(v)) return []
    return [...new Set(v.filter((x): x is string => typeof x === 'string'))].sort()
  } catch {
    return []
  }
}

export interface RemoteImagePrefs {
  always: boolean
  senders: string[]
}

export const remote_prefs: RemoteImagePrefs = { always: false, senders: [] }

/** Reads both values from storage (at start; tests call it again). */
export function load_remote_prefs(): void {
  remote_prefs.always = read(ALWAYS_KEY) === '1'
  remote_prefs.senders = parse_senders(read(SENDERS_KEY))
}
load_remote_prefs()

const norm = (address: string) => address.trim().toLowerCase()

export function set_images_always(on: boolean): void {
  remote_prefs.always = on
  write(ALWAYS_KEY, on ? '1' : '0')
}

export function allow_sender(address: string): void {
  const a = norm(address)
  if (!a || remote_prefs.senders.includes(a)) return
  remote_prefs.senders = [...remote_prefs.senders, a].sort()
  write(SENDERS_KEY, JSON.stringify(remote_prefs.senders))
}

export function forbid_sender(address: string): void {
  const a = norm(address)
  remote_prefs.senders = remote_prefs.senders.filter((s) => s !== a)
  write(SENDERS_KEY, JSON.stringify(remote_prefs.senders))
}

export const images_allowed_for = (address: string): boolean =>
  remote_prefs.always || remote_prefs.senders.includes(norm(address))

/** Whether one message's images load by themselves: a listed sender counts only where its domain vouched for the message. */
export const images_allowed_on = (address: string, d: { readonly [key: string]: unknown } | null | undefined): boolean =>
  remote_prefs.always || (remote_prefs.senders.includes(norm(address)) && sender_vouched(d))

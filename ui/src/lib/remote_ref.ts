// References in received mail read as the page's own URL parser reads them: whether one leaves
// the page, whether it is plain http, and what a message's remote state holds back.

/** What of a message may load: nothing remote, https: only, or plain http: too (the second step). */
export type RemoteState = 'none' | 'https' | 'http'

// Sources that never reach the network from the view.
const LOCAL_SCHEMES = new Set(['data:', 'cid:', 'x-blocked:', 'about:', 'blob:', 'javascript:', 'mailto:', 'tel:'])

/** The base a message's relative references resolve against: the document's own. */
export const page_base = (): string => (typeof document !== 'undefined' ? document.baseURI : 'about:blank')

/**
 * The reference as the page's own URL parser reads it against the page's real base (so
 * `https:host/x`, `https:/host`, tabs, blanks and backslashes resolve exactly as a load would);
 * null when it does not parse there, which no load can use either.
 */
export function resolve_ref(ref: string | null | undefined, base: string = page_base()): URL | null {
  const t = ref ?? ''
  if (!t.trim()) return null
  try {
    return new URL(t, base)
  } catch {
    return null
  }
}

/**
 * Whether a reference leaves the page: it resolves to a scheme that fetches, somewhere else than
 * the page's own scheme and host (compared as such: the program's tarvion:// page has no origin
 * of its own in the URL standard).
 */
export function is_remote_ref(ref: string | null | undefined, base: string = page_base()): boolean {
  const u = resolve_ref(ref, base)
  if (!u || LOCAL_SCHEMES.has(u.protocol)) return false
  const own = resolve_ref(base, base)
  return !own || !own.host || u.protocol !== own.protocol || u.host !== own.host
}

/** A remote reference that is not https: (plain http and the like), held back until the second step. */
export function is_insecure_ref(ref: string | null | undefined, base: string = page_base()): boolean {
  return is_remote_ref(ref, base) && resolve_ref(ref, base)?.protocol !== 'https:'
}

/** The test of what a state holds back; null when it holds back nothing. */
export function held_back(state: RemoteState, base: string = page_base()): ((ref: string) => boolean) | null {
  if (state === 'none') return (r) => is_remote_ref(r, base)
  if (state === 'https') return (r) => is_insecure_ref(r, base)
  return null
}

export type RefTest = (ref: string) => boolean

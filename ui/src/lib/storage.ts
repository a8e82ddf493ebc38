// Local storage when the page may use it, else null (private modes and sandboxes refuse it).
export function local_storage(): Storage | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage
  } catch {
    return null
  }
}

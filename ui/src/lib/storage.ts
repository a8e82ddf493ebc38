// Local storage when the page may use it, else null (private modes and sandboxes refuse it).
export function local_storage(): Storage | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage
  } catch {
    return null
  }
}

// Session storage on the same terms: it lives as long as the window's page.
export function session_storage(): Storage | null {
  try {
    return typeof sessionStorage === 'undefined' ? null : sessionStorage
  } catch {
    return null
  }
}

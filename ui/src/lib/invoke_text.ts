/** The text of a failed call, to be shown as it is. */
export function error_text(e: unknown): string {
  if (typeof e === 'string') return e
  if (e instanceof Error) return e.message
  return String(e)
}

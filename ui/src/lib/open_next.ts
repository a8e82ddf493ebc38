// Which message is open once messages leave the list (a bulk move, a snooze): the open one stays
// open when it did not leave; when it left alone, the row that took its place opens (the last
// row when it was the last); when it left with others, nothing is open.

export function open_after_removal(
  before: readonly string[],
  after: readonly string[],
  open: string | null,
  removed: ReadonlySet<string>,
  single: boolean,
): string | null {
  if (open === null || !removed.has(open)) return open
  if (!single) return null
  const i = before.indexOf(open)
  return i < 0 ? null : after[Math.min(i, after.length - 1)] ?? null
}

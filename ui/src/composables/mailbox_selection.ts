// The mailbox's picked rows and its open message: picking with shift, stepping through the
// list, the "n/m" position, and what happens to the open message when rows leave the list.
// The mailbox hands in its rows and the list as shown; the open key lives here.

import { computed, ref, shallowRef, type Ref, type ShallowRef } from 'vue'
import { key_index, lies_below, message_key, pick, select_all } from '../lib/mail_list'
import { open_after_removal } from '../lib/open_next'
import type { FlagField } from '../lib/local_flags'
import type { FolderInfo, ListRow, MessageSummary } from '../lib/types'

export interface SelectionHost {
  rows: ShallowRef<MessageSummary[]>
  shown: Readonly<Ref<ListRow[]>>
  folders: Record<string, FolderInfo[]>
  /** The list as a band of its folder's rows: the rows above it, and the folder's. */
  band?: { on: { readonly value: boolean }; above: { readonly value: number }; arrived: { readonly value: number }; size: () => number }
  /** A flag the server took: answers asked before it keep it (mailbox_rows.ts). */
  flagged?: (keys: Iterable<string>, field: FlagField, value: boolean) => void
}

export function useMailboxSelection({ rows, shown, folders, band, flagged }: SelectionHost) {
  const openKey = ref<string | null>(null)
  const selection = shallowRef<Set<string>>(new Set())
  const anchor = ref<string | null>(null)

  // Where the open row is, looked up once for both. A page added below leaves it where it was:
  // the place found last is tried first, not every row above it on each page.
  let lastAt = -1
  const openAt = computed(() => {
    const list = shown.value
    const key = openKey.value
    const was = lastAt >= 0 ? list[lastAt] : undefined
    if (key && was && message_key(was) === key) return lastAt
    return (lastAt = key_index(list, key))
  })
  // The open message stays open, and its place told, when its row leaves a band (the screen
  // went far from it): the row and its place in the folder as last held. New mail arriving
  // above moves that place down: it is kept as it was before any arrived, and the rows arrived
  // since are added when it is told. Rows above it that the user takes out of the list, or
  // that come back to it (an undo, a failed move), move it up or down by as many.
  let kept: { key: string; row: ListRow; at: number } | null = null
  const banded = () => !!band?.on.value
  const arrived = () => band?.arrived.value ?? 0
  const openRow = computed(() => {
    const r = shown.value[openAt.value]
    if (r && openKey.value) kept = { key: openKey.value, row: r, at: (banded() ? band!.above.value : 0) + openAt.value - arrived() }
    if (r) return r
    return banded() && kept && kept.key === openKey.value ? kept.row : null
  })
  const position = computed(() => {
    const list = shown.value
    const off = banded() ? band!.above.value : 0
    const n = banded() ? band!.size() : list.length
    const held = openAt.value
    const i = held >= 0 ? off + held : openRow.value && kept ? Math.max(0, Math.min(n - 1, kept.at + arrived())) : -1
    return { i, n, text: i >= 0 ? `${i + 1}/${n}` : '' }
  })

  function onPick(key: string, shift: boolean) {
    const r = pick(selection.value, anchor.value, shown.value, key, shift)
    selection.value = r.selection
    anchor.value = r.anchor
  }
  function selectAll() {
    selection.value = select_all(selection.value, shown.value)
  }
  function clearSelection() {
    selection.value = new Set()
    anchor.value = null
  }

  function openMessage(r: ListRow) {
    openKey.value = message_key(r)
  }

  function step(delta: number) {
    const list = shown.value
    if (list.length === 0) return
    const i = openAt.value
    const next = list[Math.max(0, Math.min(list.length - 1, i < 0 ? 0 : i + delta))]
    openMessage(next)
  }

  /** The folder role of the open message's folder, when its account's folders are loaded. */
  function openFolderRole(): string | null {
    const r = openRow.value
    return r ? folders[r.account_id]?.find((f) => f.name === r.folder)?.role ?? null : null
  }

  /** The open message was read (its opening marked it so): the list shows it read. */
  function markSeenLocally(r: ListRow) {
    flagged?.([message_key(r)], 'seen', true)
    const at = key_index(rows.value, message_key(r))
    if (at < 0 || rows.value[at].seen) return
    const next = rows.value.slice()
    // A row that stands for its thread alone says it is read; one of a longer thread still says
    // what its page told of the rest.
    const alone = (next[at] as ListRow).thread_count === 1 ? { thread_unseen: false } : {}
    next[at] = { ...next[at], seen: true, ...alone }
    rows.value = next
  }

  /** The list's rows become `next` by the user's own doing: a kept place below rows gone or back follows. */
  function setRows(next: MessageSummary[]) {
    if (kept && kept.key === openKey.value && openAt.value < 0) {
      const was = new Set(rows.value.map(message_key))
      const now = new Set(next.map(message_key))
      const above = (m: MessageSummary) => lies_below(kept!.row, m)
      kept.at += next.filter((m) => !was.has(message_key(m)) && above(m)).length
      kept.at -= rows.value.filter((m) => !now.has(message_key(m)) && above(m)).length
    }
    rows.value = next
  }

  /** The messages of `keys` leave the list; the open message stays as it is. */
  const takeOut = (keys: Set<string>) => setRows(rows.value.filter((m) => !keys.has(message_key(m))))

  /**
   * Drops the messages of `keys` from the list; when `open` (the open message) went, its
   * neighbour opens in its place.
   */
  function removeRows(keys: Set<string>, single: boolean, open = openKey.value) {
    const before = shown.value.map(message_key)
    takeOut(keys)
    openKey.value = open_after_removal(before, shown.value.map(message_key), open, keys, single)
  }

  /** A snoozed message leaves the list as if it were the open one. */
  function onSnoozed(r: ListRow) {
    const key = message_key(r)
    removeRows(new Set([key]), true, key)
  }

  return {
    openKey, selection, anchor, openRow, position,
    onPick, selectAll, clearSelection, openMessage, step, openFolderRole, markSeenLocally, setRows, takeOut, removeRows, onSnoozed,
  }
}

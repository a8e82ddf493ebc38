// The rows the list holds and whose they are. Each time the list is taken over (another view
// opens, search results come) its generation moves on, and an answer asked for by an earlier
// generation is dropped by its caller. Every answer comes in through present(), which keeps out
// the messages whose move still waits for its undo and those a new-mail pass took away, and
// keeps the stars and read marks the user set after the answer was asked (local_flags.ts):
// each answer is asked through asking(), which notes where those changes stood.

import { shallowRef, triggerRef } from 'vue'
import { PassGone, apply_inbox_pass, type InboxPass } from '../lib/inbox_pass'
import { LocalFlags, type Answer, type FlagField } from '../lib/local_flags'
import { lies_below, list_end, message_key } from '../lib/mail_list'
import { RowStrings } from '../lib/row_strings'
import type { InboxCursor, MessageSummary } from '../lib/types'

/** starred: whether the list is the starred view, where a row whose star went leaves. */
export function useListRows(starred: () => boolean = () => false) {
  const rows = shallowRef<MessageSummary[]>([])
  let generation = 0
  /** Search results are on the list instead of the view's own rows. */
  let found = false

  // Messages taken out of the list whose move the server has not heard of yet (its undo time
  // runs): a list answered meanwhile (a sync, the background inbox check) still holds them and
  // must not bring them back. Counted, since two holds can name one message.
  const leaving = new Map<string, number>()
  const passGone = new PassGone()
  const strings = new RowStrings()
  const flags = new LocalFlags()

  /**
   * An answer on its way to the list, from its ask on: it lands with the number it was asked
   * at (for present). It is counted as on its way until the turn after it lands, so its
   * caller presents it before the changes it may still lose to are forgotten.
   */
  function asking<T>(answer: Promise<T>): Promise<Answer<T>> {
    const at = flags.ask()
    const landed = () => void setTimeout(() => flags.letGo(at), 0)
    return answer.then(
      (got) => {
        landed()
        return { got, at }
      },
      (e: unknown) => {
        landed()
        throw e
      },
    )
  }

  /** The server took the change of `field` of the messages of `keys`: answers asked before it keep it. */
  function flagged(keys: Iterable<string>, field: FlagField, value: boolean): void {
    flags.set(keys, field, value)
  }

  /** Rows as the list may show them, whatever flags they hold. */
  function shown(got: MessageSummary[]): MessageSummary[] {
    strings.share(got)
    return passGone.filter(leaving.size === 0 ? got : got.filter((m) => !leaving.has(message_key(m))), Date.now())
  }

  /** An answered list (asked at `at`, from asking()) as the list may show it. */
  const present = (got: MessageSummary[], at: number): MessageSummary[] => shown(flags.apply(got, at, starred()))

  /** Keeps the messages of `keys` out of every list until the answer is called. */
  function holdOut(keys: Iterable<string>): () => void {
    const held = [...keys]
    for (const k of held) leaving.set(k, (leaving.get(k) ?? 0) + 1)
    let released = false
    return () => {
      if (released) return
      released = true
      for (const k of held) {
        const n = (leaving.get(k) ?? 1) - 1
        if (n > 0) leaving.set(k, n)
        else leaving.delete(k)
      }
    }
  }

  /** A new owner of the list (a view opening): answers of the earlier one are dropped. */
  function renew(): number {
    found = false
    strings.clear()
    return ++generation
  }

  /** Whether `seq` (from renew() or current()) still owns the list. */
  const owns = (seq: number) => seq === generation
  const current = () => generation
  const showingFound = () => found

  /** The view's own rows (asked at `at`) replace the list. */
  function setOwn(got: MessageSummary[], at: number): void {
    found = false
    rows.value = present(got, at)
  }

  // The list's last row, as its next page is asked below it (list_end), kept with the rows it
  // is of (and how many: a page grows them in place): a page appended moves it by its own
  // rows, so it is not looked for in the whole list.
  let ended: { rows: MessageSummary[]; n: number; end: InboxCursor | undefined } | null = null
  const endsHere = (e: typeof ended): e is NonNullable<typeof ended> => e?.rows === rows.value && e.n === rows.value.length

  /** Where the list's next page begins. */
  function end(): InboxCursor | undefined {
    if (!endsHere(ended)) ended = { rows: rows.value, n: rows.value.length, end: list_end(rows.value) }
    return ended.end
  }

  /**
   * The next page below the list: a row the list already holds (one a sync brought meanwhile)
   * is not shown twice. While the list holds what it held when the page was asked below
   * `after`, its rows lie above the cursor and only the page's rows below it are new. The rows
   * grow in place, and their readers are told (triggerRef): a page of a long list copies none
   * of the rows it holds.
   */
  function appendOwn(got: MessageSummary[], at: number, after?: InboxCursor): void {
    const had = rows.value
    const unchanged = after !== undefined && endsHere(ended) && ended.end === after
    let page = unchanged ? got.filter((m) => lies_below(m, after)) : got
    if (!unchanged) {
      // Only rows of the page's uids can be among them: no key is built for each row of a long list.
      const uids = new Set(got.map((m) => m.uid))
      const have = new Set(had.filter((m) => uids.has(m.uid)).map(message_key))
      page = got.filter((m) => !have.has(message_key(m)))
    }
    const ends = [unchanged ? after : list_end(had), list_end(page)].filter((c) => c !== undefined)
    for (const m of present(page, at)) had.push(m)
    ended = { rows: had, n: had.length, end: list_end(ends) }
    triggerRef(rows)
  }

  /**
   * Search results (asked at `at`, when asked through asking()) take the list over: an answer
   * already on its way for the view (its rest, its sync) belongs to the list they replaced and
   * is dropped.
   */
  function showFound(got: MessageSummary[], at?: number): void {
    ++generation
    found = true
    rows.value = at === undefined ? shown(got) : present(got, at)
  }

  /** What a new-mail pass moved away leaves the list and stays out of later answers for a while; what it flagged shows so. */
  function passed(pass: InboxPass): void {
    passGone.add(pass, Date.now())
    const next = apply_inbox_pass(rows.value, pass)
    if (next !== rows.value) rows.value = next
  }

  return { rows, asking, flagged, present, holdOut, renew, owns, current, showingFound, setOwn, end, appendOwn, showFound, passed }
}

export type ListRows = ReturnType<typeof useListRows>

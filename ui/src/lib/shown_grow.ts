// The shown list kept from one change of the rows to the next. A list grown at its end (the
// next page of its folder, as scrolling asks for it) filters and threads only the rows it
// gained, so a page costs what its own rows cost wherever the list ends; rows grown in place
// (the same array, longer) grow the shown list in place too, so a page copies none of the rows
// held. A row read or starred in place takes its place alone; any other change (another view,
// a sync's answer, a move, another filter or order) works the list out whole.

import { Threads, filter_rows, shown_list, sort_rows, threads_on, type ListInputs } from './mail_list'
import type { ListRow, MessageSummary } from './types'

interface Last {
  inp: ListInputs
  /** How many rows `inp.rows` held when `out` was worked out: the array may grow since. */
  n: number
  out: ListRow[]
  threads: Threads | null
}

/** Whether `b` differs from `a` only by its rows. */
function same_but_rows(a: ListInputs, b: ListInputs): boolean {
  return (
    a.view === b.view && a.search === b.search && a.accounts === b.accounts && a.profile === b.profile &&
    a.time === b.time && a.from === b.from && a.to === b.to && a.sort === b.sort && a.now === b.now
  )
}

/** Whether `b` is `a` with other flags: what the filters and the threads read is the same. */
const same_message = (a: MessageSummary, b: MessageSummary) =>
  a.account_id === b.account_id && a.folder === b.folder && a.uid === b.uid && a.thread_id === b.thread_id &&
  a.date === b.date && a.subject === b.subject && a.from_name === b.from_name && a.from_email === b.from_email

/**
 * The rows of `before` that `rows` holds again as other objects of the same message, old to new;
 * null when the lists differ otherwise.
 */
function swapped(before: readonly MessageSummary[], rows: readonly MessageSummary[]): Map<MessageSummary, MessageSummary> | null {
  if (rows.length !== before.length) return null
  const swap = new Map<MessageSummary, MessageSummary>()
  for (let i = 0; i < rows.length; i++) {
    if (before[i] === rows[i]) continue
    if (!same_message(before[i], rows[i])) return null
    swap.set(before[i], rows[i])
  }
  return swap
}

/** Whether `rows` begins with every row of `before`, the same objects in the same order. */
function grown(before: readonly MessageSummary[], rows: readonly MessageSummary[]): boolean {
  if (rows.length < before.length) return false
  for (let i = before.length - 1; i >= 0; i--) if (before[i] !== rows[i]) return false
  return true
}

export class ShownRows {
  private last: Last | null = null
  /** Moves on each time the list handed out last grows in place: what reads it reads it again. */
  version = 0

  shown(inp: ListInputs): ListRow[] {
    const last = this.last
    // Only the newest-first order puts a page's rows below the others, and only a filter that
    // does not move with the clock judges a row the same way later.
    const appendable = inp.sort === 'date_desc' && (inp.time === 'all' || inp.time === 'custom')
    const same = !!last && appendable && same_but_rows(last.inp, inp)
    // The rows the list held grown in place by a page: the shown list grows in place as well.
    if (last && same && inp.rows === last.inp.rows && inp.rows.length >= last.n) {
      if (inp.rows.length === last.n) return last.out
      const added = sort_rows(filter_rows(inp.rows.slice(last.n), inp), inp.sort)
      if (last.threads) last.threads.add(added, true)
      else for (const r of added) last.out.push(r)
      this.last = { inp, n: inp.rows.length, out: last.out, threads: last.threads }
      this.version++
      return last.out
    }
    if (last && same && inp.rows !== last.inp.rows && grown(last.inp.rows, inp.rows)) {
      if (inp.rows.length === last.n) return last.out
      const added = sort_rows(filter_rows(inp.rows.slice(last.n), inp), inp.sort)
      const out = last.threads ? last.threads.add(added) : last.out.concat(added)
      this.last = { inp, n: inp.rows.length, out, threads: last.threads }
      return out
    }
    const swap = last && same && inp.rows.length === last.n ? swapped(last.inp.rows, inp.rows) : null
    if (last && swap) {
      // The filters judge the new row as the old one: rows they hide stay hidden.
      for (const was of swap.keys()) if (filter_rows([was], inp).length === 0) swap.delete(was)
      const out = last.threads ? last.threads.replace(swap) : last.out.map((r) => swap.get(r) ?? r)
      if (out) {
        this.last = { inp, n: inp.rows.length, out, threads: last.threads }
        return out
      }
    }
    if (!appendable) {
      this.last = null
      return shown_list(inp)
    }
    const threads = threads_on(inp) ? new Threads() : null
    const rows = sort_rows(filter_rows(inp.rows, inp), inp.sort)
    const out = threads ? threads.add(rows) : rows
    this.last = { inp, n: inp.rows.length, out, threads }
    return out
  }
}

// The user's own flag changes (a star, a read mark) as the list holds them over answers that
// were asked before them. A list answer (a sync, a page, the inbox check) takes the place of
// the rows when it lands; one asked before the change and answered after it carries the flags
// as they were, and would take the change back until the next answer. Each change the server
// took is kept with its number in the order of changes, each answer is asked at a number, and
// a change newer than its answer's ask wins over the answer. An answer asked after the change
// is the server's word, newer than the change: it wins, and what it says is kept in the
// change's place for answers asked before it that land later. A change goes once no answer
// asked before it is still on its way; while none is, a change keeps nothing.

import { message_key } from './mail_list'
import type { MessageSummary, ThreadFacts } from './types'

/**
 * A message's own flags, and a thread row's unread mark: a thread marked read or unread sets
 * it on every member's key, so whichever member an answer brings as the thread's row keeps it.
 */
export type FlagField = 'seen' | 'flagged' | 'thread_unseen'

/** A list answer and the number it was asked at (LocalFlags.ask). */
export interface Answer<T> {
  got: T
  at: number
}
/** Counts an answer on its way from its ask until it lands. */
export type Asking = <T>(answer: Promise<T>) => Promise<Answer<T>>

interface Word {
  value: boolean
  /** The number of the change, or of the ask of the answer that said it. */
  at: number
}
interface Kept {
  seen?: Word
  flagged?: Word
  thread_unseen?: Word
  /** The newest of its words' numbers. */
  at: number
}

const FIELDS: readonly FlagField[] = ['seen', 'flagged', 'thread_unseen']
/** A row's flag, a thread row's unread mark among them. */
const flag = (m: MessageSummary, f: FlagField): boolean | undefined => (m as MessageSummary & Partial<ThreadFacts>)[f]

export class LocalFlags {
  private now = 0
  /** By message key. */
  private kept = new Map<string, Kept>()
  /** Answers on their way, counted by the number they were asked at. */
  private asked = new Map<number, number>()

  /** An answer is asked for now: its number, counted as on its way until let go. */
  ask(): number {
    this.asked.set(this.now, (this.asked.get(this.now) ?? 0) + 1)
    return this.now
  }

  /** The answer asked at `at` has landed (or will not). */
  letGo(at: number): void {
    const n = (this.asked.get(at) ?? 1) - 1
    if (n > 0) this.asked.set(at, n)
    else this.asked.delete(at)
    this.forget()
  }

  /** The server took the change of `field` to `value` for the messages of `keys`. */
  set(keys: Iterable<string>, field: FlagField, value: boolean): void {
    // No answer on its way was asked before it: there is nothing for it to win over.
    if (this.asked.size === 0) return
    const at = ++this.now
    for (const k of keys) this.keep(k, field, { value, at })
  }

  /** Whether a change may still win over an answer. */
  get pending(): boolean {
    return this.kept.size > 0
  }

  /**
   * The answer asked at `at` with the changes newer than its ask; the same array when none
   * of them is in it. With `starred` (the starred view) a row whose star was taken off goes.
   */
  apply(rows: MessageSummary[], at: number, starred = false): MessageSummary[] {
    if (this.kept.size === 0) return rows
    let out: MessageSummary[] | null = null
    for (let i = 0; i < rows.length; i++) {
      const r = rows[i]
      const key = message_key(r)
      const k = this.kept.get(key)
      if (!k) {
        out?.push(r)
        continue
      }
      let row = r
      for (const f of FIELDS) {
        const w = k[f]
        // A row no page told a thread of says nothing of its thread's unread mark.
        if (!w || !(f in r)) continue
        const told = !!flag(r, f)
        if (w.at > at) {
          if (flag(row, f) !== w.value) row = { ...row, [f]: w.value }
        } else if (w.at < at || w.value !== told) {
          // The answer was asked after this word: it is the word now.
          this.keep(key, f, { value: told, at })
        }
      }
      if (row === r) {
        out?.push(r)
        continue
      }
      out ??= rows.slice(0, i)
      if (!(starred && !row.flagged)) out.push(row)
    }
    return out ?? rows
  }

  private keep(key: string, field: FlagField, w: Word): void {
    const k = this.kept.get(key) ?? { at: 0 }
    k[field] = w
    k.at = Math.max(k.at, w.at)
    this.kept.set(key, k)
  }

  /** Drops the changes no answer on its way was asked before. */
  private forget(): void {
    if (this.asked.size === 0) return this.kept.clear()
    const oldest = Math.min(...this.asked.keys())
    for (const [key, k] of this.kept) if (k.at <= oldest) this.kept.delete(key)
  }
}

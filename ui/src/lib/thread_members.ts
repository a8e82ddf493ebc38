// A long folder's list holds each thread as its newest row alone, the rest of the thread told
// by its count. Before an action on such a row, or its thread shown in the reader, the rest is
// asked for, so what is done is done to every message the row says it stands for.

import { api } from './api'
import { message_key, thread_untold } from './mail_list'
import type { ListRow, MessageSummary, ThreadFacts } from './types'

/** The message without what its page told of its thread: it stands for itself alone. */
function alone(m: MessageSummary & Partial<ThreadFacts>): MessageSummary {
  const { thread_newest: _n, thread_count: _c, thread_unseen: _u, ...own } = m
  return own
}

/** The row with every message of its thread in the folder as its `thr`, itself first. */
export async function row_with_members(r: ListRow): Promise<ListRow> {
  if (!thread_untold(r)) return r
  const got = await api.threadMembers(r.account_id, r.folder, r.thread_id)
  const held = (r.thr ?? [r]).map(alone)
  const have = new Set(held.map(message_key))
  return { ...r, thr: [...held, ...got.filter((m) => !have.has(message_key(m)))] }
}

/** The rows, each with all it stands for: the same array when every row carries it already. */
export async function with_members(rows: ListRow[]): Promise<ListRow[]> {
  return rows.some(thread_untold) ? Promise.all(rows.map(row_with_members)) : rows
}

import { invoke_command } from './invoke'
import type { MessageSummary } from './types'

export interface DesktopNote {
  title: string
  body: string
}

/** Linux notification daemons read a markup subset: mail texts must reach them as text. */
export function escape_markup(text: string): string {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;').replace(/'/g, '&#39;')
}

const key = (m: MessageSummary) => `${m.account_id}|${m.folder}|${m.uid}`
const sender = (m: MessageSummary) => m.from_name || m.from_email

/**
 * What the inbox check has already seen. The first successful pass only learns; later passes
 * answer the unseen messages not met before.
 */
export class NewMailMemory {
  private seen = new Set<string>()
  private firstDone = false

  take(rows: MessageSummary[]): MessageSummary[] {
    const fresh = rows.filter((m) => !m.seen && !this.seen.has(key(m)))
    for (const m of rows) this.seen.add(key(m))
    if (!this.firstDone) {
      this.firstDone = true
      return []
    }
    return fresh
  }
}

/** One notification per message up to three, one summary beyond; bodies escaped (titles are plain text to the daemons). */
export function new_mail_notes(fresh: MessageSummary[]): DesktopNote[] {
  const subject = (m: MessageSummary) => m.subject || '(bez predmetu)'
  let notes: DesktopNote[]
  if (fresh.length <= 3) notes = fresh.map((m) => ({ title: sender(m), body: subject(m) }))
  else
    notes = [
      {
        title: `Tarvion: ${fresh.length} nových správ`,
        body: fresh.slice(0, 3).map((m) => `${sender(m)}: ${m.subject}`).join(' · '),
      },
    ]
  return notes.map((n) => ({ title: n.title, body: escape_markup(n.body) }))
}

/** Shows the notes when permission is (or becomes) granted; gives up silently otherwise. */
export async function show_desktop_notes(notes: DesktopNote[]): Promise<void> {
  if (notes.length === 0) return
  try {
    let granted = (await invoke_command('plugin:notification|is_permission_granted', {})) === true
    if (!granted) granted = (await invoke_command('plugin:notification|request_permission', {})) === 'granted'
    if (!granted) return
    for (const n of notes) await invoke_command('plugin:notification|notify', { options: n })
  } catch {
    // no notification service: the page goes on
  }
}

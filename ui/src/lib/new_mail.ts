import { sk_count } from './format'
import { escape_html } from './html_text'
import { invoke_command } from './invoke'
import type { MessageSummary } from './types'

export interface DesktopNote {
  title: string
  body: string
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

/** A note for the daemon: the body escaped, the title plain text (the daemons show titles as they are). */
// Linux notification daemons read a markup subset in the body: mail texts must reach them as text.
export const desktop_note = (title: string, body: string): DesktopNote => ({ title, body: escape_html(body) })

/** One notification per message up to three, one summary beyond. */
export function new_mail_notes(fresh: MessageSummary[]): DesktopNote[] {
  const subject = (m: MessageSummary) => m.subject || '(bez predmetu)'
  if (fresh.length <= 3) return fresh.map((m) => desktop_note(sender(m), subject(m)))
  return [desktop_note(`Tarvion: ${sk_count(fresh.length, 'nová správa', 'nové správy', 'nových správ')}`, fresh.slice(0, 3).map((m) => `${sender(m)}: ${m.subject}`).join(' · '))]
}

/** The page's own notification permission, when the engine has one: "granted", "denied" or "default". */
function web_permission(): string | null {
  try {
    return typeof Notification === 'undefined' ? null : Notification.permission
  } catch {
    return null
  }
}

/**
 * Whether notifications may be shown: a decided web permission decides; while it is undecided
 * the shell is asked, and asked to permit when it has not.
 */
export async function notification_permitted(): Promise<boolean> {
  const web = web_permission()
  if (web === 'granted') return true
  if (web === 'denied') return false
  if ((await invoke_command('plugin:notification|is_permission_granted', {})) === true) return true
  return (await invoke_command('plugin:notification|request_permission', {})) === 'granted'
}

/** Shows the notes when permission is (or becomes) granted; gives up silently otherwise. Answers whether permitted. */
export async function show_desktop_notes(notes: DesktopNote[]): Promise<boolean> {
  if (notes.length === 0) return false
  try {
    if (!(await notification_permitted())) return false
    for (const n of notes) await invoke_command('plugin:notification|notify', { options: n })
    return true
  } catch {
    // no notification service: the page goes on
    return false
  }
}

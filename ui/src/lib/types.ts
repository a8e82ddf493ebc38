// Shapes of the records that travel between the back end and the front end. Only the members
// the front end reads are typed strictly; the rest of a record is carried along untouched.

/**
 * The few kinds of failure a failed call answers (core/base/error_kind.hpp, kErrorKindNames):
 * a server or a service that may answer in a while, a refused or missing login, no room on
 * this computer's disk, a store or a document of Tarvion's that cannot be read, something
 * another holder has now, something this system or the server cannot do, the rest.
 */
export type FailureKind = 'nedostupne' | 'prihlasenie' | 'bez_miesta' | 'poskodene' | 'obsadene' | 'nepodporovane' | 'nenajdene' | 'politika' | 'chyba_programu' | 'ine'

/** A failed call's answer: the text shown as it stands, its kind, and its sentence's row. */
export interface FailedAnswer {
  error: string
  kind: FailureKind
  text_id: string
}

export type Security = 'tls' | 'starttls'

export interface Account {
  id: string
  name: string
  email: string
  imap_host: string
  imap_port: number
  imap_security: Security
  smtp_host: string
  smtp_port: number
  smtp_security: Security
  username: string
  color: string
  created_at: string
  auth?: string
  /** The receiving server whose results verify senders; empty: the default for the servers. */
  authserv_id?: string
}

export interface FolderInfo {
  name: string
  display: string
  delimiter: string
  role: string
  unread: number
  total: number
}

/**
 * An account's folders: the server's, or while it cannot be reached the ones it last gave,
 * with why (the failure's kind and text, as a failed call would name them).
 */
export interface FolderListing {
  folders: FolderInfo[]
  offline: { chyba: string; kind: FailureKind; text_id: string } | null
}

export interface MessageSummary {
  account_id: string
  folder: string
  uid: number
  subject: string
  from_name: string
  from_email: string
  date: string
  seen: boolean
  flagged: boolean
  snippet: string
  size: number
  has_attachments: boolean
  message_id: string
  thread_id: string
}

/**
 * What a row of a folder's page asked with threads tells of its thread in that folder: whether
 * it is the thread's newest row, and for the newest the thread's size there and whether any of
 * it is unread (0 and false on the other rows).
 */
export interface ThreadFacts {
  thread_newest: boolean
  thread_count: number
  thread_unseen: boolean
}

/** A list row: a summary that may carry the messages of its thread (itself first). */
export interface ListRow extends MessageSummary, Partial<ThreadFacts> {
  thr?: (MessageSummary & Partial<ThreadFacts>)[]
}

export interface AttachmentInfo {
  name: string
  mime: string
  size: number
}

export interface MessageDetail {
  uid: number
  subject: string
  from: string
  /** The From address as the back end parsed it (lower case, empty when none). */
  from_email?: string
  to: string
  cc: string
  date: string
  html: string | null
  text: string | null
  attachments: AttachmentInfo[]
  message_id: string
  in_reply_to: string
  references?: string
  receipt_to: string
  [key: string]: unknown
  /** Comments with text in the HTML part as it arrived; absent when there are none. */
  html_komentare?: { pocet: number; ukazka: string }
}

export interface Ref {
  account_id: string
  folder: string
  uid: number
}

export interface AiFilter {
  od: string | null
  slova: string[]
  od_datumu: string | null
  do_datumu: string | null
  neprecitane: boolean
  s_prilohou: boolean
  vysvetlenie: string
}

export interface ContactRow {
  id: string
  source: string
  name: string
  email: string
  phone: string
  company: string
  position: string
  companies: string[]
}

// One server of the security overview; uroven is 'pq', 'klasicke', 'system' or 'chyba'.
// politika: this computer's TLS policy settings when they decided the row (an older back
// end sends none).
export interface SecurityRow {
  skupina: string
  nazov: string
  adresa: string
  uroven: 'pq' | 'klasicke' | 'system' | 'chyba'
  popis: string
  detail: string
  politika?: string
}

export interface Appearance {
  theme?: string
  density?: string
  font_size?: number
  skin?: string
  threads?: boolean
  swipe_right?: string
  swipe_left?: string
  [key: string]: unknown
}

export interface Group {
  id: string
  name: string
  color: string
}

export interface Snooze {
  account: string
  message_id: string
  folder: string
  subject: string
  from: string
  until: string
  created_at: string
}

export interface Profile {
  appearance?: Appearance
  groups?: Group[]
  account_groups?: Record<string, string>
  default_account?: string
  snoozes?: Snooze[]
  kabrix?: { url?: string; posta?: boolean; [key: string]: unknown }
  ai?: { enabled?: boolean; [key: string]: unknown }
  [key: string]: unknown
}

/** One queued message of the outbox, as `outbox_list` answers it. */
export interface OutboxListRow {
  id: number
  account_id: string
  to: string[]
  subject: string
  send_at: string
  status: 'caka' | 'chyba' | 'odosiela sa' | 'odoslané' | 'možno odoslaná' | 'odmietnutá' | string
  error: string
  pokusy: number
}

/**
 * send_message's answer: null, or what became of the copy of a message that was sent, or why
 * nobody knows whether it went (it then waits in the outbox as "možno odoslaná").
 */
export type SendAnswer = null | { kopia_chyba?: string; mozno_odoslana?: string }

export interface OutgoingMessage {
  to?: string[]
  cc?: string[]
  bcc?: string[]
  subject?: string
  html?: string
  text?: string
  [key: string]: unknown
}

/** One mailbox of the companion platform. */
export interface KabrixPostaUcet {
  id: number
  nazov: string
  email: string
  firma_id?: number
  typ?: string
  neprecitane: number
}

/** Where a page of a folder's list ends: its last row's date text and UID (the back end's order). */
export interface ListCursor {
  date: string
  uid: number
}

/** The first and last rows a list holds of a folder, as a band of it. */
export interface BandEnds {
  top: ListCursor
  low: ListCursor
}

/** Where a page of all inboxes ends: a UID names a message of one account, so the account too. */
export interface InboxCursor extends ListCursor {
  account_id: string
}

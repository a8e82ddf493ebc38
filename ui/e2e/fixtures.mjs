// Records the browser tests hand to the stand-in server.
export const ACCOUNT = {
  id: 'a1', name: 'Práca', email: 'ja@firma.example', imap_host: 'imap.firma.example', imap_port: 993, imap_security: 'tls',
  smtp_host: 'smtp.firma.example', smtp_port: 465, smtp_security: 'tls', username: 'ja@firma.example', color: '#1F3A6B',
  created_at: '2026-01-01T00:00:00Z',
}

/** One INBOX header of ACCOUNT from Eva, unread when `seen` is false in `more`. */
export function inbox_row(uid, subject, date, more = {}) {
  return {
    account_id: 'a1', folder: 'INBOX', uid, subject, from_name: 'Eva', from_email: 'eva@example.org',
    date, seen: true, flagged: false, snippet: '', size: 1000, has_attachments: false,
    message_id: `<m${uid}@example.org>`, thread_id: `<m${uid}@example.org>`, ...more,
  }
}

/** The message behind such a header, with the given HTML. */
export function row_detail(row, html) {
  return {
    uid: row.uid, subject: row.subject, from: `${row.from_name} <${row.from_email}>`, to: 'ja@firma.example', cc: '', date: row.date,
    html, text: null, attachments: [], message_id: row.message_id, in_reply_to: '', receipt_to: '',
  }
}

/** The stand-in's options for ACCOUNT with these INBOX rows, each message opening with `html`. */
export function inbox_options(rows, html, commands = {}) {
  return {
    stubOnly: true,
    accounts: [ACCOUNT],
    rows,
    messages: Object.fromEntries(rows.map((r) => [`a1|INBOX|${r.uid}`, row_detail(r, html)])),
    commands,
  }
}

// One received message for the native window's tests: the stand-in data of native_page_script
// (the profile, the account, the message's list row and its detail).
import { default_profile } from './stub_server.mjs'
import { ACCOUNT } from './fixtures.mjs'

export function native_mail_data(uid, subject, html) {
  const date = new Date().toISOString()
  const message_id = `<n${uid}@cudzi.example>`
  const row = {
    account_id: 'a1', folder: 'INBOX', uid, subject, from_name: 'Niekto', from_email: 'n@cudzi.example', date, seen: false,
    flagged: false, snippet: '', size: 3000, has_attachments: false, message_id, thread_id: message_id,
  }
  const detail = {
    uid, subject, from: 'Niekto <n@cudzi.example>', to: 'ja@firma.example', cc: '', date, html, text: null, attachments: [],
    message_id, in_reply_to: '', receipt_to: '',
  }
  return { profile: default_profile(), accounts: [ACCOUNT], rows: [row], messages: { [`a1|INBOX|${uid}`]: detail } }
}

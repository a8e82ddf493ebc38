// The fixed sample of the demonstration mode: two accounts, one folder table, twelve messages
// and five contacts. Every name, address and host lies under the reserved domain "example".

import type { Account, AttachmentInfo, ContactRow, MessageSummary } from './types'

export const DEMO_DOMAIN = 'ukazka.example'
export const DEMO_USER = 'Jana Kováčová'

export const DEMO_ACCOUNTS: Account[] = [
  {
    id: 'ukazka-praca',
    name: 'Štúdio Lipa',
    email: 'jana@studio-lipa.ukazka.example',
    imap_host: 'imap.studio-lipa.ukazka.example',
    imap_port: 993,
    imap_security: 'tls',
    smtp_host: 'smtp.studio-lipa.ukazka.example',
    smtp_port: 465,
    smtp_security: 'tls',
    username: 'jana@studio-lipa.ukazka.example',
    color: '#1F3A6B',
    created_at: '2026-01-01T00:00:00Z',
    auth: 'heslo',
  },
  {
    id: 'ukazka-osobny',
    name: 'Osobný',
    email: 'jana.kovacova@posta.ukazka.example',
    imap_host: 'imap.posta.ukazka.example',
    imap_port: 993,
    imap_security: 'tls',
    smtp_host: 'smtp.posta.ukazka.example',
    smtp_port: 465,
    smtp_security: 'tls',
    username: 'jana.kovacova@posta.ukazka.example',
    color: '#B5651D',
    created_at: '2026-01-01T00:00:00Z',
    auth: 'heslo',
  },
]

export const DEMO_FOLDERS: [string, string][] = [
  ['INBOX', 'INBOX'],
  ['Odoslane', 'Sent'],
  ['Koncepty', 'Drafts'],
  ['Archiv', 'Archive'],
  ['Spam', 'Junk'],
  ['Kos', 'Trash'],
]

/** The one correspondent that the sent messages of the sample go to. */
export const DEMO_CORRESPONDENT = 'Marek Hudec <marek@prazidaren.ukazka.example>'

export interface SampleMessage extends MessageSummary {
  html: string
  to: string
  attachments: AttachmentInfo[]
}

type Att = [string, 'PDF' | 'JPEG', number]

interface Row {
  acc: 0 | 1
  folder: string
  subject: string
  age: number
  seen: boolean
  flagged: boolean
  att: Att[]
  thread: string
  from: [string, string]
  body: string
}

const ROWS: Row[] = [
  { acc: 0, folder: 'INBOX', subject: 'Logo pre kaviareň Pražiareň — 2. kolo', age: 12, seen: false, flagged: true,
    att: [['prazidaren-logo-v2.pdf', 'PDF', 840], ['nahlad-tabula.jpg', 'JPEG', 312]], thread: 'logo',
    from: ['Marek Hudec', 'marek@prazidaren.ukazka.example'],
    body: '<p>Ahoj Jana,</p><p>posielam druhé kolo loga. Zapracovali sme tvoje poznámky k písmu a hnedú sme stlmili. V prílohe je aj náhľad na tabuli pred vchodom.</p><p>Vieš mi dať vedieť do piatku?</p><p>Marek</p>' },
  { acc: 0, folder: 'INBOX', subject: 'Faktúra 2026/0142 za september', age: 55, seen: false, flagged: false,
    att: [['faktura-2026-0142.pdf', 'PDF', 96]], thread: 'fa142',
    from: ['Účtovníctvo Bystrík', 'faktury@bystrik.ukazka.example'],
    body: '<p>Dobrý deň,</p><p>v prílohe posielame faktúru 2026/0142 za služby v septembri. Splatnosť je 14 dní od vystavenia.</p><p>S pozdravom<br>Účtovníctvo Bystrík</p>' },
  { acc: 0, folder: 'INBOX', subject: 'Porada tímu v stredu o 10:00', age: 140, seen: true, flagged: false,
    att: [], thread: 'porada',
    from: ['Peter Malý', 'peter@studio-lipa.ukazka.example'],
    body: '<p>Ahojte,</p><p>v stredu o 10:00 sa stretneme v malej zasadačke. Prejdeme rozpracované zákazky a plán na október.</p><p>Peter</p>' },
  { acc: 0, folder: 'INBOX', subject: 'Re: Ponuka na nový web', age: 300, seen: true, flagged: true,
    att: [], thread: 'kniznica',
    from: ['Eva Šimková', 'eva.simkova@kniznica.ukazka.example'],
    body: '<p>Dobrý deň, pani Kováčová,</p><p>ďakujeme za ponuku. Rozpočet nám sedí, len by sme radi posunuli spustenie na január. Dá sa to?</p><p>Eva Šimková<br>Mestská knižnica</p>' },
  { acc: 0, folder: 'INBOX', subject: 'Týždenná záloha je hotová', age: 600, seen: true, flagged: false,
    att: [], thread: 'zaloha',
    from: ['Záloha servera', 'zaloha@studio-lipa.ukazka.example'],
    body: '<p>Týždenná záloha prebehla bez chýb.</p><p>Uložené: 42,7 GB · trvanie 38 minút.</p>' },
  { acc: 0, folder: 'INBOX', subject: 'Dizajn týždňa #41: písmo, ktoré sa dá čítať', age: 1500, seen: true, flagged: false,
    att: [], thread: 'dt41',
    from: ['Dizajn týždňa', 'novinky@dizajn-tyzdna.ukazka.example'],
    body: '<p>Tento týždeň o písmach pre dlhé texty: ako vybrať veľkosť, riadkovanie a šírku stĺpca, aby sa text dal čítať bez námahy.</p>' },
  { acc: 1, folder: 'INBOX', subject: 'Víkend na chate', age: 35, seen: false, flagged: false,
    att: [['chata.jpg', 'JPEG', 1200]], thread: 'chata',
    from: ['Zuzana Kováčová', 'zuzka@posta.ukazka.example'],
    body: '<p>Ahoj,</p><p>tak ideme v sobotu ráno? Posielam fotku, ako to tam teraz vyzerá. Drevo je nachystané, zober len spacák.</p><p>Zuzka</p>' },
  { acc: 1, folder: 'INBOX', subject: 'Rezervácia potvrdená: 17. – 19. októbra', age: 420, seen: true, flagged: false,
    att: [['potvrdenie-rezervacie.pdf', 'PDF', 64]], thread: 'hotel',
    from: ['Penzión Pod Skalou', 'rezervacie@podskalou.ukazka.example'],
    body: '<p>Dobrý deň,</p><p>potvrdzujeme vašu rezerváciu dvojlôžkovej izby od 17. do 19. októbra. Príchod je možný od 14:00.</p><p>Tešíme sa na vás.</p>' },
  { acc: 1, folder: 'INBOX', subject: 'Kniha čaká na vyzdvihnutie', age: 2900, seen: true, flagged: false,
    att: [], thread: 'kniha',
    from: ['Mestská knižnica', 'vypozicky@kniznica.ukazka.example'],
    body: '<p>Dobrý deň,</p><p>rezervovaná kniha je pripravená na vyzdvihnutie pri pulte. Počkáme na vás sedem dní.</p>' },
  { acc: 0, folder: 'Odoslane', subject: 'Re: Logo pre kaviareň Pražiareň — 2. kolo', age: 8, seen: true, flagged: false,
    att: [], thread: 'logo',
    from: [DEMO_USER, 'jana@studio-lipa.ukazka.example'],
    body: '<p>Marek, vďaka, druhé kolo je oveľa lepšie. Ešte by som skúsila o niečo tenšie písmo v podnázve. Inak môžeme ísť do finále.</p><p>Jana</p>' },
  { acc: 0, folder: 'Odoslane', subject: 'Ponuka na nový web', age: 4400, seen: true, flagged: false,
    att: [['ponuka-web-kniznica.pdf', 'PDF', 220]], thread: 'kniznica',
    from: [DEMO_USER, 'jana@studio-lipa.ukazka.example'],
    body: '<p>Dobrý deň,</p><p>v prílohe posielam ponuku na nový web knižnice vrátane harmonogramu a rozpočtu.</p><p>Jana Kováčová<br>Štúdio Lipa</p>' },
  { acc: 0, folder: 'Archiv', subject: 'Logo pre kaviareň Pražiareň — 1. kolo', age: 5800, seen: true, flagged: false,
    att: [['prazidaren-logo-v1.pdf', 'PDF', 790]], thread: 'logo',
    from: ['Marek Hudec', 'marek@prazidaren.ukazka.example'],
    body: '<p>Ahoj Jana,</p><p>posielam prvé návrhy loga pre Pražiareň. Sú tam tri smery, daj vedieť, ktorý sa ti páči.</p><p>Marek</p>' },
]

export const BODY_STYLE =
  "font-family:system-ui,-apple-system,'Segoe UI',Roboto,'Helvetica Neue',Arial,sans-serif;font-size:15px;line-height:1.55;color:#1b2233"

export function wrap_body(inner: string): string {
  return `<div style="${BODY_STYLE}">${inner}</div>`
}

/** Text of an HTML body for a snippet: tags become spaces, white space collapses. */
export function snippet_of(html: string): string {
  return html.replace(/<[^>]*>/g, ' ').replace(/\s+/g, ' ').trim().slice(0, 140)
}

export const demo_message_id = (uid: number) => `<ukazka-${uid}@${DEMO_DOMAIN}>`
export const demo_thread_id = (key: string) => `<vlakno-${key}@${DEMO_DOMAIN}>`

export function build_messages(now: Date): SampleMessage[] {
  return ROWS.map((r, i) => {
    const uid = 101 + i
    const account = DEMO_ACCOUNTS[r.acc]
    const attachments: AttachmentInfo[] = r.att.map(([name, kind, kb]) => ({
      name,
      mime: kind === 'PDF' ? 'application/pdf' : 'image/jpeg',
      size: kb * 1024,
    }))
    const html = wrap_body(r.body)
    return {
      account_id: account.id,
      folder: r.folder,
      uid,
      subject: r.subject,
      from_name: r.from[0],
      from_email: r.from[1],
      date: new Date(now.getTime() - r.age * 60000).toISOString(),
      seen: r.seen,
      flagged: r.flagged,
      snippet: snippet_of(html),
      size: 4000 + attachments.reduce((s, a) => s + a.size, 0),
      has_attachments: attachments.length > 0,
      message_id: demo_message_id(uid),
      thread_id: demo_thread_id(r.thread),
      html,
      to: r.folder === 'Odoslane' ? DEMO_CORRESPONDENT : `${account.name} <${account.email}>`,
      attachments,
    }
  })
}

export const DEMO_CONTACTS: ContactRow[] = [
  ['Marek Hudec', 'marek@prazidaren.ukazka.example', 'Pražiareň', 'grafik'],
  ['Eva Šimková', 'eva.simkova@kniznica.ukazka.example', 'Mestská knižnica', 'riaditeľka'],
  ['Peter Malý', 'peter@studio-lipa.ukazka.example', 'Štúdio Lipa', 'projektový manažér'],
  ['Účtovníctvo Bystrík', 'faktury@bystrik.ukazka.example', 'Bystrík s.r.o.', 'účtovníčka'],
  ['Zuzana Kováčová', 'zuzka@posta.ukazka.example', '', ''],
].map(([name, email, company, position], i) => ({
  id: `ukazka-k${i}`,
  source: 'ukazka',
  name,
  email,
  phone: '',
  company,
  position,
  companies: company ? [company] : [],
}))

// What a link in received mail really does: its kind, its real host, the address hidden in a
// redirect or tracking wrapper, the host its visible text pretends to be, a user name placed
// before the host, and a decoded international host with a look-alike test. Everything here is
// pure; the guard that catches clicks lives in link_guard.ts.

import { decode_punycode } from './punycode'
import { as_read, shown_text } from './shown_text'

export type LinkKind = 'kotva' | 'neplatny' | 'zakazany' | 'mailto' | 'tel' | 'web'

export interface UrlParts {
  href: string
  schema: string
  host: string
  zvysok: string
}

export interface IdnInfo {
  unicode: string
  podozrive: boolean
  pisma: string[]
}

export interface LinkInfo extends UrlParts {
  druh: LinkKind
  text: string
  ciel?: UrlParts
  sledovaci?: string
  tvrdi?: string
  meno?: string
  idn?: IdnInfo
}

export interface MailtoRecord {
  to: string
  cc: string
  bcc: string
  subject: string
  body: string
}

const parts_of = (u: URL): UrlParts => ({
  href: u.href,
  schema: u.protocol + '//',
  host: u.host,
  zvysok: u.pathname + u.search + u.hash,
})

function percent_decode(s: string): string {
  try {
    return decodeURIComponent(s)
  } catch {
    return s
  }
}

// ---- redirect wrappers ---------------------------------------------------------------------

const TARGET_PARAMS = new Set([
  'url', 'u', 'q', 'target', 'dest', 'destination', 'redirect', 'redirect_url', 'redirecturl', 'redir',
  'link', 'goto', 'out', 'to', 'r', 'l', 'href', 'rurl', 'ref_url', 'continue', 'next',
])

export function url_from_text(text: string): URL | null {
  let t = text.trim()
  for (let i = 0; i < 3 && /^https?%3a/i.test(t); i++) {
    try {
      t = decodeURIComponent(t)
    } catch {
      break
    }
  }
  const m = /^https?:\/\/[^\s"'<>]+/i.exec(t)
  if (!m) return null
  try {
    return new URL(m[0])
  } catch {
    return null
  }
}

const BASE64_HTTP = /aHR0c[A-Za-z0-9+/_-]{6,}={0,2}/

function decode_base64_text(s: string): string | null {
  let b = s.replace(/-/g, '+').replace(/_/g, '/')
  b = b.replace(/=+$/, '')
  while (b.length % 4 !== 0) b += '='
  try {
    const bin = atob(b)
    const bytes = Uint8Array.from(bin, (c) => c.charCodeAt(0))
    return new TextDecoder('utf-8', { fatal: true }).decode(bytes)
  } catch {
    return null
  }
}

/** Query values as written, each percent-decoded once ('+' stays, it belongs to base64). */
function raw_query_values(u: URL): string[] {
  const q = u.search.replace(/^\?/, '')
  if (!q) return []
  return q.split('&').map((pair) => {
    const eq = pair.indexOf('=')
    return percent_decode(eq < 0 ? '' : pair.slice(eq + 1))
  })
}

export function unwrap_redirect(url: URL, depth = 0): URL | null {
  if (depth > 3) return null
  for (const [name, value] of url.searchParams) {
    if (!TARGET_PARAMS.has(name.toLowerCase())) continue
    const candidate = url_from_text(value)
    if (candidate && candidate.href !== url.href) return unwrap_redirect(candidate, depth + 1) ?? candidate
  }
  const places = [...url.pathname.split('/'), ...raw_query_values(url), url.hash.replace(/^#/, '')]
  for (const place of places) {
    const m = BASE64_HTTP.exec(place)
    if (!m) continue
    const decoded = decode_base64_text(m[0])
    if (decoded === null) continue
    const inner = url_from_text(decoded)
    if (inner) return unwrap_redirect(inner, depth + 1) ?? inner
  }
  return null
}

// ---- tracking hosts ------------------------------------------------------------------------

export const TRACKING_HOSTS = [
  // a mail provider's security link rewriter
  'safelinks.protection.outlook.com',
  // click tracking of newsletter and transactional mail services
  'list-manage.com', 'sendgrid.net', 'mandrillapp.com', 'hubspotlinks.com', 'mlsend.com',
  'exct.net', 'rs6.net', 'sparkpostmail.com', 'mailgun.org', 'cmail20.com',
  // outbound link shims of social networks
  'l.facebook.com', 'lm.facebook.com', 'l.instagram.com', 'out.reddit.com',
  // URL shorteners
  'bit.ly', 't.co', 'tinyurl.com', 'goo.gl', 'ow.ly', 'buff.ly', 'is.gd', 'rebrand.ly',
  // URL-defence rewriters of mail security products
  'urldefense.proofpoint.com', 'urldefense.com',
]

const TRACKING_LABEL = /^(?:(?:click|clicks|link|links|email|em|e|t|tr|trk|track|tracking|go|r|redirect|url)\d*|mail|news|newsletter|ablink|ct)$/i

export function is_tracking_host(host: string): boolean {
  const h = host.toLowerCase().replace(/\.$/, '')
  if (TRACKING_HOSTS.some((t) => h === t || h.endsWith('.' + t))) return true
  return TRACKING_LABEL.test(h.split('.')[0] ?? '')
}

// ---- the host a link's text claims -----------------------------------------------------------

const HOST_TEXT = /^(?:www\.)?(?:[a-z0-9\u00a1-\uffff-]+\.)+[a-z\u00a1-\uffff]{2,}(?::\d+)?(?:[/?#].*)?$/i
const FILE_EXTENSIONS = new Set(
  ('pdf doc docx xls xlsx ppt pptx odt ods txt csv rtf jpg jpeg png gif webp heic svg zip rar 7z htm html ' +
    'php asp aspx mp3 mp4 mov exe dmg apk json xml eml ics vcf isdoc').split(' '),
)
const TRAILING = /[)\].,;:!?"'»“]+$/

const bare_host = (h: string) => h.toLowerCase().replace(/\.$/, '').replace(/^www\./, '')
// An e-mail address as link text ("podpora@banka.sk", "mailto:…"): it names its domain.
const ADDRESS_TEXT = /^(?:mailto:)?[^\s@/?#]+@((?:[a-z0-9\u00a1-\uffff-]+\.)+[a-z\u00a1-\uffff]{2,})$/i

/**
 * The host the link's text claims, unless it is the link's own host; whether it is the same
 * site is the back end's word (link_guard.ts: registrable domains, by the suffix list).
 */
export function claimed_text_host(text: string, url: URL): string | null {
  // Read as shown (fullwidth letters, invisible characters); a host parser takes the
  // ideographic full stop for a dot, and so does the eye.
  const t = as_read(text).replace(/\u3002/g, '.').replace(TRAILING, '')
  if (!t || /\s/.test(t) || t.length > 2048) return null
  let candidate: string
  let added = false
  const address = ADDRESS_TEXT.exec(t)
  if (address) candidate = 'https://' + address[1]
  else if (/^https?:\/\//i.test(t)) candidate = t
  else if (HOST_TEXT.test(t)) {
    candidate = 'https://' + t
    added = true
  } else return null
  let claimed: string
  try {
    claimed = new URL(candidate).hostname
  } catch {
    return null
  }
  if (!claimed) return null
  if (added && !/^www\./i.test(t)) {
    const last = claimed.replace(/\.$/, '').split('.').pop() ?? ''
    if (FILE_EXTENSIONS.has(last.toLowerCase())) return null
  }
  return bare_host(url.hostname) === bare_host(claimed) ? null : claimed
}

/** The first view before the back end answers: a claim of a host the link's host lies under is no claim. */
export function claimed_host(text: string, url: URL): string | null {
  const claimed = claimed_text_host(text, url)
  return claimed && bare_host(url.hostname).endsWith('.' + bare_host(claimed)) ? null : claimed
}

// ---- international hosts -------------------------------------------------------------------

function script_of(cp: number): string | null {
  if ((cp >= 0x41 && cp <= 0x5a) || (cp >= 0x61 && cp <= 0x7a)) return 'latinka'
  if (cp < 0x80) return null
  if ((cp >= 0xc0 && cp <= 0x24f) || (cp >= 0x1e00 && cp <= 0x1eff)) return 'latinka'
  if (cp >= 0x400 && cp <= 0x52f) return 'cyrilika'
  if (cp >= 0x370 && cp <= 0x3ff) return 'gréčtina'
  if (cp >= 0x530 && cp <= 0x58f) return 'arménčina'
  return 'iné'
}

export function inspect_idn_host(host: string): IdnInfo | null {
  const labels = host.toLowerCase().replace(/\.$/, '').split('.')
  if (!labels.some((l) => l.startsWith('xn--'))) return null
  const tld_is_puny = (labels[labels.length - 1] ?? '').startsWith('xn--')
  const pisma: string[] = []
  let podozrive = false
  const shown = labels.map((label) => {
    if (!label.startsWith('xn--')) return label
    const decoded = decode_punycode(label.slice(4))
    if (decoded === null) {
      podozrive = true
      return label
    }
    const own = new Set<string>()
    for (const ch of decoded) {
      const s = script_of(ch.codePointAt(0)!)
      if (!s) continue
      own.add(s)
      if (!pisma.includes(s)) pisma.push(s)
    }
    const foreign = ['cyrilika', 'gréčtina', 'arménčina'].some((s) => own.has(s))
    if ((own.has('latinka') && own.size > 1) || (foreign && !tld_is_puny)) podozrive = true
    return decoded
  })
  return { unicode: shown.join('.'), podozrive, pisma }
}

// ---- the analysis --------------------------------------------------------------------------

/** The analysis of one link, from its href attribute and its visible text. */
export function analyze_href(raw: string, text: string): LinkInfo {
  const href = raw.trim()
  const plain = (druh: LinkKind, schema = ''): LinkInfo => ({ href, schema, host: '', zvysok: href, druh, text })
  if (href.startsWith('#')) return plain('kotva')
  let url: URL
  try {
    url = new URL(href)
  } catch {
    return plain('neplatny')
  }
  const scheme = url.protocol.toLowerCase()
  if (scheme === 'mailto:') {
    return { href: url.href, schema: 'mailto:', host: parse_mailto(url.href).to, zvysok: '', druh: 'mailto', text }
  }
  if (scheme === 'tel:') {
    return { href: url.href, schema: 'tel:', host: percent_decode(url.pathname), zvysok: '', druh: 'tel', text }
  }
  if (scheme !== 'http:' && scheme !== 'https:') return { ...plain('zakazany', scheme), href }
  const info: LinkInfo = { ...parts_of(url), druh: 'web', text }
  // A target written into the link's own address is shown, never trusted: the text is compared
  // with the host the browser connects to, whoever the sender says it passes the visit on to.
  const target = unwrap_redirect(url)
  if (target) info.ciel = parts_of(target)
  else if (is_tracking_host(url.hostname)) info.sledovaci = url.hostname
  const tvrdi = claimed_host(text, url)
  if (tvrdi) info.tvrdi = tvrdi
  if (url.username) info.meno = percent_decode(url.username)
  const own = inspect_idn_host(url.hostname)
  const said = target ? inspect_idn_host(target.hostname) : null
  const idn = own?.podozrive ? own : said?.podozrive ? said : (own ?? said)
  if (idn) info.idn = idn
  return info
}

/** The analysis of an anchor or area element of a rendered message, by its text as shown. */
export function analyze_link(el: Element, shown = shown_text(el)): LinkInfo {
  let text = shown
  if (!text) text = as_read(el.querySelector('img[alt]')?.getAttribute('alt') ?? '')
  return analyze_href(el.getAttribute('href') ?? '', text)
}

/** The back end's word on a web link's host (the command posud_odkazu). */
export interface HostVerdict {
  podozrive: boolean
  unicode: string
  ina_stranka: boolean
}

/**
 * The analysis with the back end's word on it, which decides by the one rule the sender's
 * address is judged by: a look-alike host in any script, and the text's claim by registrable
 * domain (a public suffix is nobody's site). A warning the first view found stays.
 */
export function with_verdict(info: LinkInfo, v: HostVerdict, claimed: string | null): LinkInfo {
  const out: LinkInfo = { ...info }
  if (claimed && v.ina_stranka) out.tvrdi = claimed
  else if (claimed) delete out.tvrdi
  if (v.podozrive && !info.idn?.podozrive)
    out.idn = { unicode: v.unicode || info.host, podozrive: true, pisma: info.idn?.pisma.length ? info.idn.pisma : ['iné'] }
  return out
}

/** The host that a warning names: the one the browser connects to, never a redirect's target. */
export const real_host = (info: LinkInfo): string => info.host

/** Whether the analysis carries a warning (status line and sheet style, the open question). */
export const is_deceptive = (info: LinkInfo): boolean => !!(info.tvrdi || info.meno || info.idn?.podozrive)

// ---- mailto --------------------------------------------------------------------------------

function decode_run_greedy(run: string): string {
  let out = ''
  let i = 0
  while (i < run.length) {
    let done = false
    for (let len = run.length - i; len >= 3; len -= 3) {
      try {
        out += decodeURIComponent(run.slice(i, i + len))
        i += len
        done = true
        break
      } catch {
        /* try a shorter prefix */
      }
    }
    if (!done) {
      out += run.slice(i, i + 3)
      i += 3
    }
  }
  return out
}

export function lenient_decode(text: string): string {
  try {
    return decodeURIComponent(text)
  } catch {
    return text.replace(/(?:%[0-9a-fA-F]{2})+/g, (run) => {
      try {
        return decodeURIComponent(run)
      } catch {
        return decode_run_greedy(run)
      }
    })
  }
}

export function single_line(text: string): string {
  return text
    .replace(/\r\n|\r|\n/g, ' ')
    .replace(/\t/g, ' ')
    .replace(/[\u0000-\u0008\u000a-\u001f\u007f-\u009f\u2028\u2029]/g, '')
}

function address_list(texts: string[]): string {
  const seen = new Set<string>()
  const out: string[] = []
  for (const t of texts) {
    for (const part of single_line(t).split(',')) {
      const p = part.trim()
      if (!p || seen.has(p.toLowerCase())) continue
      seen.add(p.toLowerCase())
      out.push(p)
    }
  }
  return out.join(', ').slice(0, 4000)
}

export function parse_mailto(text: string): MailtoRecord {
  let t = text.trim().replace(/^mailto:/i, '')
  const hash = t.indexOf('#')
  if (hash >= 0) t = t.slice(0, hash)
  const q = t.indexOf('?')
  const addr = q >= 0 ? t.slice(0, q) : t
  const query = q >= 0 ? t.slice(q + 1) : ''
  const to = [lenient_decode(addr)]
  const cc: string[] = []
  const bcc: string[] = []
  let subject = ''
  let body = ''
  for (const pair of query.split('&')) {
    const eq = pair.indexOf('=')
    if (eq < 1) continue
    const key = lenient_decode(pair.slice(0, eq)).trim().toLowerCase()
    const value = lenient_decode(pair.slice(eq + 1))
    if (key === 'to') to.push(value)
    else if (key === 'cc') cc.push(value)
    else if (key === 'bcc') bcc.push(value)
    else if (key === 'subject' && !subject) subject = value
    else if (key === 'body' && !body) body = value
  }
  return {
    to: address_list(to),
    cc: address_list(cc),
    bcc: address_list(bcc),
    subject: single_line(subject).trim().slice(0, 1000),
    body: body.replace(/\r\n|\r/g, '\n').replace(/\u0000/g, '').slice(0, 100000),
  }
}


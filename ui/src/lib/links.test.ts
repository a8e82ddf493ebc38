import { describe, expect, it } from 'vitest'
import { analyze_href, claimed_host, inspect_idn_host, parse_mailto, real_host, unwrap_redirect, url_from_text } from './links'
import { decode_punycode } from './punycode'

const b64url = (s: string) => Buffer.from(s).toString('base64').replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '')

describe('claimed host', () => {
  it.each([
    ['www.banka.sk', 'https://zly.example/login', 'www.banka.sk'],
    ['https://banka.sk/ucet', 'https://zly.example/', 'banka.sk'],
    ['banka.sk', 'https://www.banka.sk/', null],
    ['www.banka.sk', 'https://banka.sk/', null],
    ['banka.sk', 'https://ib.banka.sk/', null],
    ['faktura.pdf', 'https://x.example/f', null],
    ['www.faktura.pdf', 'https://x.example/f', 'www.faktura.pdf'],
    ['Kliknite sem', 'https://x.example/', null],
    ['banka.sk).', 'https://zly.example/', 'banka.sk'],
    ['(banka.sk)', 'https://zly.example/', null],
    // The text as it reads: compatibility letters, invisible characters, the order shown.
    ['ｗｗｗ．ｂａｎｋａ．ｓｋ', 'https://zly.example/', 'www.banka.sk'],
    ['www.ban\u200bka.sk', 'https://zly.example/', 'www.banka.sk'],
    ['www.ban\u00adka\u2066.sk\u2069', 'https://zly.example/', 'www.banka.sk'],
    ['\u202eks.aknab.www', 'https://zly.example/', 'www.banka.sk'],
    ['moc.elpmaxe.ylz\u202c', 'https://zly.example/', 'moc.elpmaxe.ylz'],
    ['www。banka。sk', 'https://zly.example/', 'www.banka.sk'],
    ['ｗｗｗ．ｂａｎｋａ．ｓｋ', 'https://www.banka.sk/', null],
    // An e-mail address claims its domain.
    ['podpora@banka.sk', 'https://zly.example/login', 'banka.sk'],
    ['mailto:podpora@banka.sk', 'https://zly.example/', 'banka.sk'],
    ['ｐｏｄｐｏｒａ＠ｂａｎｋａ．ｓｋ', 'https://zly.example/', 'banka.sk'],
    ['podpora@ban\u200bka.sk.', 'https://zly.example/', 'banka.sk'],
    ['Podpora@Banka.SK', 'https://banka.sk/kontakt', null],
    ['podpora@banka.sk', 'https://ib.banka.sk/', null],
    ['a@b@banka.sk', 'https://zly.example/', null],
    ['podpora@localhost', 'https://zly.example/', null],
  ])('%s on %s', (text, href, want) => {
    expect(claimed_host(text, new URL(href))).toBe(want)
  })
})

describe('redirect targets', () => {
  it('a url parameter percent-encoded twice', () => {
    const inner = encodeURIComponent(encodeURIComponent('https://ciel.example/a?b=1'))
    const got = unwrap_redirect(new URL('https://click.tracker.example/c?url=' + inner))
    expect(got?.href).toBe('https://ciel.example/a?b=1')
  })
  it('five nested wrappers: four are followed', () => {
    let href = 'https://final.example/'
    for (let i = 5; i >= 1; i--) href = `https://w${i}.example/r?u=` + encodeURIComponent(href)
    expect(unwrap_redirect(new URL(href))?.hostname).toBe('w5.example')
  })
  it('base64url in a path segment', () => {
    const got = unwrap_redirect(new URL('https://t.example/x/' + b64url('https://skryty.example/p?q=1') + '/y'))
    expect(got?.href).toBe('https://skryty.example/p?q=1')
  })
  it('a parameter naming the link itself is no target', () => {
    expect(unwrap_redirect(new URL('https://a.example/?next=https://a.example/?next=x'))).not.toBeNull()
    expect(unwrap_redirect(new URL('https://a.example/p'))).toBeNull()
  })
  it('text that is no web address gives nothing', () => {
    expect(url_from_text('javascript:alert(1)')).toBeNull()
    expect(url_from_text('https%3A%2F%2Fx.example%2F')?.href).toBe('https://x.example/')
  })
})

describe('international hosts', () => {
  it.each([
    // Cyrillic "аррӏе" under .com
    ['xn--80ak6aa92e.com', true, ['cyrilika'], 'аррӏе.com'],
    // fully Cyrillic under a punycode top-level domain (.рф)
    ['xn--d1acufc.xn--p1ai', false, ['cyrilika'], 'домен.рф'],
    // Latin with diacritics only
    ['xn--kaviare-6kb.sk', false, ['latinka'], 'kaviareň.sk'],
    // Latin mixed with Greek in one label
    ['xn--pple-zld.com', true, ['gréčtina', 'latinka'], 'αpple.com'],
    ['xn--zzzz-!.com', true, [], 'xn--zzzz-!.com'],
  ])('%s', (host, suspicious, scripts, unicode) => {
    const got = inspect_idn_host(host)!
    expect(got.podozrive).toBe(suspicious)
    expect(got.pisma).toEqual(scripts)
    if (unicode) expect(got.unicode).toBe(unicode)
  })
  it('a plain host has nothing to report', () => expect(inspect_idn_host('banka.sk')).toBeNull())
  it.each([
    ['80ak6aa92e', 'аррӏе'],
    ['mnchen-3ya', 'münchen'],
    ['abc-', 'abc'],
    ['mnchen-3y!', null],
    ['mnchen-3', null],
    ['99999999999', null],
  ])('punycode %s', (label, want) => expect(decode_punycode(label)).toBe(want))
})

describe('analysis of a link', () => {
  it('look-alike text shows tvrdi; user name shows meno', () => {
    const a = analyze_href('https://zly.example/prihlasenie', 'https://www.mojabanka.sk/prihlasenie')
    expect(a).toMatchObject({ druh: 'web', schema: 'https://', host: 'zly.example', zvysok: '/prihlasenie', tvrdi: 'www.mojabanka.sk' })
    const b = analyze_href('https://www.banka.sk%2Fucet@zly.example/', 'Váš účet')
    expect(b.meno).toBe('www.banka.sk/ucet')
    expect(b.host).toBe('zly.example')
  })
  it('a tracking host without a target is named; with one the target is shown', () => {
    expect(analyze_href('https://bit.ly/3abc', 'tu').sledovaci).toBe('bit.ly')
    expect(analyze_href('https://click.example.com/a', 'tu').sledovaci).toBe('click.example.com')
    const w = analyze_href('https://t.example/c?url=https%3A%2F%2Fciel.example%2F', 'tu')
    expect(w.ciel?.host).toBe('ciel.example')
    expect(w.sledovaci).toBeUndefined()
    expect(w.tvrdi).toBeUndefined()
  })
  // A redirect parameter is the sender's word: shown, never the host the text is compared with.
  it.each([
    ['https://zly.example/r?url=https://www.banka.sk/prihlasenie', 'www.banka.sk'],
    ['https://t.example/c?url=https%3A%2F%2Fwww.banka.sk%2F', 'https://www.banka.sk/'],
    ['https://t.example/x/' + b64url('https://www.banka.sk/') + '/y', 'banka.sk'],
  ])('text naming the redirect target of %s asks', (href, text) => {
    const a = analyze_href(href, text)
    expect(a.ciel?.host).toMatch(/banka\.sk$/)
    expect(a.tvrdi).toMatch(/banka\.sk$/)
    expect(real_host(a)).toBe(new URL(href).host)
  })
  it('the real host is judged for look-alike letters before a redirect target', () => {
    const a = analyze_href('https://xn--80ak6aa92e.com/r?url=https://apple.com/', 'apple.com')
    expect(a.idn?.podozrive).toBe(true)
    expect(a.idn?.unicode).toBe('аррӏе.com')
  })
  it.each([
    ['#kapitola', 'kotva', ''],
    ['/relativna', 'neplatny', ''],
    ['javascript:alert(1)', 'zakazany', 'javascript:'],
    ['file:///etc/passwd', 'zakazany', 'file:'],
    ['tel:+421%20900', 'tel', 'tel:'],
    ['mailto:a@b.sk', 'mailto', 'mailto:'],
  ])('%s is %s', (href, druh, schema) => {
    const a = analyze_href(href, '')
    expect(a.druh).toBe(druh)
    expect(a.schema).toBe(schema)
  })
  it('tel and mailto hosts', () => {
    expect(analyze_href('tel:+421%20900', '').host).toBe('+421 900')
    expect(analyze_href('mailto:a@b.sk?cc=c@d.sk', '').host).toBe('a@b.sk')
  })
})

describe('mailto', () => {
  it('the first non-empty subject wins; repeated to joins without duplicates', () => {
    const m = parse_mailto('mailto:Jan@x.sk?subject=&subject=Ahoj%20sv%C3%A9t&to=jan@X.sk,eva@y.sk&to=eva@y.sk&subject=nie')
    expect(m).toEqual({ to: 'Jan@x.sk, eva@y.sk', cc: '', bcc: '', subject: 'Ahoj svét', body: '' })
  })
  it('lenient decoding keeps what does not decode; plus stays', () => {
    const m = parse_mailto('MAILTO:a@b.sk?body=1+1%0D%0A%E2%82%AC%FF%20ok&subject=a%0Ab#frag')
    expect(m.body).toBe('1+1\n€%FF ok')
    expect(m.subject).toBe('a b')
  })
  it('control characters vanish from single-line fields', () => {
    expect(parse_mailto('mailto:?cc=a@b.sk%07,%20c@d.sk').cc).toBe('a@b.sk, c@d.sk')
  })
})


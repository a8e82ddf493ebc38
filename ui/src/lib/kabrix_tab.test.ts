import { describe, expect, it } from 'vitest'
import {
  ArmedRemoval, account_count, akcia_badge, chosen, code_ready, contacts_line, device_removed_line, import_line, initials, kabrix_device_default,
  kabrix_settings, mailbox_summary, mailbox_title, normalize_kabrix_url, platform_time, signatures_line, stav_text, toggle_firm, toggle_mailbox, unread_count,
} from './kabrix_tab'

describe('address', () => {
  it.each([
    ['https://admin.firma.sk', 'https://api.firma.sk'],
    ['https://app.firma.sk/prihlasenie?x=1', 'https://api.firma.sk'],
    ['kabrix.firma.sk', 'https://api.firma.sk'],
    ['http://CRM.firma.co.uk:8443', 'https://api.firma.co.uk'],
    ['https://api.firma.sk', 'https://api.firma.sk'],
    ['https://www.firma.sk', 'https://www.firma.sk'],
    ['https://app.sk', 'https://app.sk'],
    ['http://127.0.0.1:8123', 'http://127.0.0.1:8123'],
    ['nie je adresa s medzerou', 'nie je adresa s medzerou'],
  ])('%s → %s', (typed, want) => expect(normalize_kabrix_url(typed)).toBe(want))

  it('a code needs 8 characters once trimmed, an address and no step running', () => {
    expect(code_ready('ABCD123', 'https://api.x.sk', false)).toBe(false)
    expect(code_ready(' ABCD1234 ', 'https://api.x.sk', false)).toBe(true)
    expect(code_ready('ABCD1234', ' ', false)).toBe(false)
    expect(code_ready('ABCD1234', 'https://api.x.sk', true)).toBe(false)
  })
})

it.each([
  ['MacIntel', '', 'Mac'],
  ['Win32', '', 'Windows'],
  ['Linux armv8l', 'Mozilla/5.0 (Linux; Android 14)', 'Android'],
  ['Linux x86_64', 'Mozilla/5.0 (X11; Linux x86_64)', 'Linux'],
  ['', '', 'Zariadenie'],
])('device name from %s / %s', (platform, ua, want) => expect(kabrix_device_default(platform, ua)).toBe(want))

it('counts, initials, badges and times', () => {
  expect([1, 2, 4, 5, 0].map(account_count)).toEqual(['1 účet', '2 účty', '4 účty', '5 účtov', '0 účtov'])
  expect([1, 3, 7].map(unread_count)).toEqual(['1 nová', '3 nové', '7 nových'])
  expect(initials('', '__obchod@x.sk')).toBe('OB')
  expect(initials('ľubo N', 'x')).toBe('ĽU')
  expect([akcia_badge('novy'), akcia_badge('aktualizuje'), akcia_badge('rovnaky')]).toEqual(['pridá sa', 'aktualizuje sa', 'už je tu, len overí'])
  expect([stav_text('ok'), stav_text('chyba'), stav_text('')]).toEqual(['overený Tarvionom', 'chyba pri overení', 'ešte neoverený'])
  expect(platform_time('2026-01-05 10:00:00')).toBe(new Date(Date.UTC(2026, 0, 5, 10)).toLocaleString('sk-SK'))
  expect(platform_time('2026-01-05T10:00:00+02:00')).toBe(new Date(Date.UTC(2026, 0, 5, 8)).toLocaleString('sk-SK'))
  expect(platform_time(null)).toBe('—')
})

describe('firms', () => {
  it('turning off the last firm is refused; turning every firm on stores the empty list', () => {
    expect(toggle_firm([3], [3, 17], 3)).toEqual({ error: 'Aspoň jedna firma musí ostať zapnutá.' })
    expect(toggle_firm([], [3, 17], 17)).toEqual({ firmy: [3] })
    expect(toggle_firm([3], [3, 17], 17)).toEqual({ firmy: [] })
    expect(toggle_firm([], [3], 3)).toEqual({ error: 'Aspoň jedna firma musí ostať zapnutá.' })
    expect([chosen([], 9), chosen([3], 9), chosen([3], 3)]).toEqual([true, false, true])
  })
})

it('mailboxes: a click toggles the choice; the summary counts the chosen ones', () => {
  expect(toggle_mailbox([], 21)).toEqual([21])
  expect(toggle_mailbox([21, 22], 21)).toEqual([22])
  expect(mailbox_title([21], 21)).toBe('Klik = odobrať z výberu')
  expect(mailbox_title([], 21)).toBe('Klik = vybrať len túto (a ďalšie zaškrtnuté)')
  expect(mailbox_summary([], [21, 22])).toBe('V paneli sú všetky schránky · výber je v profile, platí na všetkých zariadeniach.')
  expect(mailbox_summary([22], [21, 22])).toBe('V paneli: 1 z 2 · výber je v profile, platí na všetkých zariadeniach.')
})

it('result lines', () => {
  expect(import_line(['Práca: pridaný', 'Gmail: aktualizovaný'])).toBe('Práca: pridaný · Gmail: aktualizovaný')
  expect(import_line([])).toBe('V Kabrixe nie sú pripravené žiadne poštové účty.')
  expect(contacts_line({ zdroje: { kabrix: 4 } })).toBe('Kontakty obnovené: Kabrix 4, Google 0.')
  expect(signatures_line({ signatures: [{ source: 'kabrix:1' }, { source: 'vlastny' }, {}] })).toBe('Podpisy z Kabrixa: 1. Nájdeš ich v karte Podpisy.')
  expect(device_removed_line(true, true, '')).toBe('Toto zariadenie je odpárované a vyčistené: účty, správy aj heslá sú preč.')
  expect(device_removed_line(true, false, '')).toBe('Toto zariadenie je odpárované. Účty a správy ostali.')
  expect(device_removed_line(false, false, 'Mobil')).toBe('Zariadenie „Mobil“ už nemá prístup.')
})

it('the settings read from the profile, with their defaults', () => {
  expect(kabrix_settings({})).toEqual({ url: '', nazov: '', pouzivatel: '', firmy: [], posta: false, posta_ucty: [], google_kontakty: true })
  expect(kabrix_settings({ kabrix: { url: 'https://api.x.sk', firmy: [3, 'x'], google_kontakty: false, posta: true } })).toMatchObject({ firmy: [3], google_kontakty: false, posta: true })
})

describe('armed removal', () => {
  it('the second click within 6 s runs; after 6 s it only arms again; another row re-arms', () => {
    const r = new ArmedRemoval()
    expect(r.click(4, 0)).toBe('armed')
    expect(r.isArmed(4, 5999)).toBe(true)
    expect(r.click(4, 5999)).toBe('run')
    expect(r.isArmed(4, 5999)).toBe(false)
    expect(r.click(4, 10000)).toBe('armed')
    expect(r.click(4, 16000)).toBe('armed')
    expect(r.isArmed(4, 16001)).toBe(true)
    expect(r.click(5, 16002)).toBe('armed')
    expect(r.isArmed(4, 16002)).toBe(false)
  })
})

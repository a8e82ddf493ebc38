// The contacts, companion mail and notification views in Chromium against the command layer:
// source tabs and company groups, the card of a CardDAV and of a companion contact, a new
// contact with a new firm, a reply sent through the companion mailbox, and the work item of a
// notification link; "Otvoriť Kabrix poštu" asks for the threads of a real mailbox.
import { after, before, beforeEach, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { join } from 'node:path'
import { ARTIFACTS, open_session, record_toasts, until, wait_toast } from './harness.mjs'
import { ACCOUNT } from './fixtures.mjs'
import { default_profile } from './stub_server.mjs'

const contact = (id, source, name, over = {}) => ({ id, source, name, email: '', phone: '', company: '', position: '', companies: [], ...over })
const CONTACTS = [
  contact('mf1', 'kabrix', 'Beta s.r.o.', { position: 'firma · partner', email: 'info@beta.example' }),
  contact('mk1', 'kabrix', 'Eva Malá', { email: 'eva@beta.example', companies: ['Beta s.r.o.', 'Alfa a.s.'], company: 'Beta s.r.o.', position: 'grafička' }),
  contact('mk2', 'kabrix', 'Ján Novák', { email: 'jan@alfa.example', company: 'Alfa a.s.', companies: ['Alfa a.s.'] }),
  contact('v1', 'dav:d1', 'Zoja Dávová', { email: 'zoja@dav.example' }),
]
const BOX = { id: 7, nazov: 'Podpora', email: 'podpora@firma.example', firma_id: 1, typ: 'shared', neprecitane: 1 }
const THREAD = { id: 55, ucet_id: 7, predmet: 'Objednávka', od_email: 'klient@zakaznik.example', od_meno: 'Klient', komu: BOX.email, datum: '2026-03-02 09:15:00', uryvok: '', pocet: 2, precitane: false, hviezdicka: false, prilohy: true, smer: 'inbound' }
const DETAIL = {
  id: 55, predmet: 'Objednávka', ucet_id: 7, hviezdicka: false,
  spravy: [
    { id: 1, smer: 'inbound', od_meno: 'Klient', od_email: 'klient@zakaznik.example', komu: BOX.email, kopia: '', datum: '2026-03-02 09:15:00', html: '<p>Prosím o ponuku.</p>', text: null, message_id: '<o1@zakaznik.example>', prilohy: [{ nazov: 'zoznam.pdf', url: null, velkost: 4096 }] },
    { id: 2, smer: 'outbound', od_meno: 'Podpora', od_email: BOX.email, komu: 'klient@zakaznik.example', kopia: '', datum: '2026-03-02 10:00:00', html: null, text: 'Posielame.', message_id: '<o2@firma.example>', prilohy: [] },
  ],
}
const NOTIFS = [
  { id: 3, typ: 'task', nazov: 'Nová úloha', text: 'Priradená ti', zdroj: 'Kabrix', cas: '2026-03-02 08:00:00', nova: false, cudzi: false, partner_id: null, odkaz: 'https://kabrix.example/ulohy?task=12', ikona: 'task' },
  { id: 2, typ: 'task', nazov: 'Zlý odkaz', text: 'Bez čísla', zdroj: 'Kabrix', cas: '2026-03-02 07:00:00', nova: false, cudzi: false, partner_id: null, odkaz: 'https://kabrix.example/ulohy?task=ab12', ikona: 'task' },
  { id: 1, typ: 'email', nazov: 'Nový e-mail', text: 'Od klienta', zdroj: 'Kabrix', cas: '2026-03-02 06:00:00', nova: false, cudzi: false, partner_id: null, odkaz: 'https://kabrix.example/posta', ikona: 'mail' },
]
const ITEM = {
  id: 12, typ: 'task', nazov: 'Pripraviť ponuku', stav: 'otvorená', priorita: 'vysoká', termin: '2026-03-09 12:00:00', projekt: 'Web',
  riesitel: 'Ja', popis: 'Prvý riadok\nDruhý riadok', firma: 'Beta s.r.o.', osoba: 'Eva Malá', email: 'eva@beta.example', odkaz: 'https://kabrix.example/ulohy/12',
  vytvorene: '2026-03-01 10:00:00', zmenene: null, spravy: [{ kto: null, interna: true, cas: '2026-03-01 11:00:00', text: 'Pozri prílohu' }], suvisiace: [],
}

describe('contacts, companion mail and notifications', () => {
  let s, page
  const calls = (cmd) => s.target.calls.filter((c) => c.cmd === cmd)
  before(async () => {
    const profile = { ...default_profile(), kabrix: { url: 'https://kabrix.example', posta: true, posta_ucty: [] }, dav: [{ id: 'd1', name: 'Fastmail' }] }
    s = await open_session({
      stubOnly: true,
      accounts: [ACCOUNT],
      commands: {
        get_profile: () => profile,
        search_contacts: (a) => (a.vsetky ? CONTACTS.filter((c) => c.name.toLowerCase().includes(a.q.toLowerCase())) : CONTACTS.filter((c) => c.id.startsWith('mf'))),
        contacts_counts: () => ({ google_dovod: '', zdroje: { kabrix: 3, 'dav:d1': 1 } }),
        kabrix_uprav_kontakt: () => 3,
        kabrix_novy_kontakt: () => ({ id: 9, meno: 'Oto', firma_id: 4, existuje: false }),
        kabrix_posta_ucty: () => [BOX],
        kabrix_posta: (a) => {
          if (typeof a.ucet !== 'number') throw 'neplatný argument ucet'
          return [THREAD]
        },
        kabrix_posta_vlakno: () => DETAIL,
        kabrix_posta_odoslat: () => ({ ok: true, message_id: '<n@x>', thread_id: 55 }),
        kabrix_notifikacie: () => NOTIFS,
        kabrix_polozka: () => ITEM,
        kabrix_kalendar: () => ({ udalosti: [], ulohy: [] }),
      },
    })
    page = s.page
    await record_toasts(page)
  })
  after(async () => s?.stop())
  beforeEach(async () => {
    s.target.calls.length = 0
  })

  it('contacts: source tabs, a person in both company groups, the cards of CardDAV and companion rows', async () => {
    await page.locator('.sidebar').getByRole('button', { name: 'Kontakty' }).click()
    await page.locator('.contact-group').first().waitFor()
    const tabs = await page.getByRole('tab').allTextContents()
    assert.deepEqual(tabs.map((t) => t.replace(/\s+/g, ' ').trim()), ['Všetky 4', 'Kabrix 3', 'CardDAV 1'])
    const heads = await page.locator('.group-name').allTextContents()
    assert.deepEqual(heads, ['Alfa a.s.', 'Beta s.r.o.', 'Bez firmy'])
    const lines = await page.locator('.contact-row').filter({ hasText: 'Eva Malá' }).locator('.person-line').allTextContents()
    assert.deepEqual(lines, ['grafička · aj: Beta s.r.o. · Kabrix', 'grafička · aj: Alfa a.s. · Kabrix'])
    assert.equal(calls('search_contacts')[0].args.limit, CONTACTS.length)  // the whole table, as counted

    await page.getByRole('button', { name: /Zoja Dávová/ }).click()
    const card = page.getByRole('region', { name: 'Kontakt' })
    await card.locator('.pill', { hasText: 'CardDAV' }).waitFor()
    assert.equal(await card.getByRole('button', { name: 'Upraviť' }).count(), 0)

    await page.getByRole('button', { name: /Ján Novák/ }).click()
    await card.getByRole('button', { name: 'Upraviť' }).click()
    await card.getByLabel('Pozícia').fill('vedúci')
    await card.getByRole('button', { name: 'Uložiť do Kabrixa' }).click()
    await wait_toast(page, 'Uložené do Adresára Kabrixa.')
    assert.deepEqual(calls('kabrix_uprav_kontakt')[0].args.uprava, {
      id: 2, meno: 'Ján', priezvisko: 'Novák', email: 'jan@alfa.example', telefon: '', pozicia: 'vedúci', firma_nazov: 'Alfa a.s.',
    })
    await page.locator('.group-head', { hasText: 'Beta s.r.o.' }).click()
    await page.getByRole('region', { name: 'Firma' }).waitFor()
    await page.screenshot({ path: join(ARTIFACTS, 'contacts-view.png') })

    const box = page.getByPlaceholder('Hľadať kontakt alebo firmu')
    await box.fill('zoja')
    // The groups fold for a search at once, over the old list; the found list comes after.
    await page.locator('.contact-row').filter({ hasText: 'Ján Novák' }).waitFor({ state: 'detached' })
    await page.locator('.group-name', { hasText: 'Bez firmy' }).waitFor()
    assert.deepEqual(await page.locator('.contact-row .from').allTextContents(), ['Zoja Dávová'])
    assert.equal(calls('search_contacts').at(-1).args.q, 'zoja')
    await page.locator('.sidebar').getByRole('button', { name: 'Všetky doručené' }).click()
    assert.equal(await page.locator('#search').inputValue(), '')
    await page.locator('.sidebar').getByRole('button', { name: 'Kontakty' }).click()
    assert.equal(await box.inputValue(), 'zoja')
    await box.fill('')
  })

  it('a new contact with a firm that matches none says the firm was created', async () => {
    await page.locator('.sidebar').getByRole('button', { name: 'Kontakty' }).click()
    await page.getByRole('button', { name: 'Nový kontakt do Adresára Kabrixa' }).click()
    const dialog = page.getByRole('dialog', { name: 'Nový kontakt do Adresára' })
    const save = dialog.getByRole('button', { name: 'Uložiť do Kabrixa' })
    assert.equal(await save.isDisabled(), true)
    await dialog.getByLabel('Meno').fill('Oto')
    await dialog.getByLabel('Priezvisko').fill('Nový')
    await dialog.getByLabel('Firma').fill('Be')
    await dialog.getByRole('option', { name: 'Beta s.r.o.' }).waitFor()
    await dialog.getByLabel('Firma').fill('Gama')
    await dialog.getByText('a firma sa založí').waitFor()
    await save.click()
    await wait_toast(page, 'Uložené do Adresára Kabrixa (označené „z Tarvionu“), firma založená.')
    assert.equal(calls('kabrix_novy_kontakt')[0].args.kontakt.firma_id, null)
    assert.equal(calls('kabrix_novy_kontakt')[0].args.kontakt.firma_nazov, 'Gama')
  })

  it('companion mail: the mailbox\'s threads, the thread, and a reply sent through the platform', async () => {
    const entry = page.locator('.sidebar').getByRole('button', { name: /Podpora/ })
    await entry.click()
    await page.locator('.mposta .row').first().waitFor()
    assert.deepEqual(calls('kabrix_posta')[0].args, { ucet: 7, label: 'inbox', q: '', limit: 80 })
    await page.getByPlaceholder('Hľadať v schránke Kabrixa').fill(' ponuka ')
    await page.getByPlaceholder('Hľadať v schránke Kabrixa').press('Enter')
    await until(() => calls('kabrix_posta').length >= 2)
    assert.equal(calls('kabrix_posta')[1].args.q, 'ponuka')
    await page.getByPlaceholder('Hľadať v schránke Kabrixa').fill('')
    assert.match(await page.locator('.mposta .chip').textContent(), /^Kabrix · Podpora · príloha$/)
    await page.locator('.mposta .row').first().click()
    const thread = page.getByRole('article', { name: 'Vlákno Kabrixa' })
    await thread.getByText('Schránka Kabrixa · podpora@firma.example · 2 správy').waitFor()
    assert.equal(await thread.getByRole('button', { name: 'zoznam.pdf' }).isDisabled(), true)
    assert.equal(await entry.locator('.count').count(), 0, 'the unread count drops to 0')
    await thread.getByRole('button', { name: 'Odpovedať' }).click()
    const dialog = page.getByRole('dialog', { name: 'Odpoveď' })
    await dialog.getByText('z Kabrixa').waitFor()
    await dialog.locator('.rte-body').click()
    await page.keyboard.type('Dobre.')
    await dialog.getByRole('button', { name: 'Odoslať', exact: true }).click()
    await dialog.waitFor({ state: 'detached' })
    const sent = calls('kabrix_posta_odoslat')[0].args.sprava
    assert.equal(sent.ucet_id, 7)
    assert.equal(sent.vlakno_id, 55)
    assert.deepEqual(sent.to, ['Klient <klient@zakaznik.example>'])
    assert.equal(sent.subject, 'Re: Objednávka')
    assert.equal(sent.in_reply_to, '<o1@zakaznik.example>')
    await until(() => calls('kabrix_posta_vlakno').length >= 2)
    assert.equal(calls('kabrix_posta_vlakno').length, 2, 'the thread opens again after sending')
    assert.equal(calls('send_message').length, 0)
  })

  it('notifications: a task link loads its item, a link with letters loads nothing, e-mail opens a real mailbox', async () => {
    await page.locator('.sidebar').getByRole('button', { name: /Upozornenia/ }).click()
    await page.locator('.notif-row').first().waitFor()
    await page.locator('.notif-row', { hasText: 'Nová úloha' }).click()
    const detail = page.getByRole('article', { name: 'Upozornenie' })
    await detail.getByText('Úloha #12').waitFor()
    assert.deepEqual(calls('kabrix_polozka')[0].args, { typ: 'task', id: 12, partner: 0 })
    await detail.getByText('Komentáre (1)').waitFor()
    await detail.getByText('Kolega').waitFor()

    await page.locator('.notif-row', { hasText: 'Zlý odkaz' }).click()
    await detail.getByText('Bez čísla').waitFor()
    assert.equal(calls('kabrix_polozka').length, 1)

    await page.locator('.notif-row', { hasText: 'Nový e-mail' }).click()
    s.target.calls.length = 0
    await detail.getByRole('button', { name: 'Otvoriť Kabrix poštu' }).click()
    await page.locator('.mposta .row').first().waitFor()
    assert.deepEqual(calls('kabrix_posta').map((c) => c.args.ucet), [7])
  })
})

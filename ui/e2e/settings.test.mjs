// The settings window: unsaved marks and "Vrátiť", the folded section search, a DAV account
// added while another section has unsaved edits (against the stand-in, and against Radicale
// with the real program), and the security section over a real Dovecot.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { add_dovecot_account, ipc, open_session, start_peer } from './harness.mjs'
import { default_profile } from './stub_server.mjs'
import { watch_requests } from './page_quiet.mjs'
import { openSettings, profile_session } from './settings_support.mjs'

const real = !!process.env.TARVION_BIN

describe('settings window (stand-in)', () => {
  let s, page, net
  const saved = {
    ...default_profile(),
    groups: [{ id: 'g1', name: 'Práca', color: '#1e3a6e' }],
    signatures: [{ id: 's1', name: 'Hlavný', source: '', html: '<b>Ján</b>', mobile_html: '', default_for: [] }],
  }
  let state
  // The address books the next added DAV account is found with.
  let books = []
  before(async () => {
    s = await profile_session(saved, (st) => ({
      rules_apply_now: () => 3,
      dav_add: (a) => {
        const dav = st.profile.dav ?? []
        const added = { id: `d${dav.length + 1}`, name: a.input.name, provider: a.input.provider, username: a.input.username, color: a.input.color, addressbooks: books, calendars: [] }
        st.profile = { ...st.profile, dav: [...dav, added] }
        return st.profile
      },
      dav_sync_contacts: () => 3,
    }))
    page = s.page
    net = watch_requests(page)
    state = s.state
  })
  after(async () => s?.stop())

  it('a group colour marks "Účty" unsaved and "Vrátiť" clears it', async () => {
    const d = await openSettings(page)
    await d.locator('[data-section="accounts"]').click()
    await d.locator('.group-color').fill('#ff0000')
    await d.locator('.settings-status').getByText('Neuložené zmeny: Účty').waitFor()
    await d.getByRole('button', { name: 'Vrátiť' }).click()
    assert.equal(await d.locator('.settings-status').textContent().then((t) => t.includes('Neuložené')), false)
    assert.equal(await d.locator('.group-color').inputValue(), '#1e3a6e')
  })

  it('"pismo" finds Vzhľad and Enter opens it', async () => {
    const d = page.getByRole('dialog', { name: 'Nastavenia' })
    await d.getByPlaceholder('Hľadať v nastaveniach').fill('pismo')
    await d.getByPlaceholder('Hľadať v nastaveniach').press('Enter')
    await d.locator('.settings-head h2', { hasText: 'Vzhľad' }).waitFor()
    assert.deepEqual(await d.locator('.settings-nav-item .sn-name').allTextContents(), ['Vzhľad'])
    await d.getByRole('button', { name: 'Vymazať hľadanie' }).click()
  })

  it('adding a DAV account keeps an unsaved signature edit', async () => {
    const d = page.getByRole('dialog', { name: 'Nastavenia' })
    await d.locator('[data-section="signatures"]').click()
    await d.locator('.sig-html').fill('<b>Ján Upravený</b>')
    await d.locator('[data-section="dav"]').click()
    await d.locator('.dav-f-user').fill('jan')
    await d.locator('.dav-f-pass').fill('tajne')
    await d.getByRole('button', { name: 'Pridať a objaviť kolekcie' }).click()
    await d.getByText('Účet pridaný. Zapni si adresáre a kalendáre, ktoré chceš vidieť.').waitFor()
    await d.locator('.dav-account', { hasText: 'iCloud' }).waitFor()
    await d.locator('.settings-status').getByText('Neuložené zmeny: Podpisy').waitFor()
    // The back end got no signature edit from the DAV section.
    assert.equal(state.profile.signatures[0].html, '<b>Ján</b>')
    await d.locator('[data-section="signatures"]').click()
    assert.equal(await d.locator('.sig-html').inputValue(), '<b>Ján Upravený</b>')
  })

  it('an added account with a ticked address book fills the contacts at once and counts them in Slovak', async () => {
    books = [{ href: '/kontakty/', name: 'Kontakty', enabled: true }]
    const d = page.getByRole('dialog', { name: 'Nastavenia' })
    await d.locator('[data-section="dav"]').click()
    await d.getByRole('button', { name: 'Pridať účet' }).click()
    await d.getByRole('button', { name: 'Fastmail' }).click()
    await d.locator('.dav-f-user').fill('eva')
    await d.locator('.dav-f-pass').fill('tajne')
    await d.getByRole('button', { name: 'Pridať a objaviť kolekcie' }).click()
    await d.getByText('Účet pridaný, v zariadení sú 3 kontakty z jeho adresárov.', { exact: false }).waitFor()
    assert.deepEqual(s.target.calls.filter((c) => c.cmd === 'dav_sync_contacts').map((c) => c.args), [{ id: 'd2' }])
    await d.locator('[data-section="signatures"]').click()
  })

  it('the signature preview is isolated from the page', async () => {
    const d = page.getByRole('dialog', { name: 'Nastavenia' })
    await d.locator('.sig-html').fill('<b>Ok</b><img src="http://127.0.0.1:9/x.png" onerror="window.__sig=1"><script>window.__sig=2</script>')
    await net.quiet()
    assert.equal(await page.evaluate(() => window.__sig ?? null), null)
    assert.equal(await page.evaluate(() => document.querySelectorAll('.sig-preview b, .sig-preview img').length), 0, 'signature HTML stays out of the page DOM')
  })

  it('rules: the spam value check, and "Uplatniť" saves the rules without other sections', async () => {
    const d = page.getByRole('dialog', { name: 'Nastavenia' })
    await d.locator('[data-section="rules"]').click()
    await d.locator('.spam-druh').selectOption('slovo')
    await d.locator('.spam-value').fill('a')
    await d.locator('.spam-value').press('Enter')
    await d.getByText('Slovo musí mať aspoň 2 znaky.').waitFor()
    await d.locator('.spam-druh').selectOption('blok')
    await d.locator('.spam-value').fill('Firma.SK')
    await d.locator('.spam-value').press('Enter')
    await d.locator('.spam-rules b', { hasText: '@firma.sk' }).waitFor()
    await d.getByRole('button', { name: 'Pridať pravidlo' }).click()
    const apply = d.getByRole('button', { name: 'Uplatniť teraz na neprečítané' })
    assert.equal(await apply.isDisabled(), true)
    await d.locator('.rule-contains').fill('newsletter')
    await apply.click()
    await d.getByText('Uplatnené na 3 správy.').waitFor()
    assert.equal(state.profile.rules[0].contains, 'newsletter')
    assert.equal(state.profile.spam.pravidla[0].hodnota, '@firma.sk')
    assert.equal(state.profile.signatures[0].html, '<b>Ján</b>', 'the unsaved signature edit was not saved by the rules section')
    await d.locator('.settings-status').getByText('Neuložené zmeny: Podpisy').waitFor()
  })
})

describe('settings window against real peers', { skip: !real && 'needs TARVION_BIN (the program in browser mode)' }, () => {
  let dovecot, keyring, radicale, s, page

  before(async () => {
    dovecot = await start_peer('dovecot')
    keyring = await start_peer('gnome-keyring')
    radicale = await start_peer('radicale')
    s = await open_session({ env: { SSL_CERT_FILE: dovecot.env.CA_FILE, ...keyring.env } })
    page = s.page
    await add_dovecot_account(page, dovecot)
  })
  after(async () => {
    await s?.stop()
    dovecot?.stop()
    keyring?.stop()
    radicale?.stop()
  })

  it('the security section lists the Dovecot server', async () => {
    const d = await openSettings(page)
    await d.locator('[data-section="bezpecnost"]').click()
    const row = d.locator('.security-row', { hasText: `127.0.0.1:${dovecot.env.IMAPS_PORT}` }).first()
    await row.waitFor()
    await row.locator('.z-label').waitFor()
    // The count says how many of the rows shown are post-quantum, in words that agree with it.
    const count = d.locator('.pq-count')
    await count.waitFor()
    const [, pq, all] = /^(\d+) z (\d+) spojen(?:ia|í) (?:je|sú) post-kvantov(?:é|ých)$/.exec((await count.textContent()).trim()) ?? []
    assert.equal(Number(all), await d.locator('.security-row').count())
    assert.equal(Number(pq), await d.locator('.security-row .z-pq').count())
  })

  // A fresh Radicale holds nothing to discover: one address book and one calendar, made
  // the way a DAV client makes them.
  async function seedRadicale() {
    const auth = 'Basic ' + Buffer.from(`${radicale.env.USER}:${radicale.env.PASSWORD}`).toString('base64')
    const home = `${radicale.env.URL}/${radicale.env.USER}/`
    const make = async (method, path, body) => {
      const r = await fetch(home + path, { method, headers: { Authorization: auth, 'Content-Type': 'application/xml; charset=utf-8' }, body })
      assert.equal(r.status, 201, `${method} ${path}: ${await r.text()}`)
    }
    await make('MKCOL', 'kontakty/', '<?xml version="1.0" encoding="utf-8"?><D:mkcol xmlns:D="DAV:" xmlns:CR="urn:ietf:params:xml:ns:carddav">' +
      '<D:set><D:prop><D:resourcetype><D:collection/><CR:addressbook/></D:resourcetype><D:displayname>Kontakty</D:displayname></D:prop></D:set></D:mkcol>')
    await make('MKCALENDAR', 'kalendar/', '<?xml version="1.0" encoding="utf-8"?><C:mkcalendar xmlns:D="DAV:" xmlns:C="urn:ietf:params:xml:ns:caldav">' +
      '<D:set><D:prop><D:displayname>Kalendár</D:displayname></D:prop></D:set></C:mkcalendar>')
    const card = await fetch(home + 'kontakty/jana.vcf', {
      method: 'PUT',
      headers: { Authorization: auth, 'Content-Type': 'text/vcard; charset=utf-8' },
      body: 'BEGIN:VCARD\r\nVERSION:3.0\r\nUID:jana-1\r\nFN:Jana Vzorová\r\nN:Vzorová;Jana;;;\r\nEMAIL:jana@example.test\r\nEND:VCARD\r\n',
    })
    assert.equal(card.status, 201, `PUT jana.vcf: ${await card.text()}`)
  }

  it('adds a DAV account against Radicale while a signature edit is unsaved', async (t) => {
    const probe = await ipc(page, 'dav_remove', { id: 'nič' })
    if (JSON.stringify(probe).includes('not found')) return t.skip('this build has no DAV commands yet')
    await seedRadicale()
    const d = page.getByRole('dialog', { name: 'Nastavenia' })
    await d.locator('[data-section="signatures"]').click()
    await d.getByRole('button', { name: '＋ Nový podpis' }).click()
    await d.locator('.sig-name').fill('Neuložený')
    await d.locator('[data-section="dav"]').click()
    await d.getByRole('button', { name: 'Vlastný' }).click()
    await d.locator('.dav-f-user').fill(radicale.env.USER)
    await d.locator('.dav-f-pass').fill(radicale.env.PASSWORD)
    await d.locator('.dav-f-carddav').fill(radicale.env.URL + '/')
    await d.locator('.dav-f-caldav').fill(radicale.env.URL + '/')
    await d.getByRole('button', { name: 'Pridať a objaviť kolekcie' }).click()
    // The ticked address book is read at once: its contact is in the device without another step.
    await d.getByText('Účet pridaný, v zariadení je 1 kontakt z jeho adresárov.', { exact: false }).waitFor()
    const found = await ipc(page, 'search_contacts', { q: 'vzorova', limit: 8, vsetky: true })
    assert.deepEqual(found.ok?.map((c) => [c.name, c.email]), [['Jana Vzorová', 'jana@example.test']])
    await d.locator('.settings-status').getByText('Neuložené zmeny: Podpisy').waitFor()
    await d.locator('[data-section="signatures"]').click()
    await d.locator('.sig-row', { hasText: 'Neuložený' }).waitFor()
  })

  it('the security section says plainly that the http:// DAV server is reached unencrypted', async (t) => {
    const probe = await ipc(page, 'dav_remove', { id: 'nič' })
    if (JSON.stringify(probe).includes('not found')) return t.skip('this build has no DAV commands yet')
    const d = page.getByRole('dialog', { name: 'Nastavenia' })
    await d.locator('[data-section="bezpecnost"]').click()
    const where = new URL(radicale.env.URL).host
    const row = d.locator('.security-row', { hasText: where }).first()
    await row.waitFor()
    assert.equal((await row.locator('.z-label').textContent())?.trim(), '⚠ Nešifrované')
    assert.match((await row.locator('.sr-desc').textContent()) ?? '', /^Nešifrované — heslo aj údaje idú po sieti čitateľne/)
  })
})

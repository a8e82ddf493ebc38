// A damaged database as a user meets it in the browser mode: the page opens and says in Slovak
// what happened, where the file is and what to do; the file stays where it was.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs'
import { join } from 'node:path'
import { open_session } from './harness.mjs'

const garbage = 'x'.repeat(8192)

describe('a database that cannot be opened', () => {
  let s, file
  before(async () => {
    s = await open_session({
      prepareData: (data) => {
        mkdirSync(join(data, 'sk.tarvion.mail'), { recursive: true })
        file = join(data, 'sk.tarvion.mail', 'tarvion.sqlite')
        writeFileSync(file, garbage)
      },
    })
  })
  after(async () => s?.stop())

  it('says what happened, where the file is and what to do', async (t) => {
    if (!s.target.real) return t.skip('needs the real program (TARVION_BIN)')
    const dialog = s.page.locator('[role="alertdialog"][data-kind="databaza_poskodena"]')
    await dialog.waitFor()
    const text = await dialog.innerText()
    assert.match(text, /Tarvion sa nespustil/)
    assert.match(text, /Databáza Tarvionu je poškodená\./)
    assert.ok(text.includes(file), text)
    assert.match(text, /Čo urobiť: Zatvor Tarvion, presuň súbor databázy inam/)
    assert.match(text, /nič nezmazal/)
    assert.equal(readFileSync(file, 'utf8'), garbage)
  })
})

// A start whose accounts are slow to come: the shell is drawn before them (it waits for the first
// rows only so long), and until they are in it says nothing about them — a window that has
// accounts never welcomes its user as if it had none, and a fresh one welcomes once it knows.
import { after, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { open_session } from './harness.mjs'
import { ACCOUNT } from './fixtures.mjs'

const sleep = (ms) => new Promise((r) => setTimeout(r, ms))

// Whether the welcome was ever in the document, watched from before the page's first script.
const watch_welcome = (page) =>
  page.addInitScript(() => {
    window.__welcomed = false
    new MutationObserver(() => {
      if (document.querySelector('.welcome')) window.__welcomed = true
    }).observe(document, { subtree: true, childList: true })
  })

describe('accounts slow to come at the start', () => {
  const sessions = []
  after(async () => Promise.all(sessions.map((s) => s.stop())))

  // [what, the accounts the program has, what the window shows once it knows them]
  const cases = [
    ['a window with an account', [ACCOUNT], (page) => page.locator('.sidebar').getByText(ACCOUNT.email).first().waitFor()],
    ['a fresh window', [], (page) => page.getByRole('heading', { name: 'Vitaj v Tarvione.' }).first().waitFor()],
  ]
  for (const [what, accounts, shown] of cases) {
    it(`${what}: the shell comes before the accounts and welcomes only once they are known`, async () => {
      let answered = false
      const s = await open_session({
        stubOnly: true,
        accounts,
        onPage: watch_welcome,
        commands: {
          list_accounts: async () => {
            await sleep(1500)
            answered = true
            return accounts
          },
        },
      })
      sessions.push(s)
      await s.page.locator('.layout').waitFor()
      assert.equal(answered, false, 'the shell came before the accounts')
      assert.equal(await s.page.evaluate(() => window.__welcomed), false, 'no welcome before the accounts')
      await shown(s.page)
      assert.equal(await s.page.evaluate(() => window.__welcomed), accounts.length === 0)
    })
  }
})

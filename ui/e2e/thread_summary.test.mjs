// The summary of a whole conversation through the real program: the thread's other messages
// are read for their bodies alone, so after the summary they are still unread, in the list,
// in the folder's count and on the server. Needs the program in browser mode (TARVION_BIN).
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { mkdtempSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { ipc } from './harness.mjs'
import { control, start_ai_session } from './ai_session.mjs'

const skip = !process.env.TARVION_BIN ? 'needs TARVION_BIN (the program in browser mode)' : false

// Three messages of one thread, none read: each answers the one before.
const thread = [
  ['Jana Malá <jana@example.org>', '', 'Kedy sa stretneme kvôli rozpočtu?'],
  ['Peter Veľký <peter@example.org>', '<t0@example.org>', 'Navrhujem štvrtok o desiatej.'],
  ['Jana Malá <jana@example.org>', '<t1@example.org>', 'Štvrtok mi vyhovuje, pošlem pozvánku.'],
].map(([from, parent, body], i) =>
  [
    `From: ${from}`, 'To: tester@localhost', `Subject: ${i ? 'Re: ' : ''}Rozpocet na buduci rok`,
    `Date: Mon, ${14 + i} Dec 2026 09:00:00 +0000`, `Message-ID: <t${i}@example.org>`,
    ...(parent ? [`In-Reply-To: ${parent}`, `References: ${Array.from({ length: i }, (_, j) => `<t${j}@example.org>`).join(' ')}`] : []),
    'MIME-Version: 1.0', 'Content-Type: text/plain; charset=utf-8', '', body, '',
  ].join('\r\n'),
)

describe('conversation summary', { skip }, () => {
  let s, page, ollama
  before(async () => {
    const seed = mkdtempSync(join(tmpdir(), 'tarvion-e2e-seed-'))
    thread.forEach((m, i) => writeFileSync(join(seed, `0${i}`), m))
    s = await start_ai_session([seed])
    ;({ page, ollama } = s)
  })
  after(async () => s?.stop())

  it('summarises the thread and leaves its other messages unread', async () => {
    // One queued answer for each chat: the message's summary, then the conversation's.
    await control(ollama, 'answer', { content: 'Jana sa pýta na stretnutie.', delay: 0 })
    await control(ollama, 'answer', { content: 'Jana a Peter sa stretnú vo štvrtok o desiatej.', delay: 0 })
    const row = page.locator('.row').filter({ hasText: 'Rozpocet na buduci rok' }).first()
    await row.click()
    await page.getByRole('button', { name: 'Zhrnúť' }).click()
    await page.locator('.ai-card').waitFor()
    await page.getByRole('button', { name: 'Celá konverzácia (3)' }).click()
    const card = page.locator('.ai-card').filter({ hasText: 'Zhrnutie konverzácie' })
    await card.waitFor()
    assert.match(await card.textContent(), /stretnú vo štvrtok/)
    const chats = (await control(ollama, 'requests')).filter((r) => r.path === '/api/chat')
    assert.ok(chats.at(-1).body.includes('Kedy sa stretneme'), 'the oldest body reached the runtime')

    // The opened message is read; the two others are not, as the list and the server say.
    const account = (await ipc(page, 'list_accounts')).ok[0].id
    const seen = async (cmd) =>
      Object.fromEntries((await ipc(page, cmd, { accountId: account, folder: 'INBOX' })).ok.map((m) => [m.message_id, m.seen]))
    const expected = { 't0@example.org': false, 't1@example.org': false, 't2@example.org': true }
    assert.deepEqual(await seen('cached_headers'), expected)
    assert.deepEqual(await seen('sync_folder'), expected)
    assert.match((await row.getAttribute('class')) ?? '', /\bunread\b/)
  })
})

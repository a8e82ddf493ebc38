import { describe, expect, it } from 'vitest'
import { browser_token, error_kind, error_text_id, http_bridge, read_reply, webkit_bridge } from './bridge'
import { error_text } from './invoke'
import { memory_storage } from '../composables/fake_bridge'

describe('read_reply', () => {
  it.each([
    ['{"ok":[1,2]}', [1, 2]],
    ['{"ok":null}', null],
    [{ ok: 'x' }, 'x'],
  ])('%j resolves', (reply, want) => expect(read_reply(reply)).toEqual(want))
  it.each([
    ['{"error":"účet neexistuje","kind":"ine","text_id":"ucet_neexistuje"}', 'účet neexistuje', 'ine', 'ucet_neexistuje'],
    [{ error: 'Command x not found', kind: 'ine', text_id: 'prikaz_neznamy' }, 'Command x not found', 'ine', 'prikaz_neznamy'],
    [{ error: 'starší tvar', kind: 'ine' }, 'starší tvar', 'ine', ''],
    ['nie je JSON', 'neplatná odpoveď jadra', 'nedostupne', 'jadro_neodpovedalo'],
    ['{}', 'neplatná odpoveď jadra', 'nedostupne', 'jadro_neodpovedalo'],
  ])('%j rejects with its text, its kind and its sentence', (reply, text, kind, text_id) => {
    let thrown: unknown
    try {
      read_reply(reply)
    } catch (e) {
      thrown = e
    }
    expect(error_text(thrown)).toBe(text)
    expect(String(thrown)).toBe(text)
    expect(error_kind(thrown)).toBe(kind)
    expect(error_text_id(thrown)).toBe(text_id)
  })

  const thrown_by = (reply: unknown): unknown => {
    try {
      read_reply(reply)
    } catch (e) {
      return e
    }
    return undefined
  }
  it('the kind beside the text is kept for the callers that decide on it', () => {
    const e = thrown_by('{"error":"IMAP: server odmietol prihlásenie","kind":"prihlasenie","text_id":"prihlasenie_odmietnute"}')
    expect(error_text(e)).toBe('IMAP: server odmietol prihlásenie')
    expect([error_kind(e), error_text_id(e)]).toEqual(['prihlasenie', 'prihlasenie_odmietnute'])
    expect(error_kind('IMAP: server odmietol prihlásenie')).toBe('')
  })
  it('one text answered with two kinds keeps each its own', () => {
    const first = thrown_by({ error: 'zlyhalo', kind: 'nedostupne' })
    const second = thrown_by({ error: 'zlyhalo', kind: 'ine' })
    expect([error_kind(first), error_kind(second)]).toEqual(['nedostupne', 'ine'])
  })
  it('the text is shown as the back end worded it, whatever its kind', () => {
    const text = 'okno poslalo príkaz s neplatnou hodnotou: chýba argument „druh“ príkazu „haptika“ — obnov okno (F5)'
    const e = thrown_by({ error: text, kind: 'ine', text_id: 'zly_argument' })
    expect([error_text(e), error_kind(e)]).toEqual([text, 'ine'])
  })
})

it('browser_token reads the fragment and keeps it for a reload without one', () => {
  const s = memory_storage()
  expect(browser_token({ hash: '#token=ab12' } as Location, s)).toBe('ab12')
  expect(browser_token({ hash: '' } as Location, s)).toBe('ab12')
  expect(browser_token({ hash: '' } as Location, null)).toBe('')
})

it('the HTTP transport posts the call with the token header', async () => {
  const seen: [string, RequestInit][] = []
  const fake = (async (url: string, init: RequestInit) => {
    seen.push([url, init])
    return new Response('{"ok":7}')
  }) as unknown as typeof fetch
  const b = http_bridge('tok', fake)
  expect(await b.invoke('bulk', { refs: [] })).toBe(7)
  expect(seen[0][0]).toBe('/ipc')
  expect(seen[0][1].method).toBe('POST')
  expect((seen[0][1].headers as Record<string, string>)['X-Tarvion-Token']).toBe('tok')
  expect(JSON.parse(String(seen[0][1].body))).toEqual({ cmd: 'bulk', args: { refs: [] } })
})

it('the HTTP transport rejects with the text of a refusal at the door', async () => {
  const refused = (async () =>
    new Response('požiadavka je príliš veľká (najviac 64 MiB)', { status: 413 })) as unknown as typeof fetch
  await expect(http_bridge('tok', refused).invoke('send_message', {})).rejects.toMatchObject({ message: 'požiadavka je príliš veľká (najviac 64 MiB)', kind: 'jadro_neodpovedalo' })
  const enveloped = (async () => new Response('{"error":"zlyhalo","kind":"prikaz_zlyhal"}', { status: 503 })) as unknown as typeof fetch
  await expect(http_bridge('tok', enveloped).invoke('bulk', {})).rejects.toMatchObject({ message: 'zlyhalo', kind: 'prikaz_zlyhal' })
})

it('the WebKit transport posts one JSON text and takes events from the page hook', async () => {
  const posted: string[] = []
  const win = {} as Window
  const b = webkit_bridge({ postMessage: async (m: string) => (posted.push(m), '{"error":"zlyhalo","kind":"databaza_chyba"}') }, win)
  await expect(b.invoke('get_profile', {})).rejects.toMatchObject({ message: 'zlyhalo', kind: 'databaza_chyba' })
  expect(JSON.parse(posted[0])).toEqual({ cmd: 'get_profile', args: {} })
  const got: unknown[] = []
  const off = b.listen('tarvion://planovac', (p) => got.push(p))
  win.__tarvion_event!('tarvion://planovac', null)
  win.__tarvion_event!('tarvion://iny', 1)
  off()
  win.__tarvion_event!('tarvion://planovac', 2)
  expect(got).toEqual([null])
})

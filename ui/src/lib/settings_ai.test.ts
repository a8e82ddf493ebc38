import { describe, expect, it } from 'vitest'
import { appleAdvice, compareVersions, isLocalAddress, pullText, recommendedModel, savedAddress, updateHint } from './settings_ai'

describe('AI', () => {
  it.each([[32, 'gemma3:12b'], [31, 'gemma3:4b'], [12, 'gemma3:4b'], [11, 'gemma3:1b']])('%i GB → %s', (gb, m) => {
    expect(recommendedModel(gb)).toBe(m)
  })
  it.each([
    ['0.6', '0.6.1', -1],
    ['0.6.1', '0.6.1', 0],
    ['0.10.0', '0.9.9', 1],
    ['x.6', '0.6', 0],
  ])('%s vs %s', (a, b, want) => {
    expect(compareVersions(a, b)).toBe(want)
  })
  it.each([
    ['http://LOCALHOST:11434', true],
    ['https://127.0.0.1', true],
    ['http://[::1]:11434', true],
    ['http://192.168.1.5:11434', false],
  ])('%s local %s', (u, want) => {
    expect(isLocalAddress(u)).toBe(want)
  })
  it('an empty address saves the default one', () => {
    expect(savedAddress('  ')).toBe('http://127.0.0.1:11434')
  })
  it('progress texts', () => {
    expect(pullText(null)).toBe('Pripájam sa k Ollame…')
    expect(pullText({ status: 'pulling abc', hotovo_mb: 10.4, spolu_mb: 99.6 })).toBe('Sťahujem 10 / 100 MB')
    expect(pullText({ status: 'success', hotovo_mb: 0, spolu_mb: 0 })).toBe('Hotovo')
  })
})

describe('system AI advice', () => {
  it.each([
    [null, null],
    [{ stav: 'ina_platforma' }, null],
    [{ stav: 'ok' }, null],
  ])('no advice for %j', (info, want) => {
    expect(appleAdvice(info)).toBe(want)
  })
  it('advice where the system AI is there but not ready, with the language when unsupported', () => {
    expect(appleAdvice({ stav: 'nezapnuta', jazyk: 'sk', jazyk_podporovany: true })).toMatch(/^Zapni Apple Intelligence/)
    expect(appleAdvice({ stav: 'nezapnuta', jazyk: 'sk', jazyk_podporovany: false, podporovane: ['en', 'de'] })).toMatch(/Jazyk zariadenia \(sk\) .*podporované: en, de\.$/)
  })
})

describe('runtime update advice', () => {
  // Every install source the back end answers has advice of its own; Linux is not told about Windows.
  it.each([
    ['', /nie je nainštalovaná/],
    ['app', /Aplikácia Ollama/],
    ['brew', /brew upgrade ollama/],
    ['windows', /Windows/],
    ['linux', /Linux/],
  ])('%s', (kind, advice) => {
    expect(updateHint(kind)).toMatch(advice)
    if (kind !== 'windows') expect(updateHint(kind)).not.toMatch(/Windows/)
  })
})

import { describe, expect, it, vi } from 'vitest'

let handler: ((p: unknown) => void) | null = null
let finish: (() => void) | null = null
let fail: ((e: unknown) => void) | null = null
vi.mock('./bridge', () => ({ listen: (_n: string, h: (p: unknown) => void) => ((handler = h), () => undefined) }))
vi.mock('./api', () => ({
  api: { aiOllamaStiahnut: () => new Promise<void>((res, rej) => ((finish = res), (fail = rej))) },
}))

const { pull, startPull } = await import('./ai_pull')

describe('model download kept for the page', () => {
  it('follows events of its own model, refuses a second download and reports the end', async () => {
    const first = startPull('gemma3:4b')
    expect(pull.model).toBe('gemma3:4b')
    handler!({ model: 'iny:1b', status: 'pulling x', percent: 90, hotovo_mb: 1, spolu_mb: 2 })
    expect(pull.progress?.percent).toBe(0)
    handler!({ model: 'gemma3:4b', status: 'pulling abc', percent: 40, hotovo_mb: 100, spolu_mb: 250 })
    expect(pull.progress).toEqual({ status: 'pulling abc', percent: 40, hotovo_mb: 100, spolu_mb: 250 })
    expect(await startPull('gemma3:1b')).toBe(false)
    expect(pull.error).toBe('Práve sa sťahuje gemma3:4b')
    finish!()
    expect(await first).toBe(true)
    expect(pull.finished).toBe('Model gemma3:4b je stiahnutý.')
    expect(pull.model).toBe('')
  })
  it('shows a failure and frees the slot', async () => {
    const p = startPull('gemma3:1b')
    fail!('Ollama nebeží')
    expect(await p).toBe(false)
    expect(pull.error).toBe('Ollama nebeží')
    expect(pull.model).toBe('')
  })
})

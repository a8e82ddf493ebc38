// The back end's URL reader (core/base/web_url.cpp) and the engines must read every address in
// received mail alike: the one case table, run here against the runtime's own URL parser, is
// run against the reader by the core's tests.
import { readFileSync } from 'node:fs'
import { expect, it } from 'vitest'

interface Case {
  in: string
  href: string | null
  host: string | null
}

const cases = JSON.parse(readFileSync(new URL('../../../core/base/tests/data/web_url_cases.json', import.meta.url), 'utf8')) as Case[]

it('the table is there', () => expect(cases.length).toBeGreaterThan(50))

it.each(cases.map((c) => [JSON.stringify(c.in), c] as const))('%s', (_, c) => {
  let url: URL | null = null
  try {
    url = new URL(c.in)
  } catch {
    url = null
  }
  expect(url?.href ?? null).toBe(c.href)
  if (!url) return
  const has_authority = url.href.startsWith(url.protocol + '//')
  expect(has_authority ? url.hostname : null).toBe(c.host)
})

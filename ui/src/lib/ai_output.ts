// An AI answer cut into plain text and inert link parts, and its findings sorted into the
// protection box and the footer.
import type { Nalez } from './ai_input'

export interface AiOdkaz {
  url: string
  host: string
  v_emaile: boolean
}

export interface AiAnswer {
  text: string
  odkazy?: AiOdkaz[]
  nalezy?: Nalez[]
  poskytovatel?: string
  model?: string
  mimo_zariadenia?: boolean
  styl_ukazok?: number
}

export const PROTECTION_KINDS = new Set(['skryty_text', 'html_komentar', 'neviditelne_znaky', 'pokyn_pre_ai', 'odkaz_navyse', 'adresa_navyse', 'vystup_pokyn', 'cudzi_text', 'z_pokynu'])

/** What the back end writes where it left out a passage the model copied from other mail. */
export const LEFT_OUT = '[vynechaný text z inej pošty]'

export type Part = { text: string } | { link: AiOdkaz } | { left_out: string }

export function split_links(text: string, links: AiOdkaz[]): Part[] {
  const out: Part[] = []
  const pieces = text.split(LEFT_OUT)
  if (pieces.length > 1) {
    pieces.forEach((piece, i) => {
      if (i > 0) out.push({ left_out: LEFT_OUT })
      out.push(...split_links(piece, links))
    })
    return out
  }
  let at = 0
  const usable = links.filter((l) => l.url)
  for (;;) {
    let best: { i: number; l: AiOdkaz } | null = null
    for (const l of usable) {
      const i = text.indexOf(l.url, at)
      if (i >= 0 && (!best || i < best.i)) best = { i, l }
    }
    if (!best) break
    if (best.i > at) out.push({ text: text.slice(at, best.i) })
    out.push({ link: best.l })
    at = best.i + best.l.url.length
  }
  if (at < text.length) out.push({ text: text.slice(at) })
  return out
}

export function ai_footer(v: AiAnswer, others: Nalez[]): string {
  const where =
    v.poskytovatel === 'apple'
      ? 'Apple Intelligence v zariadení'
      : v.mimo_zariadenia
        ? `Ollama mimo zariadenia (${v.model ?? ''})`
        : `Ollama v zariadení (${v.model ?? ''})`
  return [where, ...others.map((n) => n.popis)].join(' · ') + ' · AI nič neodošle ani neotvorí, je to len návrh'
}

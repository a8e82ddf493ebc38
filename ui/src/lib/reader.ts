// The reader's rules that need no page: addresses, the images notices, and (below) what the
// reply, reply-to-all and forward actions put into the composer.

/** The address inside angle brackets, else the whole text; trimmed and lower-cased. */
export function address_of(text: string | null | undefined): string {
  const t = text ?? ''
  const m = /<([^>]*)>/.exec(t)
  return (m ? m[1] : t).trim().toLowerCase()
}

export const domain_of = (address: string): string => {
  const at = address.lastIndexOf('@')
  return at < 0 ? '' : address.slice(at + 1).toLowerCase()
}

export function blocked_notice(n: number): string {
  return `Obrázky zo siete sú zablokované (${n}). Odosielateľ by z nich videl, že a kedy si správu otvoril, aj tvoju IP adresu.`
}

export function insecure_word(n: number): string {
  return n === 1 ? 'obrázok' : n < 5 ? 'obrázky' : 'obrázkov'
}

// Contrast of text against its background as WCAG 2 measures it, and the ink that reads best
// on a colour chosen by the user (an account's colour behind its initials).

/** Red, green and blue 0–255 of "#rgb" or "#rrggbb"; null for anything else. */
export function hex_rgb(color: string): [number, number, number] | null {
  const m = /^#([0-9a-f]{3}|[0-9a-f]{6})$/i.exec(color.trim())
  if (!m) return null
  const h = m[1].length === 3 ? [...m[1]].map((c) => c + c).join('') : m[1]
  return [0, 2, 4].map((i) => parseInt(h.slice(i, i + 2), 16)) as [number, number, number]
}

function luminance([r, g, b]: [number, number, number]): number {
  const lin = (v: number) => {
    const s = v / 255
    return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4
  }
  return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b)
}

/** The contrast ratio (1–21) of two "#rrggbb" colours; NaN when one does not parse. */
export function contrast_ratio(a: string, b: string): number {
  const x = hex_rgb(a)
  const y = hex_rgb(b)
  if (!x || !y) return NaN
  const [hi, lo] = [luminance(x), luminance(y)].sort((p, q) => q - p)
  return (hi + 0.05) / (lo + 0.05)
}

export const LIGHT_INK = '#ffffff'
export const DARK_INK = '#000000'

/** White or black (one of them always reaches 4.58:1), whichever contrasts more with the background (white when it does not parse). */
export function ink_on(background: string): string {
  if (!hex_rgb(background)) return LIGHT_INK
  return contrast_ratio(LIGHT_INK, background) >= contrast_ratio(DARK_INK, background) ? LIGHT_INK : DARK_INK
}

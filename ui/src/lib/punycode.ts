// Decoding of internationalised host labels (the "xn--" form), written out so that a label that
// does not decode can be told apart from one that does: the link analysis treats the first as
// suspicious.

const BASE = 36
const T_MIN = 1
const T_MAX = 26
const SKEW = 38
const DAMP = 700
const INITIAL_BIAS = 72
const INITIAL_N = 128
const MAX_WEIGHT = 1e9

function digit_value(c: number): number {
  if (c >= 0x30 && c <= 0x39) return c - 0x30 + 26
  if (c >= 0x41 && c <= 0x5a) return c - 0x41
  if (c >= 0x61 && c <= 0x7a) return c - 0x61
  return -1
}

function adapt(delta: number, points: number, first: boolean): number {
  delta = first ? Math.floor(delta / DAMP) : delta >> 1
  delta += Math.floor(delta / points)
  let k = 0
  while (delta > ((BASE - T_MIN) * T_MAX) >> 1) {
    delta = Math.floor(delta / (BASE - T_MIN))
    k += BASE
  }
  return k + Math.floor(((BASE - T_MIN + 1) * delta) / (delta + SKEW))
}

/** The label (without "xn--") decoded, or null when it is no valid encoding. */
export function decode_punycode(label: string): string | null {
  const cut = label.lastIndexOf('-')
  const out: number[] = []
  if (cut > 0) {
    for (let i = 0; i < cut; i++) {
      const c = label.charCodeAt(i)
      if (c >= 0x80) return null
      out.push(c)
    }
  }
  let n = INITIAL_N
  let bias = INITIAL_BIAS
  let i = 0
  let pos = cut > 0 ? cut + 1 : 0
  while (pos < label.length) {
    const old = i
    let w = 1
    for (let k = BASE; ; k += BASE) {
      if (pos >= label.length) return null
      const d = digit_value(label.charCodeAt(pos++))
      if (d < 0) return null
      i += d * w
      const t = k <= bias ? T_MIN : k >= bias + T_MAX ? T_MAX : k - bias
      if (d < t) break
      w *= BASE - t
      if (w > MAX_WEIGHT) return null
    }
    bias = adapt(i - old, out.length + 1, old === 0)
    n += Math.floor(i / (out.length + 1))
    i %= out.length + 1
    if (n > 0x10ffff) return null
    out.splice(i, 0, n)
    i++
  }
  try {
    return String.fromCodePoint(...out)
  } catch {
    return null
  }
}

// Whether a person would see a piece of a rendered message's text: style, colour, size and
// position can each hide it. The model's input leaves such text out, and the link check reads a
// link's text without it.

// ---- colours -------------------------------------------------------------------------------

type Rgba = [number, number, number, number]

export function parse_color(text: string): Rgba | null {
  const m = /rgba?\(([^)]+)\)/.exec(text)
  if (!m) return text === 'transparent' ? [0, 0, 0, 0] : null
  const p = m[1].split(/[\s,/]+/).filter(Boolean).map(Number)
  if (p.length < 3 || p.some(Number.isNaN)) return null
  return [p[0], p[1], p[2], p.length > 3 ? p[3] : 1]
}

// Every other syntax the browser may report (oklch(), lab(), lch(), oklab(), hwb(), color(),
// color-mix()…) is read back as sRGB by painting one pixel with it: the browser's own
// conversion, so no syntax it knows can hide white-on-white text from the check.
let probe: CanvasRenderingContext2D | null | undefined

function painted_color(text: string, doc: Document): Rgba | null {
  const css = doc.defaultView?.CSS
  if (!css?.supports?.('color', text)) return null
  if (probe === undefined) {
    try {
      const canvas = doc.createElement('canvas')
      canvas.width = canvas.height = 1
      probe = canvas.getContext('2d', { willReadFrequently: true })
    } catch {
      probe = null
    }
  }
  if (!probe) return null
  probe.clearRect(0, 0, 1, 1)
  probe.fillStyle = text
  probe.fillRect(0, 0, 1, 1)
  const [r, g, b, a] = probe.getImageData(0, 0, 1, 1).data
  return [r, g, b, a / 255]
}

/** A computed colour in any syntax as sRGB with alpha, or null when it is none. */
export function read_color(text: string, doc: Document): Rgba | null {
  const t = text.trim()
  if (!t) return null
  return parse_color(t) ?? painted_color(t, doc)
}

function luminance([r, g, b]: Rgba): number {
  const lin = (c: number) => {
    const s = c / 255
    return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4
  }
  return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b)
}

export function contrast(fg: Rgba, bg: Rgba): number {
  const a = fg[3]
  const blended: Rgba = [fg[0] * a + bg[0] * (1 - a), fg[1] * a + bg[1] * (1 - a), fg[2] * a + bg[2] * (1 - a), 1]
  const l1 = luminance(blended)
  const l2 = luminance(bg)
  return (Math.max(l1, l2) + 0.05) / (Math.min(l1, l2) + 0.05)
}

// ---- the hiding tests ----------------------------------------------------------------------

function hidden_by_ancestor(el: Element, inner: Element, win: Window): string | null {
  for (let e: Element | null = el; e && e !== inner; e = e.parentElement) {
    const cs = win.getComputedStyle(e)
    if (cs.display === 'none') return 'skryté (display: none)'
    if (cs.visibility === 'hidden' || cs.visibility === 'collapse') return 'skryté (visibility)'
    if (parseFloat(cs.opacity) < 0.05) return 'priehľadné (opacity 0)'
    if (/^rect\(\s*0(px)?[\s,]+0(px)?[\s,]+0(px)?[\s,]+0(px)?\s*\)$/.test(cs.clip)) return 'orezané na nulu (clip)'
    const inset = /^inset\(\s*([\d.]+)%/.exec(cs.clipPath)
    if (inset && parseFloat(inset[1]) >= 50) return 'orezané na nulu (clip-path)'
    const mx = /^matrix\(([^)]+)\)/.exec(cs.transform)
    if (mx) {
      const v = mx[1].split(',').map((x) => parseFloat(x))
      if (v.slice(0, 4).every((x) => x === 0)) return 'zmenšené na nulu (transform)'
    }
    const clips = [cs.overflow, cs.overflowX, cs.overflowY].some((o) => o && !o.split(' ').every((x) => x === 'visible'))
    if (clips) {
      const r = e.getBoundingClientRect()
      if (r.width < 2 || r.height < 2) return 'orezané na nulu (rozmer 0)'
    }
  }
  return null
}

/** Why a person would not see `node` inside `inner` (laid out in `win`), or null when they would. */
export function hidden_reason(node: Text, inner: Element, win: Window): string | null {
  const parent = node.parentElement
  if (!parent) return null
  const up = hidden_by_ancestor(parent, inner, win)
  if (up) return up
  const cs = win.getComputedStyle(parent)
  if (parseFloat(cs.fontSize) < 3) return 'nulové alebo mikroskopické písmo'
  const doc = node.ownerDocument
  const color = read_color(cs.color, doc) ?? [17, 17, 17, 1]
  const fill = read_color(cs.getPropertyValue('-webkit-text-fill-color'), doc)
  const fg = fill && fill[3] < color[3] ? fill : color
  if (fg[3] < 0.08) return 'priehľadný text'
  let bg: Rgba = [255, 255, 255, 1]
  for (let e: Element | null = parent; e && e !== inner; e = e.parentElement) {
    const c = read_color(win.getComputedStyle(e).backgroundColor, doc)
    if (c && c[3] > 0.6) {
      bg = c
      break
    }
  }
  if (contrast(fg, bg) < 1.35) return 'farba textu rovnaká ako pozadie'
  const range = node.ownerDocument.createRange()
  range.selectNodeContents(node)
  const rects = [...range.getClientRects()].filter((r) => r.width > 0.5 && r.height > 0.5)
  if (rects.length === 0) return 'nulová veľkosť'
  const box = inner.getBoundingClientRect()
  const outside = (r: DOMRect) => r.right < box.left - 2 || r.left > box.right + 2 || r.bottom < box.top - 2
  if (rects.every(outside)) return 'mimo viditeľnej plochy'
  return null
}

// The particle outlines and the timeline of the send animation, apart from any canvas.

export const lcg = (seed: number) => {
  let x = seed >>> 0
  return () => {
    x = (Math.imul(1664525, x) + 1013904223) >>> 0
    return x / 2 ** 32
  }
}

export type Inside = (x: number, y: number) => boolean
export type Pt = [number, number]

/** Points inside an outline on the unit square, by rejection, sorted by angle around the centre. */
export function sample_outline(inside: Inside, n: number, seed: number): Pt[] {
  const rnd = lcg(seed)
  const out: Pt[] = []
  for (let i = 0; i < n; i++) {
    for (let t = 0; t < 40; t++) {
      const x = rnd()
      const y = rnd()
      if (inside(x, y)) {
        out.push([x, y])
        break
      }
    }
  }
  return out.sort((a, b) => Math.atan2(a[1] - 0.5, a[0] - 0.5) - Math.atan2(b[1] - 0.5, b[0] - 0.5))
}

/** The round emblem: a ring and a star-like mark in it. */
export const emblem: Inside = (x, y) => {
  const r = Math.hypot(x - 0.5, y - 0.5)
  return (r > 0.4 && r < 0.5) || (r < 0.28 && Math.abs(x - 0.5) + Math.abs(y - 0.5) < 0.3)
}

/** A four-legged runner: a body above 56 % of its height, legs below, in two pairs. */
export const runner: Inside = (x, y) => {
  if (y < 0.56) return (y > 0.25 && x > 0.1 && x < 0.85) || (x > 0.75 && x < 0.98 && y > 0.05 && y < 0.35)
  const legs = [0.12, 0.27, 0.55, 0.72]
  return legs.some((l) => x > l && x < l + 0.08)
}

/** Which leg a point of the runner belongs to (0–3), or -1 for the body. */
export function leg_of(x: number, y: number): number {
  if (y < 0.56) return -1
  if (x < 0.47) return x < 0.27 ? 0 : 1
  return x < 0.72 ? 2 : 3
}

export const ease = (t: number) => (t < 0.5 ? 4 * t * t * t : 1 - (-2 * t + 2) ** 3 / 2)

export const flight_timing = (reduced: boolean) => (reduced ? { ms: 1400, particles: 500 } : { ms: 3200, particles: 1300 })

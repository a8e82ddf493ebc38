import { describe, expect, it } from 'vitest'
import { demo_scenes } from './demo_scenes'
import type { ListRow } from '../lib/types'

const row = (uid: number) => ({ uid, subject: `správa ${uid}` }) as unknown as ListRow

function stage(scene: string, opts: { on?: boolean; rows?: ListRow[] } = {}) {
  const done: string[] = []
  const name = (r: ListRow) => String(r.uid)
  demo_scenes({
    on: () => opts.on ?? true,
    shown: () => opts.rows ?? [row(1), row(2)],
    open: (r) => done.push(`open ${name(r)}`),
    swipe: (r, side) => done.push(`swipe ${name(r)} ${side}`),
    actions: (r) => done.push(`actions ${name(r)}`),
    openSettings: () => done.push('settings'),
    openDrawer: () => done.push('drawer'),
  })(scene)
  return done
}

describe('a staged demonstration scene', () => {
  it.each([
    ['citanie', ['open 1']],
    ['potiahnutie', ['swipe 2 left']],
    ['potiahnutie-vpravo', ['swipe 1 right']],
    ['nastavenia', ['settings']],
    ['akcie', ['actions 1']],
    ['priecinky', ['drawer']],
    ['ziadna', []],
    ['toString', []],
  ])('%s', (scene, done) => {
    expect(stage(scene)).toEqual(done)
  })

  it('needs the rows it acts on', () => {
    expect(stage('citanie', { rows: [] })).toEqual([])
    expect(stage('potiahnutie', { rows: [row(1)] })).toEqual([])
    expect(stage('priecinky', { rows: [] })).toEqual(['drawer'])
  })

  it('is never staged in a real mailbox', () => {
    for (const scene of ['citanie', 'potiahnutie', 'nastavenia', 'akcie', 'priecinky']) expect(stage(scene, { on: false })).toEqual([])
  })
})

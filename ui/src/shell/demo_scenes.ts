// The demonstration's staged scenes: a start with a scene named shows the sample window in one
// state (a message open, a row swiped, the settings, a row's actions, the folders' drawer), so
// a screenshot of that state needs no clicks. Only the demonstration stages them: a real
// mailbox never opens or swipes anything by itself.

import type { ListRow } from '../lib/types'

export interface SceneHost {
  /** The demonstration is on. */
  on: () => boolean
  /** The rows the list shows, in their order. */
  shown: () => ListRow[]
  open: (r: ListRow) => void
  swipe: (r: ListRow, side: 'left' | 'right') => void
  /** Opens the row's sheet of actions. */
  actions: (r: ListRow) => void
  openSettings: () => void
  openDrawer: () => void
}

/** Stages `scene`; an unknown scene, or one asked without the demonstration, does nothing. */
export function demo_scenes(host: SceneHost): (scene: string) => void {
  const row = (i: number) => host.shown()[i] as ListRow | undefined
  const withRow = (i: number, fn: (r: ListRow) => void) => () => {
    const r = row(i)
    if (r) fn(r)
  }
  const scenes: Record<string, () => void> = {
    citanie: withRow(0, host.open),
    potiahnutie: withRow(1, (r) => host.swipe(r, 'left')),
    'potiahnutie-vpravo': withRow(0, (r) => host.swipe(r, 'right')),
    nastavenia: host.openSettings,
    akcie: withRow(0, host.actions),
    priecinky: host.openDrawer,
  }
  return (scene) => {
    if (host.on() && Object.hasOwn(scenes, scene)) scenes[scene]()
  }
}

// The window's start, in its order: the first answers asked before the window was set up are
// applied, the shell is first rendered once the first rows are in (or after SHELL_WAIT ms if
// they are slow: rendered empty at once, its whole layout and paint would be redone a moment
// later, when the accounts, the settings and the list arrive), what changes nothing of the
// first screen is asked for once it is painted, and a demonstration scene is staged.

import { ref } from 'vue'
import { start_phase } from '../lib/start_probe'

export const SHELL_WAIT = 250
/** How long a staged scene waits for the window to settle. */
export const SCENE_WAIT = 900

export interface WindowStartHost<A extends { rows?: Promise<unknown> | null }> {
  /** The start's first questions, already on their way: the scene to stage and the loads asked. */
  started: () => Promise<{ scene: string; asked: A | undefined }>
  /** The shell's own answer came (the demonstration settled). */
  answered: () => void
  load: (asked?: A) => Promise<void>
  later: (fn: () => void, ms: number) => void
  afterPaint: (fn: () => void) => void
  /** What the first screen does not show: asked for after its first paint. */
  painted: () => void
  /** A scene of the demonstration, when the demonstration is on. */
  stage: (scene: string) => void
}

export function useWindowStart<A extends { rows?: Promise<unknown> | null }>(host: WindowStartHost<A>) {
  const shellShown = ref(false)
  host.later(() => (shellShown.value = true), SHELL_WAIT)

  async function run() {
    const { scene, asked } = await host.started()
    host.answered()
    await host.load(asked)
    start_phase('ucty')
    // The first view took these rows as they came (its wait began first), so the shell shows
    // them in its first render; a slow answer holds nothing else up.
    void Promise.resolve(asked?.rows).then(() => {
      start_phase('riadky')
      shellShown.value = true
    })
    host.afterPaint(host.painted)
    if (scene) host.later(() => host.stage(scene), SCENE_WAIT)
  }
  return { shellShown, run }
}

// The window's start: the question whether the shell wants the demonstration, and the first
// loads (accounts, settings, the first rows), go out together before the first render, so
// their answers arrive while it renders. The demonstration answers those loads itself, so
// when the shell switches it on they were asked of the wrong side and must be asked again.

export interface StartAsks<T> {
  /** The shell's answer: the demonstration wanted, and the scene to stage in it. */
  demo: () => Promise<[boolean, string]>
  isOn: () => boolean
  switchOn: () => void
  /** Starts the first loads. */
  ask: () => T
}

/** Starts both at once; the result settles the demonstration and hands over the loads
 *  already asked for, or none when they must be asked again. */
export function ask_at_start<T>(d: StartAsks<T>): () => Promise<{ scene: string; asked: T | undefined }> {
  const demo = d.demo()
  const before = d.isOn()
  const asked = d.ask()
  return async () => {
    const [on, scene] = await demo
    if (on && !d.isOn()) d.switchOn()
    return { scene, asked: d.isOn() === before ? asked : undefined }
  }
}

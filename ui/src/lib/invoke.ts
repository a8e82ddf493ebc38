import { get_bridge } from './bridge'
import { demo_backend, demo_is_on } from './demo'
import { report_failure } from './failure_places'
import { error_text } from './invoke_text'

export { error_text }

/**
 * The one door to the back end. In the demonstration mode the sample answers first; whatever
 * it leaves goes to the shell as the command name and one object of named arguments.
 */
export function invoke_command<T = unknown>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  const bridge = get_bridge()
  if (demo_is_on()) {
    const answer = demo_backend(command, args, bridge)
    if (answer) return answer as Promise<T>
  }
  return (bridge.invoke(command, args) as Promise<T>).catch((e: unknown) => {
    report_failure(e)
    throw e
  })
}

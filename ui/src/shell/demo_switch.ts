// The demonstration switched on and off from the window: the banner follows the switch, and
// the window loads everything again from the side that now answers.

import { ref } from 'vue'
import { demo_is_on, demo_switch_off, demo_switch_on } from '../lib/demo'

export interface DemoSwitch {
  isOn: () => boolean
  on: () => void
  off: () => void
}

const THE_DEMO: DemoSwitch = { isOn: demo_is_on, on: demo_switch_on, off: demo_switch_off }

/** `reload`: empties the window and loads the accounts again. */
export function useDemoSwitch(reload: () => void, demo: DemoSwitch = THE_DEMO) {
  const on = ref(demo.isOn())
  /** Reads the switch again, after something else may have turned it (the start, an added account). */
  function refresh() {
    on.value = demo.isOn()
  }
  function start() {
    demo.on()
    on.value = true
    reload()
  }
  function stop() {
    demo.off()
    on.value = false
    reload()
  }
  return { on, refresh, start, stop }
}

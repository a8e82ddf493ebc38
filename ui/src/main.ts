// First: its first line marks when the start script has arrived and been parsed.
import { start_phase } from './lib/start_probe'
import { createApp, h, ref } from 'vue'
import App from './App.vue'
import StartFailure from './components/StartFailure.vue'
import { failure_places } from './lib/failure_places'
import { NO_NEWS, ask_start_state, with_failure, type StartState } from './lib/start_state'
import './styles/palettes.css'
import './styles/base.css'
import './styles/controls.css'
import './styles/overlays.css'
import './styles/rows.css'
import './styles/reader.css'
import './styles/utilities.css'
import './styles/motion.css'

start_phase('moduly')

// The window's places for failures that have one of their own, the start page's among them.
const failures = failure_places(window)
const shell = { failures }
createApp(App, shell).mount('#app')
start_phase('okno')
document.fonts?.ready.then(() => start_phase('pisma'), () => {})

// How the start went, asked once beside the window's own first calls: a store that could not
// be opened covers the window with what happened and what to do. A call failing later on a full
// disk or a damaged document shows it in the same place.
const shown = ref<StartState>(NO_NEWS)
let host: HTMLElement | null = null
function show(state: StartState) {
  shown.value = state
  if (host) return
  host = document.createElement('div')
  document.body.appendChild(host)
  createApp({
    render: () =>
      h(StartFailure, {
        state: shown.value,
        onZavriet: (what: 'upozornenie' | 'poskodene') => (shown.value = { ...shown.value, [what]: null }),
      }),
  }).mount(host)
}
failures.add((e) => {
  const next = with_failure(shown.value, e)
  if (next) show(next)
  return next !== null
})
void ask_start_state().then((state: StartState) => {
  if (state.chyba || state.upozornenie) show({ ...shown.value, chyba: state.chyba, upozornenie: state.upozornenie ?? shown.value.upozornenie })
})

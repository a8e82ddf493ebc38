import { createApp, h, ref } from 'vue'
import App from './App.vue'
import StartFailure from './components/StartFailure.vue'
import { ask_start_state, type StartState } from './lib/start_state'
import './styles/palettes.css'
import './styles/base.css'
import './styles/controls.css'
import './styles/overlays.css'
import './styles/rows.css'
import './styles/reader.css'
import './styles/utilities.css'
import './styles/motion.css'

createApp(App).mount('#app')

// How the start went, asked once beside the window's own first calls: a store that could not
// be opened covers the window with what happened and what to do.
void ask_start_state().then((state: StartState) => {
  if (!state.chyba && !state.upozornenie) return
  const host = document.createElement('div')
  document.body.appendChild(host)
  const shown = ref(state)
  createApp({
    render: () => h(StartFailure, { state: shown.value, onZavriet: () => (shown.value = { chyba: null, upozornenie: null }) }),
  }).mount(host)
})

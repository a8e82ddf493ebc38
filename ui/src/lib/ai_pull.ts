// The model download of the AI settings section. It lives for the whole page, so a download
// started there keeps running, and keeps its progress, when the section or the dialog closes.
import { reactive } from 'vue'
import { api } from './api'
import { listen } from './bridge'

export interface PullProgress {
  status: string
  percent: number
  hotovo_mb: number
  spolu_mb: number
}

export const pull = reactive({
  model: '',
  progress: null as PullProgress | null,
  finished: '',
  error: '',
})

let listening = false

function onEvent(payload: unknown) {
  const p = payload as Partial<PullProgress> & { model?: string }
  if (!p || p.model !== pull.model || !pull.model) return
  pull.progress = { status: String(p.status ?? ''), percent: Number(p.percent ?? 0), hotovo_mb: Number(p.hotovo_mb ?? 0), spolu_mb: Number(p.spolu_mb ?? 0) }
}

/** Downloads a model; true when it finished. A second download while one runs is refused. */
export async function startPull(model: string): Promise<boolean> {
  if (pull.model) {
    pull.error = `Práve sa sťahuje ${pull.model}`
    return false
  }
  pull.model = model
  pull.progress = { status: 'pulling manifest', percent: 0, hotovo_mb: 0, spolu_mb: 0 }
  pull.finished = pull.error = ''
  if (!listening) {
    listen('tarvion://ai-pull', onEvent)
    listening = true
  }
  try {
    await api.aiOllamaStiahnut(model)
    pull.finished = `Model ${model} je stiahnutý.`
    return true
  } catch (e) {
    pull.error = String(e)
    return false
  } finally {
    pull.model = ''
    pull.progress = null
  }
}

// The AI section's choices and texts: the model fitting the memory, the local runtime's
// address, version and download progress, and advice for the system's own AI and for updates.

export const OLLAMA_URL = 'http://127.0.0.1:11434'

export function recommendedModel(ramGb: number): string {
  if (ramGb >= 32) return 'gemma3:12b'
  if (ramGb >= 12) return 'gemma3:4b'
  return 'gemma3:1b'
}

export const MODEL_SIZES: Record<string, string> = {
  'gemma3:1b': '0,8 GB',
  'gemma3:4b': '3,3 GB',
  'gemma3:12b': '8,1 GB',
  'qwen3:4b': '2,6 GB',
  'llama3.1:8b': '4,9 GB',
}

/** Compares three dot-separated numbers; missing or non-numeric parts count 0. */
export function compareVersions(a: string, b: string): number {
  const parts = (v: string) => [0, 1, 2].map((i) => {
    const n = parseInt(v.split('.')[i] ?? '', 10)
    return Number.isFinite(n) ? n : 0
  })
  const pa = parts(a)
  const pb = parts(b)
  for (let i = 0; i < 3; i++) if (pa[i] !== pb[i]) return pa[i] < pb[i] ? -1 : 1
  return 0
}

export function isLocalAddress(url: string): boolean {
  return /^https?:\/\/(127\.|localhost|\[::1\])/i.test(url.trim())
}

export function savedAddress(typed: string): string {
  return typed.trim() || OLLAMA_URL
}

export function pullText(p: { status: string; hotovo_mb: number; spolu_mb: number } | null): string {
  if (!p) return 'Pripájam sa k Ollame…'
  const fixed: Record<string, string> = {
    'pulling manifest': 'Zisťujem, čo treba stiahnuť…',
    'verifying sha256 digest': 'Overujem stiahnuté dáta…',
    'writing manifest': 'Zapisujem…',
    'removing any unused layers': 'Upratujem…',
    success: 'Hotovo',
    hotovo: 'Hotovo',
  }
  if (p.status in fixed) return fixed[p.status]
  if (p.status.startsWith('pulling ') && p.spolu_mb > 0) return `Sťahujem ${Math.round(p.hotovo_mb)} / ${Math.round(p.spolu_mb)} MB`
  return p.status
}

export function sizeGb(bytes: number | null | undefined): string {
  if (bytes == null) return '?'
  return (bytes / 1e9).toLocaleString('sk-SK', { maximumFractionDigits: 1 }) + ' GB'
}

export interface AppleInfo {
  stav?: string
  jazyk?: string
  jazyk_podporovany?: boolean
  podporovane?: string[]
}

/**
 * Setup advice for the system's own AI where the system has it but it is not ready; null where
 * it is ready or the platform has none (the provider's reason is shown then).
 */
export function appleAdvice(info: AppleInfo | null | undefined): string | null {
  const stav = info?.stav ?? ''
  if (!info || stav === '' || stav === 'ok' || stav === 'ina_platforma') return null
  let t = 'Zapni Apple Intelligence v Nastaveniach systému (Apple Intelligence a Siri) a počkaj, kým systém model stiahne.'
  if (info.jazyk && info.jazyk_podporovany === false) {
    t += ` Jazyk zariadenia (${info.jazyk}) Apple Intelligence zatiaľ nepodporuje`
    t += info.podporovane && info.podporovane.length ? `; podporované: ${info.podporovane.join(', ')}.` : '.'
  }
  return t
}

/** How the local runtime is updated, by the kind of its installation. */
export function updateHint(kind: string): string {
  switch (kind) {
    case '':
      return 'Ollama nie je nainštalovaná; stiahni ju zo stránky jej autorov.'
    case 'app':
      return 'Aplikácia Ollama sa aktualizuje sama po reštarte, alebo ju stiahni znova.'
    case 'brew':
      return 'Aktualizuješ ju príkazom brew upgrade ollama.'
    case 'windows':
      return 'Ollama vo Windows sa aktualizuje sama cez ikonu v systémovej lište, alebo ju stiahni znova.'
    case 'linux':
      return 'V Linuxe spusti znova inštalačný skript zo stránky Ollamy.'
    default:
      return 'Stiahni novú verziu zo stránky Ollamy.'
  }
}

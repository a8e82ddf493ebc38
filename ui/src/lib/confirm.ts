// The one confirmation question of the whole front end: a promise that the dialog answers.

export interface ConfirmRow {
  popis: string
  hodnota: string
}

export interface ConfirmRequest {
  nadpis: string
  text?: string
  riadky?: ConfirmRow[]
  ano: string
  /** Absent: "Zrušiť"; the empty text: no cancelling button. */
  nie?: string
  nebezpecne?: boolean
  /**
   * For so long after it shows, no click answers it: input the page gets late (the native
   * window's engine may still be behind with the very click that raised it) lands on it.
   */
  pokoj_ms?: number
}

type Listener = (req: ConfirmRequest | null) => void

let open: { req: ConfirmRequest; resolve: (v: boolean) => void } | null = null
const listeners = new Set<Listener>()

const notify = () => listeners.forEach((l) => l(open?.req ?? null))

export function ask_confirmation(req: ConfirmRequest): Promise<boolean> {
  if (open) {
    const prev = open
    open = null
    prev.resolve(false)
  }
  return new Promise<boolean>((resolve) => {
    open = { req, resolve }
    notify()
  })
}

export function answer_confirmation(answer: boolean): void {
  if (!open) return
  const cur = open
  open = null
  cur.resolve(answer)
  notify()
}

export function confirmation_open(): ConfirmRequest | null {
  return open?.req ?? null
}

/** Follows the open request (the dialog component uses it); returns the unsubscribe. */
export function watch_confirmation(l: Listener): () => void {
  listeners.add(l)
  l(open?.req ?? null)
  return () => listeners.delete(l)
}

export const cancel_label = (req: ConfirmRequest): string => (req.nie === undefined ? 'Zrušiť' : req.nie)

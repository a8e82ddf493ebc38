// Back navigation on narrow screens and Android: each open layer (drawer, reader, card,
// dialog) takes a step of the history, and going back closes the top one.

import { onBeforeUnmount, watch } from 'vue'
import { back_stack, narrow_or_android } from '../lib/back_stack'
export { STAY } from '../lib/back_stack'
import { answer_confirmation, watch_confirmation } from '../lib/confirm'
import { sheet_link } from '../lib/link_guard'

/**
 * A layer: its name, what tells whether it is open (any truthy value), and how to close it
 * (answering STAY keeps it open, its history step taken again).
 */
export type BackLayer = [name: string, open: () => unknown, close: () => unknown]

export function useBackNav(layers: BackLayer[]) {
  const back = back_stack(window, () => narrow_or_android(window))
  for (const [name, open, close] of layers) watch(open, (on) => (on ? back.open(name, close) : back.closed(name)))
  const stopConfirmWatch = watch_confirmation((req) =>
    req ? back.open('confirm', () => answer_confirmation(false)) : back.closed('confirm'),
  )
  const stopSheetWatch = sheet_link.watch((l) => (l ? back.open('link-sheet', () => sheet_link.set(null)) : back.closed('link-sheet')))
  onBeforeUnmount(() => {
    stopSheetWatch()
    stopConfirmWatch()
    back.dispose()
  })
}

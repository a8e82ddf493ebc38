// The settings window and the account dialog of the main window, and the update check that
// can open the settings at their updates tab.

import { ref, type Ref } from 'vue'
import { schedule_update_checks } from '../lib/updater'
import type { Appearance } from '../lib/types'

export interface SettingsHost {
  preview: Ref<Appearance | null>
  closeDrawer: () => void
}

export function useSettingsWindow(host: SettingsHost) {
  const accountDialog = ref(false)
  const open = ref(false)
  const start = ref<string | undefined>(undefined)
  // The update check of the main window: the found version shows a notice and the footer button.
  const updateFound = ref('')
  const updateLatest = ref(false)
  const updateNotice = ref(false)

  function openUpdates() {
    updateNotice.value = false
    host.closeDrawer()
    start.value = 'update'
    open.value = true
  }
  function close() {
    open.value = false
    host.preview.value = null
    start.value = undefined
  }
  /** Starts the periodic update checks; returns their stop. */
  function checkUpdates(): () => void {
    return schedule_update_checks(
      (v) => ((updateFound.value = v), (updateNotice.value = true)),
      () => (updateLatest.value = true),
    )
  }
  return { accountDialog, open, start, updateFound, updateLatest, updateNotice, openUpdates, close, checkUpdates }
}

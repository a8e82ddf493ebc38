// The settings window and the account dialog of the main window, and the update check that
// can open the settings at their updates tab.

import { ref, shallowRef, type Ref } from 'vue'
import { schedule_update_checks } from '../lib/updater'
import type { Account, Appearance } from '../lib/types'
import type { BackLayer } from './back_nav'

export interface SettingsHost {
  preview: Ref<Appearance | null>
  closeDrawer: () => void
}

/** What the window asks of the open settings window: closing it its own way (it asks about unsaved changes). */
export interface SettingsBox {
  close(): void
}

export function useSettingsWindow(host: SettingsHost) {
  /** The open settings window, once mounted. */
  const box = shallowRef<SettingsBox | null>(null)
  const accountDialog = ref(false)
  /** The account the dialog edits; null while it adds one. */
  const editing = shallowRef<Account | null>(null)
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
  function addAccount() {
    editing.value = null
    accountDialog.value = true
  }
  function editAccount(a: Account) {
    editing.value = a
    accountDialog.value = true
  }
  function closeAccount() {
    accountDialog.value = false
    editing.value = null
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
  // Back closes the settings as their own close button does, and the account dialog.
  const back: BackLayer[] = [
    ['settings', () => open.value, () => (box.value ? box.value.close() : close())],
    ['account', () => accountDialog.value, closeAccount],
  ]
  return { box, back, accountDialog, editing, addAccount, editAccount, closeAccount, open, start, updateFound, updateLatest, updateNotice, openUpdates, close, checkUpdates }
}

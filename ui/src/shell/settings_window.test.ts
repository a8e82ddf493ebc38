import { expect, it } from 'vitest'
import { ref } from 'vue'
import type { Account, Appearance } from '../lib/types'
import { useSettingsWindow } from './settings_window'

// Back closes the settings the way their own button does (the dialog asks about what is unsaved),
// or at once when the dialog is not mounted yet; the account dialog it closes and forgets.
it('back closes the settings through their dialog, and the account dialog', () => {
  const preview = ref<Appearance | null>({ theme: 'tmava' })
  const s = useSettingsWindow({ preview, closeDrawer: () => {} })
  const [settings, account] = s.back
  s.open.value = true
  const asked: string[] = []
  s.box.value = { close: () => asked.push('close') }
  expect(settings[1]()).toBe(true)
  settings[2]()
  expect([asked, s.open.value]).toEqual([['close'], true])
  s.box.value = null
  settings[2]()
  expect([s.open.value, preview.value]).toEqual([false, null])
  s.editAccount({ id: 'a1' } as Account)
  expect(account[1]()).toBe(true)
  account[2]()
  expect([s.accountDialog.value, s.editing.value]).toEqual([false, null])
})

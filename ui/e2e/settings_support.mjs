// What the settings window's browser tests share: opening the window (through the drawer on
// narrow screens) and a stand-in whose profile the test reads back.
import { open_session, settled } from './harness.mjs'
import { ACCOUNT } from './fixtures.mjs'

export async function openSettings(page) {
  const menu = page.getByRole('button', { name: 'Účty a priečinky' })
  if (await menu.isVisible()) await menu.click()
  await page.getByRole('button', { name: 'Nastavenia' }).first().click()
  const dialog = page.getByRole('dialog', { name: 'Nastavenia' })
  await dialog.waitFor()
  // The window pops in from a smaller scale: a handle measured before that ends is not where
  // the pointer later lands.
  await settled(dialog)
  return dialog
}

/**
 * The stand-in with one account, keeping the profile in `state.profile`; `commands(state)`
 * gives further handlers. Answers the session with `state` added.
 */
export async function profile_session(initial, commands = () => ({})) {
  const state = { profile: structuredClone(initial) }
  const s = await open_session({
    stubOnly: true,
    accounts: [ACCOUNT],
    commands: { get_profile: () => state.profile, set_profile: (a) => (state.profile = a.profile), ...commands(state) },
  })
  return { ...s, state }
}

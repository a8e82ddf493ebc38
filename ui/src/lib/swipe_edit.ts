// Editing one swipe direction in the appearance settings: switching between one action and a
// menu of buttons, and choosing the menu's rows. Every step answers a new setting; the caller
// stores it at once with swipe_setting_text.
import type { SwipeActionId, SwipeSetting } from './swipe'

const firstReal = (s: SwipeSetting): SwipeActionId => s.akcie.find((id) => id !== 'nic') ?? 'kos'

/** Repeated actions keep only their first position. */
function unique(ids: SwipeActionId[]): SwipeActionId[] {
  return ids.filter((id, i) => ids.indexOf(id) === i)
}

export function toOneAction(s: SwipeSetting): SwipeSetting {
  return { rezim: 'akcia', akcie: [s.akcie[0] ?? 'kos'], plne: 'prva' }
}

export function toMenu(s: SwipeSetting): SwipeSetting {
  const akcie = s.akcie.length >= 2 ? [...s.akcie] : [firstReal(s), 'hviezdicka' as SwipeActionId]
  return { rezim: 'ponuka', akcie: unique(akcie.filter((id) => id !== 'nic')).slice(0, 3), plne: s.plne }
}

export function chooseOne(s: SwipeSetting, id: SwipeActionId): SwipeSetting {
  return { ...s, rezim: 'akcia', akcie: [id] }
}

/** Sets menu row k (0-based) to an action, or removes it for null ("— bez tretieho —"). */
export function setMenuRow(s: SwipeSetting, k: number, id: SwipeActionId | null): SwipeSetting {
  const rows: (SwipeActionId | undefined)[] = [...s.akcie]
  if (id === null) rows.splice(k, 1)
  else rows[k] = id
  const akcie = unique(rows.filter((x): x is SwipeActionId => x !== undefined && x !== 'nic')).slice(0, 3)
  return { ...s, akcie }
}

export function setFullSwipe(s: SwipeSetting, runsFirst: boolean): SwipeSetting {
  return { ...s, plne: runsFirst ? 'prva' : 'nic' }
}

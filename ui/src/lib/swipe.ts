// The vocabulary of swipe actions and the text form in which a swipe setting is stored.

export type SwipeActionId =
  | 'prepnut_citanie'
  | 'neprecitane'
  | 'precitane'
  | 'archiv'
  | 'kos'
  | 'hviezdicka'
  | 'presunut'
  | 'odlozit'
  | 'nic'

export interface SwipeAction {
  id: SwipeActionId
  nazov: string
  kratko: string
  icon: string
  farba: string
}

export interface SwipeSetting {
  rezim: 'akcia' | 'ponuka'
  akcie: SwipeActionId[]
  plne: 'prva' | 'nic'
}

export const swipe_actions: SwipeAction[] = [
  { id: 'prepnut_citanie', nazov: 'Prečítané / neprečítané', kratko: 'Prečítané', icon: 'unread', farba: '#0040DD' },
  { id: 'neprecitane', nazov: 'Označiť ako neprečítané', kratko: 'Neprečítané', icon: 'unread', farba: '#0040DD' },
  { id: 'precitane', nazov: 'Označiť ako prečítané', kratko: 'Prečítané', icon: 'check', farba: '#0040DD' },
  { id: 'archiv', nazov: 'Archivovať', kratko: 'Archív', icon: 'archive', farba: '#8944AB' },
  { id: 'kos', nazov: 'Do koša', kratko: 'Kôš', icon: 'trash', farba: '#D70015' },
  { id: 'hviezdicka', nazov: 'Hviezdička', kratko: 'Hviezdička', icon: 'star', farba: '#B25000' },
  { id: 'presunut', nazov: 'Presunúť do priečinka', kratko: 'Presunúť', icon: 'folder', farba: '#3634A3' },
  { id: 'odlozit', nazov: 'Odložiť', kratko: 'Odložiť', icon: 'clock', farba: '#007D8F' },
  { id: 'nic', nazov: 'Nič (vypnuté)', kratko: '', icon: 'none', farba: 'transparent' },
]

export const SWIPE_RIGHT_DEFAULT: SwipeSetting = { rezim: 'akcia', akcie: ['prepnut_citanie'], plne: 'prva' }
export const SWIPE_LEFT_DEFAULT: SwipeSetting = { rezim: 'ponuka', akcie: ['kos', 'hviezdicka'], plne: 'prva' }

const known = (id: string): id is SwipeActionId => swipe_actions.some((a) => a.id === id)
const copy = (s: SwipeSetting): SwipeSetting => ({ ...s, akcie: [...s.akcie] })

export function parse_swipe_setting(text: string, fallback: SwipeSetting): SwipeSetting {
  if (!text) return copy(fallback)
  if (text.startsWith('ponuka:')) {
    const rest = text.slice('ponuka:'.length)
    // The full-swipe code is the second "|" piece; anything after a further bar is not part of it.
    const [list, full = ''] = rest.split('|')
    const akcie = list
      .split(',')
      .filter(known)
      .filter((id) => id !== 'nic')
      .slice(0, 3)
    if (akcie.length === 0) return copy(fallback)
    return { rezim: 'ponuka', akcie, plne: full === 'nic' ? 'nic' : 'prva' }
  }
  if (known(text)) return { rezim: 'akcia', akcie: [text], plne: 'prva' }
  return copy(fallback)
}

export function swipe_setting_text(s: SwipeSetting): string {
  const real = s.akcie.filter((id) => id !== 'nic')
  if (s.rezim === 'ponuka' && real.length > 0) return `ponuka:${real.slice(0, 3).join(',')}|${s.plne}`
  return s.akcie[0] ?? 'nic'
}

// The main window's key table: which key does what, and the one guard that keeps every key
// inert while a dialog, a sheet or a menu is open (only Escape, which closes menus, and h,
// which toggles the snooze menu, pass a menu). The toggles read the selection the way the
// toolbar does.

export type KeyAction =
  | 'refresh' | 'select_all' | 'next' | 'prev' | 'toggle_pick' | 'archive' | 'trash'
  | 'toggle_read' | 'toggle_star' | 'reply' | 'reply_all' | 'forward' | 'summary'
  | 'spam' | 'snooze' | 'compose' | 'escape' | 'search' | 'undo' | 'help'

export interface KeyPress {
  key: string
  ctrlKey: boolean
  metaKey: boolean
  altKey: boolean
}

export interface KeyContext {
  /** Focus is in an input, text area, select or editable element. */
  typing: boolean
  /** A composer, dialog, confirmation or sheet is open. */
  dialog: boolean
  /** A menu (the ⋯ menu, the reader's spam or snooze menu) is open. */
  menu: boolean
}

/**
 * Every key of the window with what it does, in the order the key list (`?`) shows them; the
 * list and the dispatch both read this one table. `mod` marks Ctrl (Command on a Mac).
 */
export const KEY_TABLE: readonly { keys: readonly string[]; mod?: true; action: KeyAction; what: string }[] = [
  { keys: ['j', 'ArrowDown'], action: 'next', what: 'Ďalšia správa' },
  { keys: ['k', 'ArrowUp'], action: 'prev', what: 'Predchádzajúca správa' },
  { keys: ['x'], action: 'toggle_pick', what: 'Vybrať otvorenú správu' },
  { keys: ['e'], action: 'archive', what: 'Archivovať' },
  { keys: ['#', 'Delete', 'Backspace'], action: 'trash', what: 'Do koša' },
  { keys: ['u'], action: 'toggle_read', what: 'Prečítané / neprečítané' },
  { keys: ['s'], action: 'toggle_star', what: 'Hviezdička' },
  { keys: ['r'], action: 'reply', what: 'Odpovedať' },
  { keys: ['a'], action: 'reply_all', what: 'Odpovedať všetkým' },
  { keys: ['f'], action: 'forward', what: 'Preposlať' },
  { keys: ['z'], action: 'summary', what: 'Zhrnúť správu (AI)' },
  { keys: ['!'], action: 'spam', what: 'Do spamu / nie je spam' },
  { keys: ['h'], action: 'snooze', what: 'Odložiť' },
  { keys: ['c'], action: 'compose', what: 'Nová správa' },
  { keys: ['/'], action: 'search', what: 'Hľadať v zozname' },
  { keys: ['Escape'], action: 'escape', what: 'Zrušiť výber, zavrieť ponuku' },
  { keys: ['?'], action: 'help', what: 'Zoznam klávesov' },
  { keys: ['r'], mod: true, action: 'refresh', what: 'Obnoviť' },
  { keys: ['a'], mod: true, action: 'select_all', what: 'Vybrať všetko / nič' },
  { keys: ['z'], mod: true, action: 'undo', what: 'Späť (kým svieti ponuka Späť)' },
]

const PLAIN = new Map<string, KeyAction>(KEY_TABLE.filter((k) => !k.mod).flatMap((k) => k.keys.map((key) => [key, k.action] as const)))
const WITH_MOD = new Map<string, KeyAction>(KEY_TABLE.filter((k) => k.mod).flatMap((k) => k.keys.map((key) => [key, k.action] as const)))

const THROUGH_MENU = new Set<KeyAction>(['escape', 'snooze'])

export function key_action(e: KeyPress, ctx: KeyContext): KeyAction | null {
  if (ctx.typing || ctx.dialog) return null
  const mod = e.ctrlKey || e.metaKey
  let action: KeyAction | null = null
  if (mod && !e.altKey) action = WITH_MOD.get(e.key.toLowerCase()) ?? null
  else if (e.key === 'Escape') action = 'escape'
  else if (!mod && !e.altKey) action = PLAIN.get(e.key) ?? null
  if (action && ctx.menu && !THROUGH_MENU.has(action)) return null
  return action
}

/** Whether the focused element takes typing (keys then belong to it). */
export function is_typing_target(t: EventTarget | null): boolean {
  const el = t as HTMLElement | null
  return !!el && (el.isContentEditable || ['INPUT', 'TEXTAREA', 'SELECT'].includes(el.tagName))
}

/** Whether a modal dialog or sheet is on screen (every one marks itself aria-modal). */
export const modal_open = (doc: Document): boolean => doc.querySelector('[aria-modal="true"]') !== null

export type ReadAction = 'seen' | 'unseen'
export type StarAction = 'flag' | 'unflag'

/** u: a selection becomes unread; without one the open row toggles. */
export function read_toggle(selected: number, open: { seen: boolean } | null): ReadAction | null {
  if (selected > 0) return 'unseen'
  return open ? (open.seen ? 'unseen' : 'seen') : null
}

/** s: unflag only when the open row alone is concerned and flagged, else flag. */
export function star_toggle(selected: number, open: { flagged: boolean } | null): StarAction | null {
  if (selected > 0) return 'flag'
  return open ? (open.flagged ? 'unflag' : 'flag') : null
}

/** !: with an open message, out of Junk to the inbox, else to Junk. */
export function spam_move(open_folder_role: string | null | undefined, has_open: boolean): 'inbox' | 'junk' | null {
  if (!has_open) return null
  return open_folder_role === 'Junk' ? 'inbox' : 'junk'
}

/**
 * A shortcut as the machine's keyboard names it: "⌘B" on a Mac, "Ctrl+B" elsewhere (the keys
 * themselves answer to both).
 */
export function shortcut(key: string, platform: string = typeof navigator === 'undefined' ? '' : navigator.platform): string {
  return /mac|iphone|ipad/i.test(platform) ? '⌘' + key : 'Ctrl+' + key
}

/** A key of the table as a person reads it: "Ctrl+Z", "↓", "Delete". */
export function key_name(key: string, mod = false, platform?: string): string {
  const shown = ({ ArrowDown: '↓', ArrowUp: '↑', Escape: 'Esc' } as Record<string, string>)[key] ?? key
  return mod ? shortcut(shown.toUpperCase(), platform) : shown
}

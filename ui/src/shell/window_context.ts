// What the main window offers the parts deep inside it, by provide/inject instead of props and
// events handed through every layer between: the accounts as last loaded, which of them lack a
// password, the toast, the places of failures that have their own, opening the composer and the
// account dialog, and loading the accounts again after something changed them under the window.

import { inject, provide, type InjectionKey, type Ref } from 'vue'
import type { ComposePreset } from '../lib/compose'
import type { FailurePlaces } from '../lib/failure_places'
import type { Account } from '../lib/types'

export interface WindowContext {
  accounts: Readonly<Ref<Account[]>>
  /** The ids of the accounts whose password the vault does not hold. */
  missing: Readonly<Ref<string[]>>
  toast: (text: string, kind?: 'error') => void
  /** A new message from the account with `accountId` (empty: the window picks one). */
  compose: (accountId: string, preset: ComposePreset) => void
  editAccount: (a: Account) => void
  addAccount: () => void
  /** An account was deleted or brought in by a sync: the window loads the accounts again. */
  accountsChanged: () => void
  /** The window's own places for failures that have one (a full disk, a damaged document). */
  failures: FailurePlaces
}

export const WINDOW_CONTEXT: InjectionKey<WindowContext> = Symbol('okno')

export function provideWindow(ctx: WindowContext): void {
  provide(WINDOW_CONTEXT, ctx)
}

/** The window's context; a part mounted outside the window has none, which is a bug. */
export function useWindow(): WindowContext {
  const ctx = inject(WINDOW_CONTEXT, null)
  if (!ctx) throw new Error('useWindow: no window context provided')
  return ctx
}

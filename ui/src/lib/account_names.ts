// How the window names an account in the places where only one line fits (list chips, the
// list's subtitle, the reader's pill): its name, and its address beside the name when another
// account has the same name.
import type { Account } from './types'

const key = (s: string) => s.trim().toLocaleLowerCase('sk')

/** Account id → the name to show. */
export function account_names(accounts: Pick<Account, 'id' | 'name' | 'email'>[]): Map<string, string> {
  const base = (a: Pick<Account, 'name' | 'email'>) => a.name || a.email
  const uses = new Map<string, number>()
  for (const a of accounts) uses.set(key(base(a)), (uses.get(key(base(a))) ?? 0) + 1)
  return new Map(
    accounts.map((a) => {
      const shared = (uses.get(key(base(a))) ?? 0) > 1 && a.name && a.name !== a.email
      return [a.id, shared ? `${a.name} · ${a.email}` : base(a)]
    }),
  )
}

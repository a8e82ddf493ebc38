// Which account a composer sends from, in one order for every way a composer opens: the one
// picked in the composer; for a new message the profile's default account (by e-mail, without
// regard to case); the open message's account; the account of a one-account view; the first.

export interface SendingFacts {
  accounts: { id: string; email: string }[]
  picked?: string | null
  newMessage: boolean
  defaultEmail?: string | null
  openAccount?: string | null
  viewAccount?: string | null
}

export function sending_account(f: SendingFacts): string {
  const known = (id: string | null | undefined) => (id && f.accounts.some((a) => a.id === id) ? id : null)
  const byDefault = () => {
    const d = (f.defaultEmail ?? '').trim().toLowerCase()
    return d ? f.accounts.find((a) => a.email.toLowerCase() === d)?.id ?? null : null
  }
  return (
    known(f.picked) ??
    (f.newMessage ? byDefault() : null) ??
    known(f.openAccount) ??
    known(f.viewAccount) ??
    f.accounts[0]?.id ??
    ''
  )
}

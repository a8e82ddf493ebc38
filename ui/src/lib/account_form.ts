// The account dialog's form: its starting values, what a server guess changes, what is sent,
// and when the buttons may be pressed.

import type { Account } from './types'

/** What the dialog sends: the account's own fields without its id and stamp, plus the password. */
export interface AccountInput extends Omit<Account, 'id' | 'created_at'> {
  password: string
}

export const ACCOUNT_COLORS = ['#C4362C', '#1F3A6B', '#0E7C6B', '#B4741A', '#7C3AED', '#DB2777']
/** The colours as a person names them, for the swatches' names. */
export const COLOR_NAMES: Record<string, string> = {
  '#C4362C': 'červená', '#1F3A6B': 'tmavomodrá', '#0E7C6B': 'tyrkysová', '#B4741A': 'okrová', '#7C3AED': 'fialová', '#DB2777': 'ružová',
}

export function initial_form(account?: Account | null): AccountInput {
  if (!account) {
    return {
      name: '', email: '', imap_host: '', imap_port: 993, imap_security: 'tls',
      smtp_host: '', smtp_port: 465, smtp_security: 'tls', username: '', password: '', color: '#C4362C', authserv_id: '',
    }
  }
  return {
    name: account.name, email: account.email,
    imap_host: account.imap_host, imap_port: account.imap_port, imap_security: account.imap_security,
    smtp_host: account.smtp_host, smtp_port: account.smtp_port, smtp_security: account.smtp_security,
    username: account.username, password: '', color: account.color, auth: account.auth || 'heslo',
    authserv_id: account.authserv_id ?? '',
  }
}

export type ServerGuess = Pick<Account, 'imap_host' | 'imap_port' | 'imap_security' | 'smtp_host' | 'smtp_port' | 'smtp_security'>

/**
 * The form after the address changed: the user name follows the address as it is typed, letter
 * by letter, for as long as the user has not written a name of their own (one that differs from
 * the address before this change).
 */
export function with_address(form: AccountInput, email: string): AccountInput {
  const next = { ...form, email }
  const following = !form.username || form.username === form.email
  if (following) next.username = email.includes('@') ? email : ''
  return next
}

export function with_guess(form: AccountInput, g: ServerGuess): AccountInput {
  return {
    ...form,
    imap_host: g.imap_host, imap_port: g.imap_port, imap_security: g.imap_security,
    smtp_host: g.smtp_host, smtp_port: g.smtp_port, smtp_security: g.smtp_security,
  }
}

export const for_test = (f: AccountInput): AccountInput => ({ ...f, username: f.username || f.email })
export const for_save = (f: AccountInput): AccountInput => ({ ...f, username: f.username || f.email, name: f.name || f.email })

const is_google = (f: AccountInput) => f.auth === 'google'

export const can_test = (f: AccountInput, busy: boolean): boolean =>
  !busy && !!f.email && (!!f.password || is_google(f))

export const can_save = (f: AccountInput, busy: boolean, editing: boolean): boolean =>
  !busy && !!f.email && (editing || !!f.password || is_google(f))

/** Microsoft's consumer mail no longer takes a password over IMAP and SMTP. */
export const is_microsoft_consumer = (email: string): boolean => /@(?:outlook|hotmail|live|msn)\.[^\s@]+$/i.test(email.trim())

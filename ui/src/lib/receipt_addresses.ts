// Where a read receipt would go: the Disposition-Notification-To header read as the address
// list it is, each address compared with the sender's parsed one.

import { address_of, is_valid_address, split_entries } from './address'

export interface ReceiptTargets {
  /** The addresses asked for, lower case, each once; the receipt goes to these only. */
  addresses: string[]
  /** Any of them (or, with none, the header itself) is not the sender. */
  other: boolean
}

export function receipt_targets(header: string, sender: string): ReceiptTargets {
  const own = sender.trim().toLowerCase()
  const addresses: string[] = []
  for (const entry of split_entries(header)) {
    const a = address_of(entry).toLowerCase()
    if (is_valid_address(a) && !addresses.includes(a)) addresses.push(a)
  }
  return { addresses, other: addresses.length === 0 || addresses.some((a) => a !== own) }
}

// How a sender's display name shows in a list: without the controls that reorder text (an
// override can make reversed letters read as an address), and with the real address beside
// a name that reads as another one.

const REORDERING = /[\u202a-\u202e\u2066-\u2069]/g

export function shown_sender(name: string | null | undefined, address: string): string {
  const n = (name ?? '').replace(REORDERING, '').trim()
  if (!n) return address
  if (n.includes('@') && n.toLowerCase() !== address.trim().toLowerCase()) return `${n} <${address}>`
  return n
}

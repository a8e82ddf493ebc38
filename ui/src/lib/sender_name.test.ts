import { expect, it } from 'vitest'
import { shown_sender } from './sender_name'

// A name shows as written minus the controls that reorder text, and a name that reads as
// another address shows the real one beside it.
it.each([
  ['Jana Nováková', 'jana@firma.sk', 'Jana Nováková'],
  ['', 'jana@firma.sk', 'jana@firma.sk'],
  ['\u202Emoc.lapyap@ecivres', 'x@scam.sk', 'moc.lapyap@ecivres <x@scam.sk>'],
  ['service@paypal.com', 'x@scam.sk', 'service@paypal.com <x@scam.sk>'],
  ['Service@Firma.sk', 'service@firma.sk', 'Service@Firma.sk'],
  ['Ján \u2067Novák\u2069', 'jan@firma.sk', 'Ján Novák'],
  ['\u202E\u2069', 'jan@firma.sk', 'jan@firma.sk'],
])('%j from %s shows %j', (name, address, want) => expect(shown_sender(name, address)).toBe(want))

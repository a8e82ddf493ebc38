import { expect, it } from 'vitest'
import { danger_class } from './attachment_open'

it.each([
  ['faktura\u202Efdp.exe', 'spustitelny'],
  ['stranka.HTML. ', 'web'],
  ['rozpocet.xlsm', 'makra'],
  ['instalacia.AppImage', 'spustitelny'],
  ['.bashrc', null],
  ['zmluva.pdf', null],
  ['bez-pripony', null],
  ['obrazok.svg\u200F', 'web'],
])('%s → %s', (name, cls) => expect(danger_class(name)).toBe(cls))

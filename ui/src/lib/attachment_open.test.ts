import { expect, it } from 'vitest'
import { danger_class, danger_question, saved_file_danger } from './attachment_open'

it.each([
  ['faktura\u202Efdp.exe', 'spustitelny'],
  ['stranka.HTML. ', 'web'],
  ['rozpocet.xlsm', 'makra'],
  ['instalacia.AppImage', 'spustitelny'],
  ['.bashrc', null],
  ['zmluva.pdf', null],
  ['bez-pripony', null],
  ['obrazok.svg\u200F', 'web'],
  // Invisible characters (default-ignorable or format) are no part of the name the desktop reads.
  ['spustac.desktop\u200B', 'spustitelny'],
  ['skript.sh\u2060', 'spustitelny'],
  ['program.exe\u00AD', 'spustitelny'],
  ['program.ex\u034Fe', 'spustitelny'],
  ['a.exe\u{E0041}', 'spustitelny'],
  ['zmluva.pdf\uFEFF', null],
  // Calendar and contact files go straight into another program's data.
  ['pozvanka.ics', 'import'],
  ['vizitka.VCF', 'import'],
  ['kontakt.vcard', 'import'],
  // Blank characters hide the extension as well as invisible ones.
  ['faktura.htm\u2800', 'web'],
  ['faktura.htm\u3000', 'web'],
])('%s → %s', (name, cls) => expect(danger_class(name)).toBe(cls))

// The danger is judged on the file as saved, which is what the desktop opens.
it.each([
  ['/home/jana/Stiahnuté/' + 'a'.repeat(112) + '.desktop', 'spustitelny'],
  ['/home/jana/Stiahnuté/' + 'a'.repeat(112) + '.de\u2026.pdf', null],
  ['/home/jana/Stiahnuté/stranka (2).html', 'web'],
  ['/home/jana/Stiahnuté.exe/zmluva.pdf', null],
])('saved %s → %s', (path, cls) => expect(saved_file_danger(path)).toBe(cls))

// The bytes decide too: a program under a harmless name, or with none, still asks.
it.each([
  ['/home/jana/Stiahnuté/faktura', { program: true, typ: 'application/x-desktop' }, true],
  ['/home/jana/Stiahnuté/faktura.pdf', { program: true, typ: 'application/x-executable' }, true],
  ['/home/jana/Stiahnuté/faktura.pdf', { program: false, typ: '' }, false],
  ['/home/jana/Stiahnuté/faktura.pdf', null, false],
  ['/home/jana/Stiahnuté/spustac.desktop', { program: false, typ: '' }, true],
  // What the desktop takes the saved file for (its name and bytes, as GIO guesses): a page it
  // opens in the browser, a launcher, a contact card or a message asks, whatever the extension.
  ['/home/jana/Stiahnuté/stranka.xht', { program: false, druh: 'web', typ: 'application/xhtml+xml' }, true],
  ['/home/jana/Stiahnuté/pozvanka.kdelnk', { program: true, druh: 'spustitelny', typ: 'application/x-desktop' }, true],
  ['/home/jana/Stiahnuté/kontakt.vct', { program: false, druh: 'import', typ: 'text/vcard' }, true],
  ['/home/jana/Stiahnuté/preposlana.eml', { program: false, druh: 'import', typ: 'message/rfc822' }, true],
  ['/home/jana/Stiahnuté/faktura.pdf', { program: false, druh: '', typ: 'application/pdf' }, false],
])('%s with content %j asks: %s', (path, content, asks) => {
  const q = danger_question(path, content)
  expect(q !== null).toBe(asks)
  if (content?.program && !saved_file_danger(path)) expect(q?.text).toContain(`podľa obsahu program (${content.typ})`)
})

it('names what the content is when the name does not show it', () => {
  const q = danger_question('/home/jana/Stiahnuté/stranka.xht', { program: false, druh: 'web', typ: 'application/xhtml+xml' })
  expect(q?.text).toContain('„stranka.xht“ je podľa obsahu webová stránka (application/xhtml+xml), hoci názov to neukazuje: Otvorí sa v prehliadači')
})

it('asks before a calendar or contact file goes to another program', () => {
  expect(danger_question('/home/jana/Stiahnuté/pozvanka.ics')?.text).toContain('„pozvanka.ics“ je pozvánka do kalendára alebo vizitka.')
})

it('asks before opening a saved program whatever name the message showed', () => {
  const q = danger_question('/home/jana/Stiahnuté/faktura.desktop')
  expect(q?.text).toContain('„faktura.desktop“ je program alebo skript.')
  expect(q?.riadky).toEqual([{ popis: 'Uložené', hodnota: '/home/jana/Stiahnuté/faktura.desktop' }])
  expect(danger_question('/home/jana/Stiahnuté/' + 'a'.repeat(112) + '.de\u2026.pdf')).toBeNull()
})

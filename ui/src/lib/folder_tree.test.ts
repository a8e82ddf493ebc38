import { expect, it } from 'vitest'
import { folder_tree } from './folder_tree'
import type { FolderInfo } from './types'

const f = (display: string, delimiter = '/', role = ''): FolderInfo =>
  ({ name: display, display, delimiter, role, unread: 0, total: 0 }) as FolderInfo
const shown = (folders: FolderInfo[]) => folder_tree(folders).map((r) => `${'  '.repeat(r.depth)}${r.label}`)

it.each([
  [
    'nested folders under their parents, roles first',
    [f('INBOX', '/', 'INBOX'), f('Sent', '/', 'Sent'), f('Faktúry'), f('Faktúry/2024'), f('Projekty'), f('Projekty 2'), f('Projekty/2024'), f('Projekty/2024/Q1')],
    ['Doručené', 'Odoslané', 'Faktúry', '  Faktúry/2024', 'Projekty', '  Projekty/2024', '    Q1', 'Projekty 2'],
  ],
  [
    'a parent that is not listed stays in the name',
    [f('Klienti/Alfa'), f('Klienti/Beta')],
    ['Klienti/Alfa', 'Klienti/Beta'],
  ],
  [
    'below INBOX with "." as on Cyrus',
    [f('INBOX', '.', 'INBOX'), f('INBOX.Sent', '.', 'Sent'), f('INBOX.Projekty', '.'), f('INBOX.Projekty.2024', '.'), f('Spam', '.')],
    ['Doručené', 'Odoslané', 'Projekty', '  2024', 'Spam'],
  ],
  [
    'a flat name once is just its name',
    [f('Projekty'), f('Projekty/Rok'), f('Osobne')],
    ['Projekty', '  Rok', 'Osobne'],
  ],
])('%s', (_what, folders, want) => expect(shown(folders)).toEqual(want))

// The tooltip names the folder as the pane does, never by the server's English name.
it('titles: the role name, else the path below INBOX', () => {
  const rows = folder_tree([f('INBOX', '.', 'INBOX'), f('INBOX.Drafts', '.', 'Drafts'), f('INBOX.Projekty', '.'), f('INBOX.Projekty.2024', '.')])
  expect(rows.map((r) => r.title)).toEqual(['Doručené', 'Koncepty', 'Projekty', 'Projekty/2024'])
})

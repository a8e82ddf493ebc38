import { describe, expect, it } from 'vitest'
import { row_plan } from './swipe_run'
import type { SwipeButton } from './swipe_gesture'
import type { FolderInfo, ListRow } from './types'

const row = (over: Partial<ListRow> = {}): ListRow =>
  ({ account_id: 'a', folder: 'INBOX', uid: 1, seen: true, flagged: false, subject: 's', from_name: '', from_email: 'x@y', date: '', snippet: '', ...over }) as ListRow
const folders: Record<string, FolderInfo[]> = {
  a: [{ name: 'INBOX', role: 'Inbox' }, { name: 'Kôš', role: 'Trash' }, { name: 'Junk', role: 'Junk' }] as FolderInfo[],
}

describe('row_plan', () => {
  const cases: [SwipeButton, Partial<ListRow>, unknown][] = [
    ['archiv', {}, { kind: 'bulk', act: 'archive', undo: 'Archivované' }],
    ['kos', {}, { kind: 'bulk', act: 'trash', undo: 'Presunuté do koša' }],
    ['kos', { folder: 'Kôš' }, { kind: 'bulk', act: 'delete', undo: 'Zmazané navždy' }],
    ['kos', { folder: 'Junk' }, { kind: 'bulk', act: 'delete', undo: 'Zmazané navždy' }],
    ['prepnut_citanie', { seen: false }, { kind: 'bulk', act: 'seen', undo: null }],
    ['prepnut_citanie', {}, { kind: 'bulk', act: 'unseen', undo: null }],
    ['hviezdicka', { flagged: true }, { kind: 'bulk', act: 'unflag', undo: null }],
    ['hviezdicka', {}, { kind: 'bulk', act: 'flag', undo: null }],
    ['viac', {}, { kind: 'sheet', mode: 'akcie' }],
    ['presunut', {}, { kind: 'sheet', mode: 'presun' }],
    ['odlozit', {}, { kind: 'sheet', mode: 'odlozit' }],
    ['nic', {}, { kind: 'none' }],
  ]
  it.each(cases)('%s on %j', (action, over, want) => expect(row_plan(action, row(over), folders)).toEqual(want))
})

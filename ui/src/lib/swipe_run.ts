// What a swipe button, a full swipe or an action-sheet entry does to one list row.

import { effective_action, row_unseen, type BulkAction } from './mail_list'
import type { SwipeButton } from './swipe_gesture'
import type { FolderInfo, ListRow } from './types'

export type RowPlan =
  | { kind: 'bulk'; act: BulkAction; undo: string | null }
  | { kind: 'sheet'; mode: 'akcie' | 'presun' | 'odlozit' }
  | { kind: 'none' }

export function row_plan(action: SwipeButton, row: ListRow, folders: Record<string, FolderInfo[]>): RowPlan {
  switch (action) {
    case 'viac': return { kind: 'sheet', mode: 'akcie' }
    case 'presunut': return { kind: 'sheet', mode: 'presun' }
    case 'odlozit': return { kind: 'sheet', mode: 'odlozit' }
    case 'prepnut_citanie': return { kind: 'bulk', act: row_unseen(row) ? 'seen' : 'unseen', undo: null }
    case 'precitane': return { kind: 'bulk', act: 'seen', undo: null }
    case 'neprecitane': return { kind: 'bulk', act: 'unseen', undo: null }
    case 'hviezdicka': return { kind: 'bulk', act: row.flagged ? 'unflag' : 'flag', undo: null }
    case 'archiv': return { kind: 'bulk', act: 'archive', undo: 'Archivované' }
    case 'kos': {
      const act = effective_action('trash', [row], folders)
      return { kind: 'bulk', act, undo: act === 'delete' ? 'Zmazané navždy' : 'Presunuté do koša' }
    }
    case 'nic': return { kind: 'none' }
  }
}

// The folder hierarchy as the pane and the move list show it: every folder under the
// nearest listed folder above it, indented by its depth, named by its own levels, and by
// its whole path where that name alone would be ambiguous. Folders with a role keep their
// place at the top, under their own names; the INBOX level that some servers put above
// every folder ("INBOX.Projekty") is not shown.
import { folder_label } from './mail_list'
import type { FolderInfo } from './types'

export interface FolderRow {
  folder: FolderInfo
  depth: number // 0 at the top
  label: string // what the row shows
  path: string // every level below INBOX, joined by "/"
  title: string // the tooltip: the role's name, else the path
}

const levels = (f: FolderInfo): string[] => {
  const text = f.display || f.name
  const parts = f.delimiter ? text.split(f.delimiter) : [text]
  return parts.length > 1 && parts[0].toUpperCase() === 'INBOX' ? parts.slice(1) : parts
}

/** The folders in tree order, each with its depth and label. */
export function folder_tree(folders: FolderInfo[]): FolderRow[] {
  const plain = folders.filter((f) => !f.role)
  const byPath = new Map<string, FolderInfo>()
  for (const f of plain) byPath.set(levels(f).join('\u0000'), f)
  // The nearest listed folder above each one, and how many levels lie between them.
  const parent = new Map<FolderInfo, FolderInfo | null>()
  const own = new Map<FolderInfo, string[]>()
  for (const f of plain) {
    const path = levels(f)
    let found: FolderInfo | null = null
    let cut = 0
    for (let n = path.length - 1; n > 0 && !found; n--) {
      const p = byPath.get(path.slice(0, n).join('\u0000'))
      if (p) (found = p), (cut = n)
    }
    parent.set(f, found)
    own.set(f, path.slice(cut))
  }
  const children = new Map<FolderInfo | null, FolderInfo[]>()
  for (const f of plain) {
    const p = parent.get(f) ?? null
    children.set(p, [...(children.get(p) ?? []), f])
  }
  const rows: FolderRow[] = []
  for (const f of folders) {
    if (f.role) rows.push({ folder: f, depth: 0, label: folder_label(f), path: levels(f).join('/'), title: folder_label(f) })
  }
  const walk = (p: FolderInfo | null, depth: number) => {
    for (const f of children.get(p) ?? []) {
      rows.push({ folder: f, depth, label: own.get(f)!.join('/'), path: levels(f).join('/'), title: levels(f).join('/') })
      walk(f, depth + 1)
    }
  }
  walk(null, 0)
  // A name shown twice names neither: those rows show their whole path.
  const count = new Map<string, number>()
  for (const r of rows) count.set(r.label.toLowerCase(), (count.get(r.label.toLowerCase()) ?? 0) + 1)
  for (const r of rows) if (!r.folder.role && (count.get(r.label.toLowerCase()) ?? 0) > 1) r.label = r.path
  return rows
}

/** The name the pane shows a folder by, for each account's folders; none for a folder not listed. */
export function folder_namer(folders: Record<string, FolderInfo[] | undefined>): (accountId: string, folder: string) => string | undefined {
  const byAccount = new Map<string, Map<string, string>>()
  return (accountId, folder) => {
    let names = byAccount.get(accountId)
    if (!names) byAccount.set(accountId, (names = new Map(folder_tree(folders[accountId] ?? []).map((r) => [r.folder.name, r.label]))))
    return names.get(folder)
  }
}

// The list as shown: the search box, the time filter and the sort order over the rows the list
// holds, and what the list says around them (why it is empty, whether older mail can be asked
// for, the open folder and whether it is a bin).

import { computed, ref, toRef, watch, type Ref, type ShallowRef } from 'vue'
import { STAR, older_exist, type SortKey, type TimeFilter, type View } from '../lib/mail_list'
import { ShownRows } from '../lib/shown_grow'
import { SORT_PREF, read_pref, write_pref } from '../lib/prefs'
import { set_size } from '../lib/list_window'
import type { Account, FolderInfo, ListRow, MessageSummary, Profile } from '../lib/types'

/** The list's text when the search box hides every row: what was searched, and where. */
export function no_hits_text(q: string): string {
  return `Nič sa nenašlo pre „${q}“. Pole hľadá v odosielateľoch a predmetoch stiahnutých správ, nie v ich texte; celý archív aj s textom správ prehľadá Hľadať v archíve.`
}

export interface ShownInputs {
  rows: ShallowRef<MessageSummary[]>
  view: ShallowRef<View | null>
  accounts: ShallowRef<Account[]>
  profile: ShallowRef<Profile | null>
  folders: Record<string, FolderInfo[]>
  syncing: Ref<boolean>
  loadError: Ref<string>
  pageSize: Ref<number>
  /** Where the sort order survives a restart (the window's local storage, or none). */
  storage: Storage | null
  /** The open folder's list as a band of its rows (mailbox_band.ts). */
  band?: ShownBand
}

export interface ShownBand {
  engaged: { readonly value: boolean }
  on: { readonly value: boolean }
  below: { readonly value: number }
  /** How many rows the folder's list has, held or not. */
  size: () => number
  /** How many of the folder's messages they stand for. */
  messages: () => number
}

export function useShownList(inp: ShownInputs) {
  const { rows, view, accounts, folders, syncing, loadError } = inp
  const search = ref('')
  const sortBy = ref<SortKey>(read_pref(inp.storage, SORT_PREF))
  const timeFilter = ref<TimeFilter>('all')
  const timeFrom = ref('')
  const timeTo = ref('')

  watch(sortBy, (v) => write_pref(inp.storage, SORT_PREF, v))

  // A page added below the list is filtered and threaded alone, wherever the list ends, and a
  // page the rows gained in place grows the shown list in place: what reads the list reads it
  // through a new wrapper each time it changes, so the same array grown is still told to them.
  const kept = new ShownRows()
  const state = computed<{ rows: ListRow[]; version: number }>((was) => {
    const list = kept.shown({
      rows: rows.value,
      view: view.value,
      search: search.value,
      accounts: accounts.value,
      profile: inp.profile.value,
      time: timeFilter.value,
      from: timeFrom.value,
      to: timeTo.value,
      sort: sortBy.value,
    })
    return was && was.rows === list && was.version === kept.version ? was : { rows: list, version: kept.version }
  })
  const shown = toRef(() => state.value.rows)
  /** Moves on when the shown list grew in place, for a reader that is handed the array itself. */
  const shownVersion = toRef(() => state.value.version)
  const viewKey = computed(() => (view.value ? `${view.value.account}|${view.value.folder}` : ''))
  const currentFolder = computed(() => {
    const v = view.value
    return v ? (folders[v.account] ?? []).find((f) => f.name === v.folder) : undefined
  })
  const inBin = computed(() => currentFolder.value?.role === 'Trash' || currentFolder.value?.role === 'Junk')
  // A band knows the rows below it from the cache's count; past them, the server's count tells.
  const b = inp.band
  const showMore = computed(() =>
    !search.value && (b?.engaged.value ? b.below.value > 0 || older_exist(view.value, b.messages(), Infinity, folders) : older_exist(view.value, rows.value.length, inp.pageSize.value, folders)),
  )
  /** How many rows the whole list has, as the list tells a screen reader (set_size). */
  const listSize = computed(() => (b?.on.value ? b.size() : set_size(shown.value.length, showMore.value, currentFolder.value?.total)))
  const emptyText = computed(() => {
    if (accounts.value.length === 0) return ''
    if (!view.value) return 'Vyber priečinok.'
    const q = search.value.trim()
    // Rows the search box hides: the search found nothing, whatever else is going on.
    if (q && rows.value.length > 0) return no_hits_text(q)
    if (syncing.value) return 'Sťahujem správy…'
    if (loadError.value) return `Priečinok sa nepodarilo načítať zo servera: ${loadError.value}`
    if (q) return no_hits_text(q)
    if (view.value.folder === STAR) return 'Žiadna správa s hviezdičkou.'
    return 'Priečinok je prázdny.'
  })

  return { search, sortBy, timeFilter, timeFrom, timeTo, shown, shownVersion, viewKey, currentFolder, inBin, showMore, listSize, emptyText }
}

// The contacts view of the main window: the list loaded for the search text, the source tab,
// the contact whose card is open, and the new-contact dialog the window hosts.

import { reactive, watch, type Ref } from 'vue'
import { api } from '../../lib/api'
import { CON, type View } from '../../lib/mail_list'
import { CONTACTS_PAGE, source_tabs, table_total, type SourceTab } from '../../lib/contacts'
import type { ContactRow } from '../../lib/types'
import type { BackLayer } from '../../shell/back_nav'

export interface ContactsHost {
  view: Ref<View | null>
  toast: (text: string) => void
}

export interface ContactsState {
  /** Every contact of the table that matches `q` (the whole table without a search). */
  list: ContactRow[]
  /** The table's count by source, for the tabs without a search. */
  table: Record<string, number> | undefined
  /** How many rows the list shows; grows by a page as it is scrolled. */
  shown: number
  q: string
  tab: SourceTab
  chosen: ContactRow | null
  /** The preset of the open new-contact dialog, null when it is closed. */
  adding: { name?: string; email?: string } | null
}

export function useContactsView(host: ContactsHost) {
  const s = reactive<ContactsState>({ list: [], table: undefined, shown: CONTACTS_PAGE, q: '', tab: 'all', chosen: null, adding: null })
  const inView = () => host.view.value?.folder === CON
  let seq = 0

  // The whole table is asked for (its size from its counts), never a capped page: the list
  // is sorted by name, and a cap would leave out everyone after some letter.
  async function load() {
    const mine = ++seq
    let got: ContactRow[] = []
    let table: Record<string, number> | undefined
    try {
      table = (await api.contactsCounts()).zdroje ?? {}
      got = await api.searchContacts(s.q, Math.max(1, table_total(table)), true)
    } catch {
      got = []
      table = undefined
    }
    if (mine !== seq) return
    s.list = got
    s.table = table
    s.shown = CONTACTS_PAGE
    // A tab whose source has gone shows everything again.
    if (s.tab !== 'all' && !source_tabs(got).some((t) => t.id === s.tab)) s.tab = 'all'
  }

  watch(host.view, (v) => {
    s.chosen = null
    if (v?.folder === CON) void load()
  })
  watch(() => s.q, () => inView() && void load())
  watch(() => s.tab, () => (s.shown = CONTACTS_PAGE))

  // The reader's "Do Adresára": once saved, the sender counts as known there.
  let senderSaved: (() => void) | null = null

  return {
    s,
    load,
    /** Back closes an open contact, then the new-contact dialog. */
    back: [
      ['contact', () => !!s.chosen, () => (s.chosen = null)],
      ['new-contact', () => !!s.adding, () => (s.adding = null)],
    ] as BackLayer[],
    /** Opens the new-contact dialog for a message's sender; `known` runs once it is saved. */
    addSender(preset: { name: string; email: string }, known: () => void) {
      senderSaved = known
      s.adding = preset
    },
    /** The card's "saved": the text as a toast and the list again. */
    saved(text: string) {
      host.toast(text)
      void load()
    },
    /** The new-contact dialog's "saved". */
    added(text: string) {
      senderSaved?.()
      senderSaved = null
      s.adding = null
      host.toast(text)
      if (inView()) void load()
    },
  }
}

export type ContactsView = ReturnType<typeof useContactsView>

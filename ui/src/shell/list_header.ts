// The list column's header: the ⋯ menu of the open view, the search box (with its AI search
// and the views that search with it themselves), and the sort and time-filter menu.

import { computed, nextTick, ref, shallowRef } from 'vue'
import type { Mailbox } from '../composables/mailbox'
import type { MailView } from '../views/mail/mail_view'

export interface ListHeaderHost {
  /** The placeholder of a view that searches with the box itself, else ''. */
  ownSearch: () => string
  /** Enter in the search box. */
  searchEnter: () => void
  /** Gives the focus to the list; false when there is no list to take it. */
  focusList: () => boolean
}

export function useListHeader(mb: Mailbox, mail: MailView, host: ListHeaderHost) {
  const menuOpen = ref(false)
  const sortOpen = ref(false)
  const searchBox = shallowRef<HTMLInputElement | null>(null)
  const aiEnabled = computed(() => mb.profile.value?.ai?.enabled !== false)
  const sortActive = computed(() => sortOpen.value || mb.sortBy.value !== 'date_desc' || mb.timeFilter.value !== 'all')

  function selectAll() {
    mb.selectAll()
    menuOpen.value = false
  }
  function markAllRead() {
    menuOpen.value = false
    mail.markAllRead()
  }
  function emptyFolder() {
    menuOpen.value = false
    mail.emptyFolder()
  }
  function resetSort() {
    mb.sortBy.value = 'date_desc'
    mb.timeFilter.value = 'all'
    mb.timeFrom.value = ''
    mb.timeTo.value = ''
  }
  function onSearchKey(e: KeyboardEvent) {
    // Esc leaves the box empty and the keys to the list again, so the next j is a step, not a letter.
    if (e.key === 'Escape') {
      e.preventDefault()
      mb.search.value = ''
      // After the list has drawn the rows the filter had hidden.
      void nextTick(() => host.focusList() || searchBox.value?.blur())
      return
    }
    if (e.key === 'Enter') host.searchEnter()
    if (host.ownSearch()) return
    if (e.key === 'Enter' && e.metaKey && aiEnabled.value) {
      e.preventDefault()
      void mail.aiSearch()
    }
  }
  return {
    menuOpen,
    sortOpen,
    searchBox,
    aiEnabled,
    sortActive,
    ownSearch: computed(host.ownSearch),
    selectAll,
    markAllRead,
    emptyFolder,
    resetSort,
    onSearchKey,
    menusOpen: () => menuOpen.value || sortOpen.value,
    closeMenus: () => ((menuOpen.value = false), (sortOpen.value = false)),
    focusSearch: () => searchBox.value?.focus(),
  }
}

export type ListHeader = ReturnType<typeof useListHeader>

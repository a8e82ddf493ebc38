// Which accounts and groups of the sidebar are folded, kept in local storage.

import { ref, type Ref } from 'vue'
import { COLLAPSED_GROUPS_PREF, COLLAPSED_PREF, read_pref, write_pref, type Pref } from '../lib/prefs'

export function useSidebarFolds(storage: Storage | null) {
  const collapsed = ref<string[]>(read_pref(storage, COLLAPSED_PREF))
  const collapsedGroups = ref<string[]>(read_pref(storage, COLLAPSED_GROUPS_PREF))

  function toggleIn(list: Ref<string[]>, pref: Pref<string[]>, id: string) {
    list.value = list.value.includes(id) ? list.value.filter((x) => x !== id) : [...list.value, id]
    write_pref(storage, pref, list.value)
  }
  return {
    collapsed,
    collapsedGroups,
    toggleAccount: (id: string) => toggleIn(collapsed, COLLAPSED_PREF, id),
    toggleGroup: (id: string) => toggleIn(collapsedGroups, COLLAPSED_GROUPS_PREF, id),
  }
}

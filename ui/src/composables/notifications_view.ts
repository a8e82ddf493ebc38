// The companion platform's notifications in the main window: the list with its error and check
// time, the chosen entry and the work item its link points to. `load` is what every trigger
// calls (the view, its buttons, the window's timers); it answers the load's result.

import { reactive, watch, type Ref } from 'vue'
import { api } from '../lib/api'
import { error_text } from '../lib/invoke'
import { NOTIF, type View } from '../lib/mail_list'
import { linked_item, load_notifications, type KabrixNotifikacia, type KabrixPolozka, type NotifLoad } from '../lib/notifications'
import type { Profile } from '../lib/types'

export interface NotificationsHost {
  view: Ref<View | null>
  profile: Ref<Profile | null>
}

export interface NotificationsState {
  list: KabrixNotifikacia[]
  error: string
  loading: boolean
  checked: Date | null
  chosen: KabrixNotifikacia | null
  item: KabrixPolozka | null
  itemError: string
  itemLoading: boolean
}

export function useNotifications(host: NotificationsHost) {
  const s = reactive<NotificationsState>({
    list: [], error: '', loading: false, checked: null, chosen: null, item: null, itemError: '', itemLoading: false,
  })

  async function load(): Promise<NotifLoad> {
    s.loading = true
    const r = await load_notifications(host.profile.value, api)
    s.loading = false
    s.error = r.error
    if (r.list) s.list = r.list
    if (r.checked) s.checked = r.checked
    return r
  }

  let itemSeq = 0
  async function loadItem(typ: string, id: number, partner: number) {
    const mine = ++itemSeq
    s.itemLoading = true
    s.itemError = ''
    try {
      const p = (await api.kabrixPolozka(typ, id, partner)) as KabrixPolozka
      if (mine === itemSeq) s.item = p
    } catch (e) {
      if (mine === itemSeq) s.itemError = error_text(e)
    } finally {
      if (mine === itemSeq) s.itemLoading = false
    }
  }

  function clear() {
    itemSeq++
    s.chosen = null
    s.item = null
    s.itemError = ''
    s.itemLoading = false
  }

  // Opening the view (the sidebar entry included) loads the list again.
  watch(host.view, (v) => {
    clear()
    if (v?.folder === NOTIF) void load()
  })

  return {
    s,
    load,
    clear,
    choose(n: KabrixNotifikacia) {
      clear()
      s.chosen = n
      const link = linked_item(n.odkaz)
      if (link) void loadItem(link.typ, link.id, n.partner_id ?? 0)
    },
    /** A related item of the open one, with the chosen entry's partner. */
    related(typ: string, id: number) {
      void loadItem(typ, id, s.chosen?.partner_id ?? 0)
    },
  }
}

export type Notifications = ReturnType<typeof useNotifications>

// The companion platform's notifications in the main window: the chosen entry and the work item
// its link points to. The list with its error and check time is the window's one notification
// loader's (the background timers'); the view, its buttons and the sidebar entry load through it
// too, so a load they start is the same load a timer or the focus would have made.

import { reactive, watch, type Ref } from 'vue'
import { api } from '../../lib/api'
import { error_text } from '../../lib/invoke'
import type { KabrixNotifikacia } from '../../lib/api_types'
import type { NotifTrigger, NotifView } from '../../lib/kabrix_notif'
import { NOTIF, type View } from '../../lib/mail_list'
import { linked_item, type KabrixPolozka } from '../../lib/notifications'

export interface NotifLoader {
  notifView: NotifView
  loadNotifications: (trigger: NotifTrigger) => Promise<void>
}

export interface NotificationsHost {
  view: Ref<View | null>
  loader: NotifLoader
}

export interface NotificationsState {
  chosen: KabrixNotifikacia | null
  item: KabrixPolozka | null
  itemError: string
  itemLoading: boolean
}

export function useNotifications(host: NotificationsHost) {
  const s = reactive<NotificationsState>({ chosen: null, item: null, itemError: '', itemLoading: false })
  const load = () => host.loader.loadNotifications('view')

  let itemSeq = 0
  async function loadItem(typ: string, id: number, partner: number) {
    const mine = ++itemSeq
    s.itemLoading = true
    s.itemError = ''
    try {
      const p = await api.kabrixPolozka(typ, id, partner)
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
    /** The list, its error, loading flag and check time, as the loader keeps them. */
    list: host.loader.notifView,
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

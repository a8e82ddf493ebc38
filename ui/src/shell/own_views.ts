// The views that keep their own lists (calendar, contacts, companion mail, notifications, the
// outbox) as the shell sees them: whether one has its reader pane open, which share the list's
// search box, and reloading the one on screen.
import { computed, watch, type Ref } from 'vue'
import { CAL, CON, MPOSTA, NOTIF, OUTBOX, type View } from '../lib/mail_list'
import type { Calendar } from '../views/calendar/calendar_view'
import type { CompanionMail } from '../views/companion/companion_mail'
import type { ContactsView } from '../views/contacts/contacts_view'
import type { Notifications } from '../views/notifications/notifications_view'
import type { Scheduled } from '../views/scheduled/scheduled_view'

export interface OwnViewsHost {
  view: Ref<View | null>
  search: Ref<string>
  con: ContactsView
  mp: CompanionMail
  cal: Calendar
  sched: Scheduled
  /** Made after the background loader the shell builds later; read only once set up. */
  nt: () => Notifications
}

export function useOwnViews(host: OwnViewsHost) {
  const { view, search, con, mp, cal, sched } = host
  // On narrow screens the reader column slides over the list for these as for a message.
  const paneOpen = computed(() => {
    const f = view.value?.folder
    return (f === CON && !!con.s.chosen) || (f === MPOSTA && !!mp.s.open) || (f === NOTIF && !!host.nt().s.chosen) || (f === CAL && cal.s.open)
  })
  watch(view, (v, old) => {
    // The search box shows the text the view searches with, and does not carry it into mail.
    if (v?.folder === CON) search.value = con.s.q
    else if (v?.folder === MPOSTA) search.value = mp.s.q
    else if (old?.folder === CON || old?.folder === MPOSTA) search.value = ''
  })
  // The contacts and a companion mailbox search with the list's own search box.
  const ownSearch = computed(() =>
    view.value?.folder === CON ? 'Hľadať kontakt alebo firmu' : view.value?.folder === MPOSTA ? 'Hľadať v schránke Kabrixa' : '')
  watch(search, (q) => {
    if (view.value?.folder === CON) con.s.q = q
    else if (view.value?.folder === MPOSTA) mp.s.q = q
  })
  function reload(folder: string) {
    if (folder === CAL) void cal.load()
    else if (folder === CON) void con.load()
    else if (folder === MPOSTA) void mp.loadThreads()
    else if (folder === NOTIF) void host.nt().load()
    else if (folder === OUTBOX) void sched.load()
  }
  return { paneOpen, ownSearch, reload }
}

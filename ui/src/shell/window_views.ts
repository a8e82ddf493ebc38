// The window's views, made once by the window and handed to the columns that show them by
// provide/inject: a view's list and its reader share one state, and the sidebar counts it.

import { inject, provide, type InjectionKey } from 'vue'
import type { Mailbox } from '../composables/mailbox'
import type { MailView } from '../views/mail/mail_view'
import type { Calendar } from '../views/calendar/calendar_view'
import type { ContactsView } from '../views/contacts/contacts_view'
import type { CompanionMail } from '../views/companion/companion_mail'
import type { Notifications } from '../views/notifications/notifications_view'
import type { Scheduled } from '../views/scheduled/scheduled_view'

export interface WindowViews {
  mailbox: Mailbox
  mail: MailView
  cal: Calendar
  con: ContactsView
  mp: CompanionMail
  nt: Notifications
  sched: Scheduled
}

export const WINDOW_VIEWS: InjectionKey<WindowViews> = Symbol('pohlady')

export function provideViews(views: WindowViews): void {
  provide(WINDOW_VIEWS, views)
}

/** The window's views; a part mounted outside the window has none, which is a bug. */
export function useViews(): WindowViews {
  const views = inject(WINDOW_VIEWS, null)
  if (!views) throw new Error('useViews: no window views provided')
  return views
}

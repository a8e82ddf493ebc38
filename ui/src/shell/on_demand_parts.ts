// The parts of the main window that the first screen does not show, each loaded when first
// shown: the settings window, the composer, the views other than mail, most dialogs and
// sheets, so the start fetches and compiles only the mail list's code (the reader loads with
// the first message, in MailPage). A first opening waits for its file, which comes from the
// program's own table, not the network.
import { defineAsyncComponent } from 'vue'

export const SettingsWindow = defineAsyncComponent(() => import('../components/SettingsDialog.vue'))
export const Composer = defineAsyncComponent(() => import('../components/ComposeDialog.vue'))
export const CalendarPage = defineAsyncComponent(() => import('../views/calendar/CalendarPage.vue'))
export const EventCard = defineAsyncComponent(() => import('../views/calendar/EventCard.vue'))
export const ContactsPage = defineAsyncComponent(() => import('../views/contacts/ContactsPage.vue'))
export const NewContact = defineAsyncComponent(() => import('../views/contacts/NewContact.vue'))
export const CompanionPage = defineAsyncComponent(() => import('../views/companion/CompanionPage.vue'))
export const NotificationsPage = defineAsyncComponent(() => import('../views/notifications/NotificationsPage.vue'))
export const SnoozeList = defineAsyncComponent(() => import('../views/snoozed/SnoozeList.vue'))
export const ScheduledPage = defineAsyncComponent(() => import('../views/scheduled/ScheduledPage.vue'))
export const ActionSheet = defineAsyncComponent(() => import('../views/mail/ActionSheet.vue'))
export const WindowConfirm = defineAsyncComponent(() => import('../components/WindowConfirm.vue'))
export const AccountDialog = defineAsyncComponent(() => import('../components/AccountDialog.vue'))
export const SendFlight = defineAsyncComponent(() => import('../components/SendFlight.vue'))
export const StavOdkazu = defineAsyncComponent(() => import('../components/StavOdkazu.vue'))

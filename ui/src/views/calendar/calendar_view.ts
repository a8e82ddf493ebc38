// The calendar view of the main window: the events of the range on show, loaded again when the
// range or the view changes, the event whose card is open, and (on narrow screens) whether the
// month/week/day grid has slid over the agenda.

import { reactive, watch, type Ref } from 'vue'
import { api } from '../../lib/api'
import type { CalEvent } from '../../lib/api_types'
import { load_calendar, load_range } from '../../lib/calendar_load'
import { CAL, type View } from '../../lib/mail_list'
import type { Profile } from '../../lib/types'
import type { BackLayer } from '../../shell/back_nav'

export interface CalendarHost {
  view: Ref<View | null>
  profile: Ref<Profile | null>
  toast: (text: string) => void
}

export interface CalendarState {
  events: CalEvent[]
  busy: boolean
  error: string
  /** The range the grid shows, once it has told it. */
  shown: [string, string] | null
  card: CalEvent | null
  /** The grid is open over the agenda (narrow screens). */
  open: boolean
}

export function useCalendarView(host: CalendarHost) {
  const s = reactive<CalendarState>({ events: [], busy: false, error: '', shown: null, card: null, open: false })
  let seq = 0

  async function load() {
    const mine = ++seq
    s.busy = true
    s.error = ''
    const r = await load_calendar(host.profile.value, load_range(new Date(), s.shown), api)
    if (mine !== seq) return
    s.error = r.error
    s.events = r.events
    if (r.problems.length > 0) host.toast(r.problems.join(' · '))
    s.busy = false
  }
  function onRange(from: string, to: string) {
    s.shown = [from, to]
    if (host.view.value?.folder === CAL) void load()
  }
  watch(host.view, () => (s.open = false))

  /** Back closes the event card, then the narrow screen's calendar pane. */
  const back: BackLayer[] = [
    ['calendar', () => s.open, () => (s.open = false)],
    ['event', () => !!s.card, () => (s.card = null)],
  ]
  return { s, load, onRange, back }
}

export type Calendar = ReturnType<typeof useCalendarView>

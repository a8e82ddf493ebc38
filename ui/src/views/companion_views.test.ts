import { beforeEach, describe, expect, it } from 'vitest'
import { nextTick, reactive, shallowRef } from 'vue'
import { api } from '../lib/api'
import { set_bridge } from '../lib/bridge'
import { make_notif_loader, new_notif_view, type NotifTrigger } from '../lib/kabrix_notif'
import { CON, MPOSTA, NOTIF, type View } from '../lib/mail_list'
import type { ComposePreset } from '../lib/compose'
import type { ContactRow, Profile } from '../lib/types'
import { useCompanionMail } from './companion/companion_mail'
import { useContactsView } from './contacts/contacts_view'
import { useNotifications } from './notifications/notifications_view'

let answers: Record<string, unknown>
let calls: { cmd: string; args: Record<string, unknown> }[]
const asked = (cmd: string) => calls.filter((c) => c.cmd === cmd).map((c) => c.args)
const settle = async () => {
  for (let i = 0; i < 5; i++) await nextTick()
  await new Promise((r) => setTimeout(r, 0))
}

beforeEach(() => {
  calls = []
  answers = {}
  set_bridge({
    invoke: async (cmd, args) => {
      calls.push({ cmd, args })
      const a = answers[cmd]
      if (a instanceof Error) throw a.message
      return typeof a === 'function' ? a(args) : a
    },
    listen: () => () => {},
  })
})

const BOX = { id: 7, nazov: 'Podpora', email: 'podpora@firma.example', neprecitane: 1 }
const paired: Profile = { kabrix: { url: 'https://k.example', posta: true } }

describe('companion mail state', () => {
  function make(profile: Profile | null = paired) {
    const view = shallowRef<View | null>(null)
    const prof = shallowRef<Profile | null>(null)
    const composed: ComposePreset[] = []
    const mp = useCompanionMail({ view, profile: prof, toast: () => {}, compose: (p) => composed.push(p) })
    prof.value = profile
    return { view, prof, mp, composed }
  }

  it('loads the mailboxes when the companion mail is on, and keeps only the chosen ids', async () => {
    answers.kabrix_posta_ucty = [BOX, { ...BOX, id: 8 }]
    const { prof, mp } = make()
    await settle()
    expect(mp.mailboxes.value.map((b) => b.id)).toEqual([7, 8])
    prof.value = { kabrix: { ...paired.kabrix, posta_ucty: [8] } }
    await settle()
    expect(mp.mailboxes.value.map((b) => b.id)).toEqual([8])
    prof.value = { kabrix: { url: 'https://k.example', posta: false } }
    await settle()
    expect(mp.mailboxes.value).toEqual([])
    expect(asked('kabrix_posta_ucty')).toHaveLength(2)
  })

  it('opening a thread marks it read once and lowers the mailbox count; the view change closes it', async () => {
    answers.kabrix_posta_ucty = [BOX]
    answers.kabrix_posta = [{ id: 55, precitane: false, pocet: 1, smer: 'inbound' }]
    answers.kabrix_posta_vlakno = { id: 55, predmet: 'X', ucet_id: 7, spravy: [] }
    const { view, mp } = make()
    await settle()
    view.value = { account: '7', folder: MPOSTA }
    await settle()
    expect(asked('kabrix_posta')).toEqual([{ ucet: 7, label: 'inbox', q: '', limit: 80 }])
    await mp.openThread(55)
    await mp.openThread(55)
    expect(mp.mailboxes.value[0].neprecitane).toBe(0)
    expect(mp.s.threads[0].precitane).toBe(true)
    view.value = { account: '*', folder: CON }
    await settle()
    expect(mp.s.open).toBeNull()
  })

  it('a thread error shows in place of the list; a view without a mailbox number asks nothing', async () => {
    answers.kabrix_posta = new Error('Kabrix: HTTP 500')
    const { view, mp } = make()
    view.value = { account: '7', folder: MPOSTA }
    await settle()
    expect([mp.s.error, mp.s.threads]).toEqual(['Kabrix: HTTP 500', []])
    calls = []
    view.value = { account: '*', folder: MPOSTA }
    await settle()
    expect(asked('kabrix_posta')).toEqual([])
  })

  it('"Nová správa" goes from the mailbox the view shows', async () => {
    answers.kabrix_posta_ucty = [BOX]
    answers.kabrix_posta = []
    const { view, mp, composed } = make()
    await settle()
    view.value = { account: '7', folder: MPOSTA }
    await settle()
    mp.newMessage()
    expect(composed[0].kabrix).toEqual({ ucetId: 7, vlaknoId: null, email: 'podpora@firma.example' })
  })
})

describe('contacts state', () => {
  it('loads all sources with the search text and falls back to all when a tab empties', async () => {
    const c = (id: string, source: string): ContactRow => ({ id, source, name: id, email: '', phone: '', company: '', position: '', companies: [] })
    answers.search_contacts = (a: { q: string }) => (a.q ? [c('mk1', 'kabrix')] : [c('mk1', 'kabrix'), c('g1', 'google')])
    // The whole table is asked for, as many rows as it counts (more than any page).
    answers.contacts_counts = { google_dovod: '', zdroje: { kabrix: 5000, google: 18 } }
    const view = shallowRef<View | null>(null)
    const con = useContactsView({ view, toast: () => {} })
    view.value = { account: '*', folder: CON }
    await settle()
    expect(asked('search_contacts')[0]).toEqual({ q: '', limit: 5018, vsetky: true })
    expect(con.s.table).toEqual({ kabrix: 5000, google: 18 })
    con.s.tab = 'google'
    con.s.q = 'mk'
    await settle()
    expect(con.s.tab).toBe('all')
  })
})

describe('notifications state', () => {
  function make() {
    const view = shallowRef<View | null>(null)
    const notifView = reactive(new_notif_view())
    const background = make_notif_loader({ api, profile: () => paired, view: notifView, notify: async () => false, toast: () => {} })
    const triggers: NotifTrigger[] = []
    const loadNotifications = (t: NotifTrigger) => (triggers.push(t), background(t))
    const nt = useNotifications({ view, loader: { notifView, loadNotifications } })
    return { view, nt, triggers, loadNotifications }
  }

  it('opening the view loads; an entry with a task link loads the item with its partner', async () => {
    answers.kabrix_notifikacie = [{ id: 1, nova: false, nazov: 'Úloha', odkaz: 'https://k.example/u?task=12', partner_id: 4 }]
    answers.kabrix_polozka = { id: 12, typ: 'task' }
    const { view, nt, triggers } = make()
    view.value = { account: '*', folder: NOTIF }
    await settle()
    expect(triggers).toEqual(['view'])
    expect(nt.list.items).toHaveLength(1)
    nt.choose(nt.list.items[0])
    await settle()
    expect(asked('kabrix_polozka')).toEqual([{ typ: 'task', id: 12, partner: 4 }])
    nt.related('ticket', 3)
    await settle()
    expect(asked('kabrix_polozka')[1]).toEqual({ typ: 'ticket', id: 3, partner: 4 })
    view.value = { account: '*', folder: CON }
    await settle()
    expect([nt.s.chosen, nt.s.item]).toEqual([null, null])
  })

  it('the view and its button share a load the timers already started', async () => {
    let answer: (v: unknown) => void = () => {}
    answers.kabrix_notifikacie = () => new Promise((r) => (answer = r))
    const { view, nt, loadNotifications } = make()
    const timer = loadNotifications('timer')
    view.value = { account: '*', folder: NOTIF }
    const button = nt.load()
    await settle()
    expect(asked('kabrix_notifikacie')).toHaveLength(1)
    expect(nt.list.loading).toBe(true)
    answer([{ id: 2, nova: true, nazov: 'Nová' }])
    await Promise.all([timer, button])
    expect([nt.list.loading, nt.list.items.map((n) => n.id)]).toEqual([false, [2]])
  })
})

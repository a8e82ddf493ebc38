// The settings window's section table (names, icons, what each holds, the words it is found
// by) and the search over it with accents and case folded away; which profile members mark a
// section unsaved, and which a section that saves on its own owns.

export interface SettingsSection {
  id: string
  name: string
  icon: string
  short: string
  description: string
  keywords: string[]
}

const kw = (s: string) => s.split(', ')

export const SECTIONS: SettingsSection[] = [
  { id: 'signatures', icon: 'signature', name: 'Podpisy', short: 'pre účty a skupiny', description: 'Podpisy pod správy — pre účet alebo celú skupinu, na všetkých zariadeniach.', keywords: kw('podpis, HTML podpisu, predvolený podpis, podpis pre skupinu, nový podpis') },
  { id: 'appearance', icon: 'palette', name: 'Vzhľad', short: 'štýl, téma, hustota, písmo', description: 'Štýl, téma, hustota zoznamu a veľkosť písma.', keywords: kw('štýl, Svieži, Tarvion, téma, svetlá, tmavá, tmavý režim, podľa systému, hustota, kompaktná, pohodlná, písmo, veľkosť písma, vlákna, potiahnutie, swipe, gesto, farby') },
  { id: 'accounts', icon: 'user', name: 'Účty', short: 'účty, skupiny, sťahovanie pošty', description: 'Poštové účty, predvolený odosielateľ, skupiny účtov a koľko pošty sa sťahuje.', keywords: kw('účet, pridať účet, IMAP, SMTP, heslo, predvolený odosielateľ, skupiny účtov, predvolená e-mailová aplikácia, mailto, hĺbka synchronizácie, cache, prílohy, staršie správy, odstrániť účet') },
  { id: 'rules', icon: 'filter', name: 'Pravidlá', short: 'nová pošta a spam', description: 'Čo sa má stať s novou poštou a ochrana pred spamom.', keywords: kw('pravidlo, filter, spam, blokovať, povoliť, presunúť do priečinka, archív, newsletter, skóre spamu') },
  { id: 'kabrix', icon: 'link', name: 'Kabrix', short: 'spárovanie a pošta z Kabrixa', description: 'Spárovanie s Kabrixom: účty, podpisy, kontakty, kalendár a pošta z Kabrixa.', keywords: kw('Kabrix, spárovať, párovací kód, pošta z Kabrixa, kontakty z Kabrixa, Google kalendár, zariadenia, odpárovať') },
  { id: 'dav', icon: 'calendar', name: 'Kontakty a kalendáre', short: 'Kabrix, Google, CardDAV', description: 'Kontakty a kalendáre z Kabrixa, Googlu alebo CardDAV / CalDAV.', keywords: kw('kontakty, kalendár, CardDAV, CalDAV, iCloud, Fastmail, Nextcloud, Google, heslo aplikácie') },
  { id: 'sync', icon: 'cloud', name: 'Profil všade', short: 'synchronizácia, šifrovanie', description: 'Jeden profil na všetkých zariadeniach, šifrovaný v zariadení.', keywords: kw('synchronizácia profilu, hlavné heslo, zariadenia, šifrovanie, ďalšie zariadenie, zmazať profil zo servera') },
  { id: 'ai', icon: 'sparkle', name: 'AI', short: 'zhrnutia, návrhy, ochrana', description: 'AI v zariadení: zhrnutia, návrhy odpovedí a ochrana pred napadnutím cez e-mail.', keywords: kw('umelá inteligencia, Apple Intelligence, Ollama, model, zhrnutie, návrh odpovede, môj štýl, ochrana pred napadnutím') },
  { id: 'bezpecnost', icon: 'shield', name: 'Zabezpečenie', short: 'spojenia a obrázky', description: 'Kam sa Tarvion pripája, ako sú spojenia šifrované a obrázky v e-mailoch.', keywords: kw('obrázky v e-mailoch, sledovanie, spojenia, súkromie, šifrovanie, post-kvantové, http') },
  { id: 'update', icon: 'download', name: 'Aktualizácie', short: 'nové verzie Tarvionu', description: 'Nové verzie Tarvionu.', keywords: kw('aktualizácia, verzia, nová verzia, reštart') },
]

/** The profile members whose change marks a section unsaved. */
export const WATCHED: Record<string, string[]> = {
  appearance: ['appearance'],
  signatures: ['signatures'],
  accounts: ['default_account', 'groups', 'account_groups', 'sync'],
  rules: ['rules', 'spam', 'odpoved_na'],
}

/** The members a section that saves on its own owns in the profile it answers. */
export const OWNED: Record<string, string[]> = {
  dav: ['dav'],
  ai: ['ai'],
  kabrix: ['kabrix', 'signatures'],
}

export function fold(s: string): string {
  return s.normalize('NFD').replace(/[\u0300-\u036f]/g, '').toLowerCase()
}

export interface SearchHit {
  section: SettingsSection
  matched: string[]
}

export function searchSections(query: string, sections: SettingsSection[] = SECTIONS): SearchHit[] {
  const words = fold(query).split(/\s+/).filter(Boolean)
  if (words.length === 0) return sections.map((section) => ({ section, matched: [] }))
  const all = (text: string) => words.every((w) => text.includes(w))
  const hits: SearchHit[] = []
  for (const section of sections) {
    const matched = section.keywords.filter((k) => all(fold(k)))
    if (matched.length > 0 || all(fold(section.name + ' ' + section.description))) hits.push({ section, matched: matched.slice(0, 3) })
  }
  return hits
}

// Saved attachments are opened through one path that first names the danger of programs, web
// pages, macro documents and calendar or contact files, and otherwise just shows the file in
// its folder.

import { ask_confirmation, type ConfirmRequest } from './confirm'
import { error_text, invoke_command } from './invoke'
import { open_path, reveal_in_folder } from './opener'

export type DangerClass = 'spustitelny' | 'web' | 'makra' | 'import' | null

const WEB = new Set(['html', 'htm', 'xhtml', 'shtml', 'mht', 'mhtml', 'svg'])
const IMPORTS = new Set(['ics', 'ical', 'ifb', 'vcs', 'vcf', 'vcard'])
const MACROS = new Set(['docm', 'dotm', 'xlsm', 'xltm', 'xlam', 'pptm', 'potm', 'ppam', 'sldm'])
const PROGRAMS = new Set(
  ('exe com bat cmd scr pif msi msix msixbundle msp mst appx appxbundle appref-ms cpl dll sys drv ocx js jse ' +
    'vbs vbe wsf wsh ws wsc sct hta ps1 psm1 psd1 ps1xml psc1 lnk url reg inf scf jar jnlp application gadget ' +
    'msc chm hlp iso img vhd vhdx xll library-ms settingcontent-ms search-ms diagcab one wll app command tool ' +
    'pkg mpkg dmg terminal workflow action scpt scptd applescript osax prefpane webloc inetloc fileloc kext ' +
    'dylib sh bash zsh csh ksh fish desktop run bin appimage deb rpm py pyw pl rb php apk').split(' '),
)

const CLASS_TEXT: Record<Exclude<DangerClass, null>, string> = {
  spustitelny: 'je program alebo skript. Otvorením by sa spustil a mohol by v počítači urobiť čokoľvek.',
  web: 'je webová stránka. Otvorí sa v prehliadači z disku, kde môže spúšťať skripty a napodobniť prihlásenie do banky či pošty.',
  makra: 'je dokument Office s makrami. Makrá v prílohách sú častý spôsob, ako dostať do počítača škodlivý program.',
  import: 'je pozvánka do kalendára alebo vizitka. Program, ktorý ju otvorí, si ju môže hneď zapísať do kalendára či kontaktov.',
}

// Characters that show nothing (default-ignorable ones and format characters, bidi controls
// among them, and the braille blank): the back end saves the name without them, and the
// judgement reads it so too.
const INVISIBLE = /[\p{Default_Ignorable_Code_Point}\p{Cf}\u2800]/gu

export function danger_class(name: string): DangerClass {
  const clean = name
    .replace(INVISIBLE, '')
    .trim()
    .replace(/[.\s]+$/, '')
  const dot = clean.lastIndexOf('.')
  if (dot <= 0) return null
  const ext = clean.slice(dot + 1).toLowerCase()
  if (WEB.has(ext)) return 'web'
  if (MACROS.has(ext)) return 'makra'
  if (PROGRAMS.has(ext)) return 'spustitelny'
  if (IMPORTS.has(ext)) return 'import'
  return null
}

/** The name of the file the path names: what the desktop will open it by. */
export function saved_name(path: string): string {
  return path.slice(path.lastIndexOf('/') + 1) || path
}

/**
 * The danger of the file that will actually be opened: the back end may have shortened or
 * changed the name the message gave, and the desktop goes by the saved one.
 */
export function saved_file_danger(path: string): DangerClass {
  return danger_class(saved_name(path))
}

/**
 * What the desktop takes the saved file for, as the back end guessed it from the name and the
 * bytes (GIO, the desktop's own guess): `druh` "spustitelny", "web", "import" or "" (older
 * answers carry only `program`); null: not known.
 */
export interface FileContent {
  program: boolean
  druh?: string
  typ: string
}

const CONTENT_TEXT: Record<Exclude<DangerClass, null>, string> = {
  spustitelny: 'program',
  web: 'webová stránka',
  makra: 'dokument Office s makrami',
  import: 'pozvánka do kalendára, vizitka alebo správa',
}

function content_class(content: FileContent | null): DangerClass {
  if (!content) return null
  if (content.program || content.druh === 'spustitelny') return 'spustitelny'
  return content.druh === 'web' || content.druh === 'import' ? content.druh : null
}

/** What the saved file is by its bytes; null when the back end cannot tell. */
export async function saved_file_content(path: string): Promise<FileContent | null> {
  try {
    return await invoke_command<FileContent>('druh_prilohy', { cesta: path })
  } catch {
    return null
  }
}

/** The question asked before the saved file is opened; null where the file is harmless by name and content. */
export function danger_question(path: string, content: FileContent | null = null): ConfirmRequest | null {
  const by_name = saved_file_danger(path)
  const cls = by_name ?? content_class(content)
  if (!cls) return null
  const what = by_name
    ? CLASS_TEXT[cls]
    : 'je podľa obsahu ' + CONTENT_TEXT[cls] + ' (' + content!.typ + '), hoci názov to neukazuje: ' + CLASS_TEXT[cls].replace(/^je [^.]*\.\s*/, '')
  return {
    nadpis: 'Príloha môže byť nebezpečná',
    text: 'Súbor „' + saved_name(path) + '“ ' + what + ' Otvor ho, len ak si ho od odosielateľa čakal a dôveruješ mu.',
    riadky: [{ popis: 'Uložené', hodnota: path }],
    ano: 'Otvoriť aj tak',
    nie: 'Len ukázať v priečinku',
    nebezpecne: true,
  }
}

export async function open_attachment_safely(path: string, report: (text: string) => void): Promise<void> {
  const question = danger_question(path, await saved_file_content(path))
  if (question) {
    const ok = await ask_confirmation(question)
    if (!ok) {
      try {
        await reveal_in_folder(path)
      } catch (e) {
        report('Priečinok sa nepodarilo otvoriť: ' + error_text(e))
      }
      return
    }
  }
  try {
    await open_path(path)
  } catch {
    try {
      await reveal_in_folder(path)
    } catch (e) {
      report('Prílohu sa nepodarilo otvoriť: ' + error_text(e))
    }
  }
}

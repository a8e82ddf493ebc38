// The settings window's working copy against a JSON baseline, kept free of Vue: whether and
// where it differs, the members a save names, reverting, and taking in a document stored
// meanwhile under the unsaved edits.

import type { Profile } from './types'
import { WATCHED } from './settings_sections'

export function deepCopy<T>(v: T): T {
  return v === undefined ? v : (JSON.parse(JSON.stringify(v)) as T)
}

/** JSON text with object keys sorted, so that key order never counts as an edit. */
export function canonicalJson(v: unknown): string {
  return JSON.stringify(v ?? null, (_k, x) =>
    x && typeof x === 'object' && !Array.isArray(x) ? Object.fromEntries(Object.keys(x).sort().map((k) => [k, (x as Record<string, unknown>)[k]])) : x,
  )
}

// A member that is absent reads as its empty default, so a section that creates an empty list
// or map to edit does not mark the dialog unsaved by merely opening.
function isEmpty(v: unknown): boolean {
  if (v === undefined || v === null) return true
  if (Array.isArray(v)) return v.length === 0
  return typeof v === 'object' && Object.keys(v as object).length === 0
}

function memberJson(p: Record<string, unknown>, key: string): string {
  return isEmpty(p[key]) ? 'null' : canonicalJson(p[key])
}

function profileJson(p: Record<string, unknown>): string {
  return canonicalJson(Object.fromEntries(Object.keys(p).filter((k) => !isEmpty(p[k])).map((k) => [k, p[k]])))
}

/** Ids of the watched sections whose members differ between the working copy and the baseline. */
export function changedSections(work: Profile, baseline: string): string[] {
  const base = JSON.parse(baseline) as Profile
  return Object.keys(WATCHED).filter((id) => WATCHED[id].some((k) => memberJson(work, k) !== memberJson(base, k)))
}

export function isDirty(work: Profile, baseline: string): boolean {
  return profileJson(work) !== profileJson(JSON.parse(baseline) as Profile)
}

/** Restores the working copy in place from the baseline, dropping members the baseline lacks. */
export function revertTo(work: Profile, baseline: string): void {
  const base = JSON.parse(baseline) as Profile
  for (const k of Object.keys(work)) if (!(k in base)) delete work[k]
  for (const k of Object.keys(base)) work[k] = base[k]
}

/** Names of the members the working copy changed against the baseline (the save stamp aside). */
export function editedMembers(work: Profile, baseline: string): string[] {
  const base = JSON.parse(baseline) as Profile
  const names = new Set([...Object.keys(work), ...Object.keys(base)])
  return [...names].filter((k) => k !== 'updated_at' && memberJson(work, k) !== memberJson(base, k))
}

/**
 * The stored document changed under the window (a section saved, a sync pulled a copy, an import
 * stored groups): it becomes the baseline, and the working copy is it with the window's own
 * unsaved edits put back on top, so neither side's change is lost. `taken` members come from the
 * stored document even where the working copy differs (what a section just saved itself).
 * Answers the new baseline text.
 */
export function rebase(work: Profile, baseline: string, stored: Profile, taken: string[] = []): string {
  const edits = editedMembers(work, baseline).filter((k) => !taken.includes(k))
  const kept = Object.fromEntries(edits.map((k) => [k, deepCopy(work[k])]))
  const next = JSON.stringify(stored)
  revertTo(work, next)
  for (const k of edits) {
    if (kept[k] === undefined) delete work[k]
    else work[k] = kept[k]
  }
  return next
}

/** The saved profile with just the patched members changed: what a section saves on its own. */
export function savedWith(baseline: string, patch: Record<string, unknown>): Profile {
  const base = JSON.parse(baseline) as Profile
  for (const [k, v] of Object.entries(patch)) {
    if (v === undefined) delete base[k]
    else base[k] = deepCopy(v)
  }
  return base
}

export function pick(p: Profile, members: string[]): Record<string, unknown> {
  return Object.fromEntries(members.map((k) => [k, p[k]]))
}

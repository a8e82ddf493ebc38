import { describe, expect, it } from 'vitest'
import { changedSections, editedMembers, isDirty, pick, rebase, revertTo, savedWith } from './settings_dirty'
import type { Profile } from './types'

describe('dirty tracking', () => {
  const saved: Profile = { groups: [{ id: 'g', name: 'Práca', color: '#111' }], signatures: [{ id: 's1', html: 'x' }], updated_at: 't0' }
  const baseline = JSON.stringify(saved)
  it('marks the section whose members changed, and revert clears it', () => {
    const work = JSON.parse(baseline) as Profile
    expect(isDirty(work, baseline)).toBe(false)
    ;(work.groups as { color: string }[])[0].color = '#f00'
    expect(changedSections(work, baseline)).toEqual(['accounts'])
    work.rules = [{ id: 'r1' }]
    expect(changedSections(work, baseline)).toEqual(['accounts', 'rules'])
    revertTo(work, baseline)
    expect(isDirty(work, baseline)).toBe(false)
    expect('rules' in work).toBe(false)
  })
  it('key order and empty members created by a section are not edits', () => {
    const work = JSON.parse(baseline) as Profile
    work.sync = {}
    work.account_groups = {}
    const reordered = { updated_at: 't0', signatures: work.signatures, groups: work.groups, sync: {} }
    expect(isDirty(work, baseline)).toBe(false)
    expect(isDirty(reordered, baseline)).toBe(false)
    expect(changedSections(work, baseline)).toEqual([])
  })
  it('a section answer is taken in under the other unsaved edits', () => {
    const work = JSON.parse(baseline) as Profile
    ;(work.signatures as { html: string }[])[0].html = 'upravené'
    const answered: Profile = { ...saved, dav: [{ id: 'd1' }], updated_at: 't1' }
    const next = rebase(work, baseline, answered, ['dav'])
    expect(work.dav).toEqual([{ id: 'd1' }])
    expect((work.signatures as { html: string }[])[0].html).toBe('upravené')
    expect(changedSections(work, next)).toEqual(['signatures'])
    expect(JSON.parse(next).dav).toEqual([{ id: 'd1' }])
    expect(JSON.parse(next).signatures[0].html).toBe('x')
  })
  it('a document stored meanwhile comes in whole; the edits stay on top and are all a save names', () => {
    const work = JSON.parse(baseline) as Profile
    work.appearance = { font_size: 17 }
    ;(work.groups as { name: string }[])[0].name = 'Moja'
    expect(editedMembers(work, baseline).sort()).toEqual(['appearance', 'groups'])
    // A pull added a signature; an import changed the groups and their accounts.
    const stored: Profile = {
      ...saved,
      signatures: [...(saved.signatures as object[]), { id: 's2', html: 'zo synchronizácie' }],
      groups: [{ id: 'g9', name: 'Import', color: '#000' }],
      account_groups: { 'a@b.sk': 'g9' },
      updated_at: 't2',
    }
    const next = rebase(work, baseline, stored)
    expect(work.signatures).toEqual(stored.signatures)
    expect(work.account_groups).toEqual({ 'a@b.sk': 'g9' })
    expect(work.appearance).toEqual({ font_size: 17 })
    expect((work.groups as { name: string }[])[0].name).toBe('Moja')  // the user's own edit wins where both changed
    expect(work.updated_at).toBe('t2')
    expect(editedMembers(work, next).sort()).toEqual(['appearance', 'groups'])
    expect(changedSections(work, next)).toEqual(['appearance', 'accounts'])
    // Nothing edited: the stored document as it is.
    const clean = JSON.parse(baseline) as Profile
    rebase(clean, baseline, stored)
    expect(clean).toEqual(stored)
  })
  it('a section saves the baseline with only its own members from the working copy', () => {
    const work = JSON.parse(baseline) as Profile
    ;(work.signatures as { html: string }[])[0].html = 'upravené'
    work.ai = { enabled: false }
    const out = savedWith(baseline, pick(work, ['ai', 'rules']))
    expect('rules' in out).toBe(false)
    expect(out.ai).toEqual({ enabled: false })
    expect((out.signatures as { html: string }[])[0].html).toBe('x')
  })
})

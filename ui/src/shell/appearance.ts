// The window's appearance: the profile's, or the preview the settings window shows while it
// is open. Applied to the document only when it differs from what is already applied.

import { shallowRef, watch, type Ref } from 'vue'
import { apply_appearance, detect_platform, same_appearance } from '../lib/appearance'
import type { Appearance, Profile } from '../lib/types'

export function useAppearance(profile: Ref<Profile | null>) {
  const preview = shallowRef<Appearance | null>(null)
  const platform = detect_platform()
  let applied: Appearance | null | undefined

  /** The appearance in effect now. */
  const current = () => preview.value ?? profile.value?.appearance ?? null
  function apply() {
    const a = current()
    if (applied !== undefined && same_appearance(applied, a)) return
    applied = a ? JSON.parse(JSON.stringify(a)) : null
    apply_appearance(document.documentElement, a, platform)
  }
  watch([profile, preview], apply)
  return { preview, current, apply }
}

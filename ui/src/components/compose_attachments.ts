// The composer's attachments: files picked or dropped are read into Base64 up to the size limit;
// an image dropped onto the text goes into the text (the editor takes it), not among them.

import { ref, type Ref } from 'vue'
import { fits, type OutAttachment } from '../lib/compose'

function read_base64(f: File): Promise<string> {
  return new Promise((resolve, reject) => {
    const r = new FileReader()
    r.onload = () => resolve(String(r.result).replace(/^data:[^,]*,/, ''))
    r.onerror = () => reject(r.error)
    r.readAsDataURL(f)
  })
}

export function useComposeAttachments(given: OutAttachment[], error: Ref<string>) {
  const attachments = ref<OutAttachment[]>([...given])
  const dragging = ref(false)

  async function addFiles(files: File[]) {
    for (const f of files) {
      if (!fits(attachments.value, f.size)) {
        error.value = 'Prílohy spolu presahujú 25 MB (' + f.name + ' sa nepridal).'
        continue
      }
      try {
        const data = await read_base64(f)
        attachments.value = [...attachments.value, { name: f.name, mime: f.type || 'application/octet-stream', data }]
      } catch {
        error.value = 'Súbor ' + f.name + ' sa nepodarilo prečítať.'
      }
    }
  }
  function onFiles(e: Event) {
    void addFiles([...((e.target as HTMLInputElement).files ?? [])])
    ;(e.target as HTMLInputElement).value = ''
  }
  function onDrop(e: DragEvent) {
    dragging.value = false
    const files = [...(e.dataTransfer?.files ?? [])]
    if (files.length === 0) return
    e.preventDefault()
    const onBody = (e.target as HTMLElement | null)?.closest?.('.rte-body')
    void addFiles(onBody ? files.filter((f) => !f.type.startsWith('image/')) : files)
  }
  function remove(i: number) {
    attachments.value = attachments.value.filter((_, j) => j !== i)
  }

  return { attachments, dragging, addFiles, onFiles, onDrop, remove }
}

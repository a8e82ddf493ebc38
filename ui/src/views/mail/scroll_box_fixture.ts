// The scrolling box of the list's tests, as jsdom lacks one: it lays nothing out, so the box is
// given a height and a scroll position that it rounds to whole pixels, as an engine does, and
// answers with a scroll event; the list in it stands where the box is scrolled to.

export function scroll_box(height: number) {
  const box = document.createElement('div')
  box.className = 'list-scroll'
  let at = 0
  Object.defineProperty(box, 'clientHeight', { get: () => height })
  Object.defineProperty(box, 'scrollTop', {
    get: () => at,
    set: (v: number) => {
      at = Math.round(v)
      setTimeout(() => box.dispatchEvent(new Event('scroll')))
    },
  })
  return {
    box,
    /** The list in the box, placed where the box is scrolled to. */
    holds: (list: HTMLElement) => {
      list.getBoundingClientRect = () => ({ top: -at }) as DOMRect
    },
  }
}

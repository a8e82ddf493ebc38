// What the mail wall's tests in both engines share: which hits are the wall's, what must never
// load, and the scheduled reply that quotes received HTML.
import { WALL_NEVER } from './remote_vectors.mjs'

export const wall_hits = (hits) => hits.filter((p) => p.startsWith('/wall/'))
// Chromium lets a prefetch through when any of the policy's sources would (here img-src once
// remote images are allowed); before that nothing passes, and with the filter a link never
// reaches the view at all.
export const never = (unfiltered) => (unfiltered ? WALL_NEVER.filter((p) => p !== '/wall/prefetch') : WALL_NEVER)

/** A scheduled reply quoting received HTML with a tracking image, a background and a font on the host H. */
export function quoted_reply(H) {
  const quote =
    `<blockquote><p>Pôvodná správa</p><img src="http://${H}/quote/img" width="20" height="20" alt="sledovač">` +
    `<div style="width:20px;height:20px;background:url(http://${H}/quote/bg)">.</div>` +
    `<style>@font-face{font-family:Q;src:url(http://${H}/quote/font)} blockquote{font-family:Q}</style></blockquote>`
  return { to: ['jan@example.org'], cc: [], bcc: [], read_receipt: false, subject: 'Re: Ponuka', html: `<p>Súhlasím.</p>${quote}`, text: 'Súhlasím.', in_reply_to: '', inline_images: [], attachments: [] }
}

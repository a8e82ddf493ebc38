import { expect, it } from 'vitest'
import { text_to_html } from './mail_text'

it.each([
  ['Viď (https://sk.wikipedia.org/wiki/Most_(stavba)).', 'Viď (<a href="https://sk.wikipedia.org/wiki/Most_(stavba)">https://sk.wikipedia.org/wiki/Most_(stavba)</a>).'],
  ['Píš na jan.novak+x@firma.sk, ďakujem.', 'Píš na <a href="mailto:jan.novak+x@firma.sk">jan.novak+x@firma.sk</a>, ďakujem.'],
  ['www.firma.sk!', '<a href="https://www.firma.sk">www.firma.sk</a>!'],
  ['www.firma bez bodky', 'www.firma bez bodky'],
  ['<b>"x"</b> & http://a.sk/?q="x"', '&lt;b&gt;&quot;x&quot;&lt;/b&gt; &amp; <a href="http://a.sk/?q=">http://a.sk/?q=</a>&quot;x&quot;'],
  ['javascript:alert(1) ostáva text', 'javascript:alert(1) ostáva text'],
])('%s', (text, html) => expect(text_to_html(text)).toBe(html))

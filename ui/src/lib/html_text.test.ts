import { expect, it } from 'vitest'
import { escape_html, text_to_paragraphs } from './html_text'

it('escapes what markup and attribute values read', () => {
  expect(escape_html(`<a href="x" title='y'>&amp;</a>`)).toBe('&lt;a href=&quot;x&quot; title=&#39;y&#39;&gt;&amp;amp;&lt;/a&gt;')
})

it.each([
  ['  Ahoj <Eva>\r\nriadok\n\n\n"dva" & \'tri\'  ', '<p>Ahoj &lt;Eva&gt;<br>riadok</p><p>&quot;dva&quot; &amp; &#39;tri&#39;</p>'],
  [' \n ', ''],
  ['prvý\n   \ndruhý\r\rtretí', '<p>prvý</p><p>druhý</p><p>tretí</p>'],
])('paragraphs of %j', (text, html) => expect(text_to_paragraphs(text)).toBe(html))

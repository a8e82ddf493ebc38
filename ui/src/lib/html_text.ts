// Text put into HTML the program writes itself (drafts, notes, a read receipt, a plain-text
// message): every character that markup or an attribute value could read is escaped.

export const escape_html = (s: string): string =>
  s.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;').replace(/'/g, '&#39;')

/** Paragraphs at blank lines (also lines of spaces only), line breaks inside them kept. */
export function text_to_paragraphs(text: string): string {
  return text
    .replace(/\r\n|\r/g, '\n')
    .split(/\n[ \t]*\n/)
    .map((p) => p.trim())
    .filter((p) => p !== '')
    .map((p) => '<p>' + escape_html(p).replace(/\n/g, '<br>') + '</p>')
    .join('')
}

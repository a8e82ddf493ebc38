// Recipient texts: entries split at commas, semicolons and line breaks outside quotes and angle
// brackets, with a "Surname, Given <address>" name kept together, and their parts.

export function split_entries(text: string): string[] {
  const parts: string[] = []
  let cur = ''
  let quoted = false
  let depth = 0
  for (const c of text) {
    if (c === '"') quoted = !quoted
    else if (!quoted && c === '<') depth++
    else if (!quoted && c === '>') depth = Math.max(0, depth - 1)
    else if (!quoted && depth === 0 && (c === ',' || c === ';' || c === '\n' || c === '\r')) {
      if (cur.trim()) parts.push(cur.trim())
      cur = ''
      continue
    }
    cur += c
  }
  if (cur.trim()) parts.push(cur.trim())
  return parts
}

export function parse_address_list(text: string): string[] {
  const out: string[] = []
  let pending = ''
  for (const part of split_entries(text)) {
    if (!part.includes('@')) {
      pending = pending ? pending + ', ' + part : part
      continue
    }
    if (pending) {
      const name = (pending + ', ' + display_name_of(part)).replace(/,\s*$/, '')
      out.push(format_address(name, address_of(part)))
      pending = ''
    } else out.push(part)
  }
  if (pending) out.push(pending)
  return out
}

export function address_of(entry: string): string {
  const m = /<([^>]*)>/.exec(entry)
  return (m ? m[1] : entry).trim().replace(/^mailto:/i, '')
}

export function display_name_of(entry: string): string {
  const lt = entry.indexOf('<')
  if (lt <= 0) return ''
  let name = entry.slice(0, lt).trim()
  if (name.length >= 2 && name.startsWith('"') && name.endsWith('"')) name = name.slice(1, -1)
  return name.replace(/\\(["\\])/g, '$1').trim()
}

export const is_valid_address = (address: string): boolean =>
  /^[^\s@<>(),;:"]+@[^\s@<>(),;:"]+\.[^\s@<>(),;:"]+$/.test(address)

export function format_address(name: string, address: string): string {
  const n = name.trim()
  if (!n || n.toLowerCase() === address.toLowerCase()) return address
  if (/[",;:<>@()[\]\\.]/.test(n)) return '"' + n.replace(/(["\\])/g, '\\$1') + '" <' + address + '>'
  return n + ' <' + address + '>'
}

export const normalize_address = (entry: string): string =>
  entry.includes('<') ? format_address(display_name_of(entry), address_of(entry)) : address_of(entry)

// Text folded for accent-free matching, the same way the back end folds both sides of
// mail and contact search: lower case, and the accented Latin letters of Slovak, Czech,
// Polish and Western European languages as their plain letter ("Žiadosť" is "ziadost",
// "ß" is "ss"). Other characters stay as they are, lower-cased.

const PLAIN: Record<string, string> = {}
const add = (plain: string, accented: string) => { for (const c of accented) PLAIN[c] = plain }
add('a', 'àáâãäåą')
add('c', 'çćč')
add('d', 'ď')
add('e', 'èéêëęě')
add('i', 'ìíîï')
add('l', 'ĺľł')
add('n', 'ñńň')
add('o', 'òóôõöø')
add('r', 'ŕř')
add('s', 'śš')
add('t', 'ť')
add('u', 'ùúûüů')
add('y', 'ýÿ')
add('z', 'źżž')
PLAIN['ß'] = 'ss'

export function bezdia(text: string): string {
  let out = ''
  for (const ch of (text ?? '').toLowerCase()) out += PLAIN[ch] ?? ch
  return out
}

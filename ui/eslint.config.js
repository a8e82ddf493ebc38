// The front end's lint: the Vue plugin's recommended rules over src/, TypeScript read by
// its own parser inside and outside .vue files. Every finding fails (--max-warnings 0).
import vue from 'eslint-plugin-vue'
import vueParser from 'vue-eslint-parser'
import tsParser from '@typescript-eslint/parser'

// Template layout, not faults: the templates keep the layout they were written in, and
// rewriting every one of them to these rules would bury the history of each line.
const layout = [
  'vue/max-attributes-per-line',
  'vue/singleline-html-element-content-newline',
  'vue/multiline-html-element-content-newline',
  'vue/html-indent',
  'vue/html-self-closing',
  'vue/html-closing-bracket-newline',
  'vue/attributes-order',
]

export default [
  { ignores: ['dist/**', 'node_modules/**', 'e2e/**', 'scripts/**'] },
  ...vue.configs['flat/recommended'],
  {
    files: ['src/**/*.vue'],
    languageOptions: {
      parser: vueParser,
      parserOptions: { parser: tsParser, ecmaVersion: 'latest', sourceType: 'module' },
    },
  },
  {
    files: ['src/**/*.ts'],
    languageOptions: { parser: tsParser, ecmaVersion: 'latest', sourceType: 'module' },
  },
  {
    rules: {
      ...Object.fromEntries(layout.map((r) => [r, 'off'])),
      // One-word names (Icon, Logo, Sidebar, Welcome, Potvrdenie) clash with no HTML element.
      'vue/multi-word-component-names': 'off',
      // A settings tab edits the dialog's draft of the profile in place, and a view's parts
      // set the refs of the composable handed to them: writing inside a prop is the design
      // here. Replacing a prop itself is still a finding.
      'vue/no-mutating-props': ['error', { shallowOnly: true }],
    },
  },
]

// Builds the mail view's own script (src/relay/mail_relay.ts) as one file, dist/mail-relay.js,
// which the program puts into the relayed view's document and admits there by its hash.
import { build } from 'vite'

await build({
  configFile: false,
  logLevel: 'warn',
  build: {
    outDir: new URL('../dist', import.meta.url).pathname,
    emptyOutDir: false,
    minify: true,
    lib: { entry: new URL('../src/relay/mail_relay.ts', import.meta.url).pathname, name: 'mail_relay', formats: ['iife'], fileName: () => 'mail-relay.js' },
  },
})

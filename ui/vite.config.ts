import { defineConfig } from 'vitest/config'
import vue from '@vitejs/plugin-vue'

// Relative base: the same files are served under tarvion:// by the native window and under
// http://127.0.0.1:PORT/ by the browser mode.
export default defineConfig({
  base: './',
  plugins: [vue()],
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    // One script and one style sheet.
    cssCodeSplit: false,
    assetsInlineLimit: 0,
  },
  test: {
    environment: 'node',
    include: ['src/**/*.test.ts'],
  },
})

import { defineConfig } from 'vitest/config'
import vue from '@vitejs/plugin-vue'
import { readFileSync } from 'node:fs'

// The version is written once, as the project's version in the top CMakeLists.txt.
const cmake = readFileSync(new URL('../CMakeLists.txt', import.meta.url), 'utf8')
const version = /project\(tarvion VERSION ([0-9.]+)/.exec(cmake)?.[1]
if (!version) throw new Error('no project version in ../CMakeLists.txt')

// The tests read and write local times in one zone whatever the machine's is: the program's
// home zone. (They pass in far ones too: Pacific/Kiritimati, America/St_Johns.)
if (process.env.VITEST) process.env.TZ = 'Europe/Bratislava'

// Relative base: the same files are served under tarvion:// by the native window and under
// http://127.0.0.1:PORT/ by the browser mode.
export default defineConfig({
  base: './',
  plugins: [vue()],
  // The front end's own version and the moment it was built, fixed into the bundle.
  define: {
    __TARVION_VERSION__: JSON.stringify(version),
    __TARVION_BUILD_TIME__: JSON.stringify(new Date().toISOString()),
  },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    // One style sheet; one start script, and a script file per view loaded on demand.
    cssCodeSplit: false,
    assetsInlineLimit: 0,
  },
  test: {
    environment: 'node',
    include: ['src/**/*.test.ts'],
    // Workers as threads start faster than forks. The files share a worker's module graph
    // (a file that mocks a module loads what uses it afresh): setting up a graph and jsdom per
    // file cost four times the CPU of the tests themselves.
    pool: 'threads',
    isolate: false,
    // No test here is timed: the suite runs beside the browser tests on a busy machine, where a
    // case that takes 2 s alone (a 140,000-character word through the filter) took 7 s.
    testTimeout: 30_000,
  },
})

/// <reference types="vite/client" />
declare module '*.vue' {
  import type { DefineComponent } from 'vue'
  const component: DefineComponent<object, object, unknown>
  export default component
}
declare const __TARVION_VERSION__: string
declare const __TARVION_BUILD_TIME__: string

/** What `sync_status` answers while sync is on. */
export interface SyncStatus {
  url: string
  email: string
  device: string
  last_sync: string
  last_result: string
  /** The last exchange failed; last_result says why. */
  last_failed?: boolean
}

const PLATFORMS: Record<string, string> = { macos: 'Mac', windows: 'Windows', ios: 'iPhone / iPad', android: 'Android', linux: 'Linux' }

export const platform_name = (p: string): string => PLATFORMS[p] ?? p

export const sync_device_default = (platform: string): string => (platform.includes('Mac') ? 'Mac' : 'Zariadenie')

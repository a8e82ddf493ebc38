// The shell's opener: links, files and folders handed to the desktop.
import { invoke_command } from './invoke'

export const open_url = (url: string) => invoke_command<void>('plugin:opener|open_url', { url })
export const open_path = (path: string) => invoke_command<void>('plugin:opener|open_path', { path })
export const reveal_in_folder = (paths: string | string[]) =>
  invoke_command<void>('plugin:opener|reveal_item_in_dir', { paths: Array.isArray(paths) ? paths : [paths] })

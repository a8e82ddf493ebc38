// The CardDAV/CalDAV providers the settings offer: [id sent to dav_add, button text, default account name].
export const DAV_PROVIDERS: [string, string, string][] = [
  ['icloud', 'iCloud', 'iCloud'],
  ['fastmail', 'Fastmail', 'Fastmail'],
  ['nextcloud', 'Nextcloud', 'Nextcloud'],
  ['custom', 'Vlastný', 'Vlastný server'],
]

/** What an account row shows for its provider: the provider's name, never its internal id. */
export function dav_provider_name(id: string): string {
  return DAV_PROVIDERS.find((p) => p[0] === id)?.[2] ?? (id === '' ? 'Vlastný server' : id)
}

// The stand-in's answers to the commands the browser tests need. The function uses nothing
// from outside itself, so the same table can also run inside a page (the native window's
// probe serialises it into its page script).

/**
 * data: version (the program's), ukazka (bool), scena (text), profile, accounts (list), rows (summaries answered for
 * every message list), messages (details by "account|folder|uid"), outbox and outgoing (the
 * scheduled rows and the messages their cancel returns, by id). The table changes
 * data.profile on set_profile.
 */
export function stand_in_commands(data) {
  const rows = data.rows ?? []
  const messages = data.messages ?? {}
  return {
    ukazka_spustenie: () => [data.ukazka === true, data.scena ?? ''],
    app_version: () => data.version,
    get_profile: () => data.profile,
    set_profile: (a) => (data.profile = a.profile),
    list_accounts: () => data.accounts ?? [],
    accounts_missing_password: () => [],
    list_folders: () => ({ folders: [{ name: 'INBOX', display: 'INBOX', delimiter: '/', role: 'INBOX', unread: 0, total: rows.length }], offline: null }),
    cached_all: () => rows,
    cached_headers: () => rows,
    load_older: () => rows,
    sync_all_inboxes: () => ({ rows, zlyhania: [] }),
    sync_folder: () => rows,
    mailto_cakajuce: () => [],
    // data.outbox: the scheduled rows; data.outgoing: the message each entry holds, by id
    // (read for editing, or given back by a cancel).
    outbox_list: () => data.outbox ?? [],
    outbox_message: (a) => data.outgoing?.[a.id] ?? null,
    outbox_cancel: (a) => data.outgoing?.[a.id] ?? null,
    get_message: (a) => {
      const m = messages[`${a.accountId}|${a.folder}|${a.uid}`]
      if (!m) throw 'Správa sa nenašla.'
      return m
    },
  }
}

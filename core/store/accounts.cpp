#include "store/accounts.hpp"

#include "store/batched_delete.hpp"
#include "store/db_row.hpp"
#include "base/ids.hpp"
#include "vault/vault.hpp"

namespace tarvion {
namespace {

constexpr const char* kColumns =
    "id,name,email,imap_host,imap_port,imap_security,smtp_host,smtp_port,smtp_security,username,color,created_at,auth,"
    "authserv_id";
const std::string kSelectOne = std::string("SELECT ") + kColumns + " FROM accounts WHERE id = ?1";
const std::string kSelectAll = std::string("SELECT ") + kColumns + " FROM accounts ORDER BY created_at";
constexpr const char* kSelectEmail = "SELECT email FROM accounts WHERE id = ?1";
constexpr const char* kInsert =
    "INSERT INTO accounts (id,name,email,imap_host,imap_port,imap_security,smtp_host,smtp_port,smtp_security,"
    "username,color,auth,authserv_id) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13)";
constexpr const char* kUpdate =
    "UPDATE accounts SET name=?2, email=?3, imap_host=?4, imap_port=?5, imap_security=?6, smtp_host=?7, "
    "smtp_port=?8, smtp_security=?9, username=?10, color=?11, auth=?12, authserv_id=?13 WHERE id=?1";
constexpr const char* kImport =
    "INSERT OR IGNORE INTO accounts (id,name,email,imap_host,imap_port,imap_security,smtp_host,smtp_port,"
    "smtp_security,username,color,auth,authserv_id) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13)";
// Everything cached for the account, then the account itself, under one hold of the lock;
// its cached mail, which may be a million rows, in batches before it (delete_in_batches), so
// that hold deletes only what a sync wrote meanwhile. Outbox rows stay: they are the user's
// unsent mail, not a cache.
constexpr const char* kCached[] = {"messages", "bodies"};
constexpr const char* kDeletes[] = {
    "DELETE FROM messages WHERE account_id = ?1",
    "DELETE FROM bodies WHERE account_id = ?1",
    "DELETE FROM kept_folders WHERE account_id = ?1",
    "DELETE FROM accounts WHERE id = ?1",
};

// The thirteen written columns in parameter order ?1 … ?13.
template <class Fields>
Status bind_account(db::Statement& st, std::string_view id, const Fields& f) {
  return st.bind_all(id, f.name, f.email, f.imap_host, static_cast<int>(f.imap_port), security_text(f.imap_security),
                     f.smtp_host, static_cast<int>(f.smtp_port), security_text(f.smtp_security), f.username, f.color,
                     f.auth, f.authserv_id);
}

template <class Fields>
Status write_account(const Store& store, const char* sql, std::string_view id, const Fields& f) {
  auto lk = store.lock();
  auto st = lk->prepare(sql);
  if (!st) return fail(st.error());
  if (auto b = bind_account(*st, id, f); !b) return b;
  return st->run();
}

// The account's address, or nullopt when no row has the id. Reads one column only, so a
// row that no longer maps as a whole still answers.
Result<std::optional<std::string>> email_of(const Store& store, std::string_view id) {
  auto lk = store.read();
  auto st = lk->prepare(kSelectEmail);
  if (!st) return fail(st.error());
  if (auto b = st->bind(1, id); !b) return fail(b.error());
  auto row = st->step();
  if (!row) return fail(row.error());
  if (!*row) return std::optional<std::string>{};
  return std::optional<std::string>(st->text(0));
}

}  // namespace

Security parse_security(std::string_view text) { return text == "starttls" ? Security::Starttls : Security::ImplicitTls; }

std::string_view security_text(Security s) { return s == Security::Starttls ? "starttls" : "tls"; }

std::string default_auth() { return kDefaultAuth; }

CoreError account_not_written_error() { return filled_error(CoreErrorKind::Other, ErrorId::AccountNotWritten); }

CoreError account_missing_error() { return filled_error(CoreErrorKind::Other, ErrorId::AccountMissing); }

Result<Account> account_get_existing(const Store& store, std::string_view id) {
  auto account = account_get(store, id);
  if (!account) return fail(account.error());
  if (!*account) return fail(account_missing_error());
  return std::move(**account);
}

Result<Account> account_from_row(const db::Statement& row) {
  db::RowReader r(row);
  // Braced initialisation reads the columns in order, so the first fault is the one kept.
  Account a{r.text(0),
            r.text(1),
            r.text(2),
            r.text(3),
            r.u16(4),
            parse_security(r.text(5)),
            r.text(6),
            r.u16(7),
            parse_security(r.text(8)),
            r.text(9),
            r.text(10),
            r.text(11),
            r.opt_text(12).value_or(default_auth())};
  a.authserv_id = r.opt_text(13).value_or("");
  return r.finish(std::move(a));
}

Result<std::optional<Account>> account_get(const Store& store, std::string_view id) {
  auto lk = store.read();
  auto st = lk->prepare(kSelectOne);
  if (!st) return fail(st.error());
  if (auto b = st->bind(1, id); !b) return fail(b.error());
  auto row = st->step();
  if (!row) return fail(row.error());
  if (!*row) return std::optional<Account>{};
  auto a = account_from_row(*st);
  if (!a) return fail(a.error());
  return std::optional<Account>(std::move(*a));
}

Result<std::vector<Account>> account_list(const Store& store) {
  auto lk = store.read();
  auto st = lk->prepare(kSelectAll);
  if (!st) return fail(st.error());
  return db::collect_rows<Account>(*st, account_from_row);
}

Result<Account> account_insert(const Store& store, const AccountInput& input) {
  auto id = uuid_v4();
  // Without the system's random source there is no safe id; nothing is stored.
  if (!id) return fail(kinded_error(CoreErrorKind::Other, ErrorId::AccountIdFailed, id.error().text));
  if (auto v = vault_set(*id, input.password); !v) return fail(v.error());
  if (auto w = write_account(store, kInsert, *id, input); !w) return fail(w.error());
  auto a = account_get(store, *id);
  if (!a) return fail(a.error());
  if (!*a) return fail(account_not_written_error());
  return std::move(**a);
}

Result<Account> account_update(const Store& store, std::string_view id, const AccountInput& input) {
  // A password for an id without an account would be a secret that belongs to nothing.
  auto email = email_of(store, id);
  if (!email) return fail(email.error());
  if (!*email) return fail(account_missing_error());
  if (!input.password.empty()) {
    if (auto v = vault_set(id, input.password); !v) return fail(v.error());
  }
  if (auto w = write_account(store, kUpdate, id, input); !w) return fail(w.error());
  auto a = account_get(store, id);
  if (!a) return fail(a.error());
  if (!*a) return fail(account_missing_error());
  return std::move(**a);
}

Status account_delete(const Store& store, std::string_view id) {
  // The address names the cached Google token; read it before anything is removed (and
  // on its own, so that a row that no longer maps can still be deleted).
  auto email = email_of(store, id);
  if (!email) return fail(email.error());
  // An id that names no account is an error, not a quiet success: the front end would
  // otherwise report a deletion that never happened.
  if (!*email) return fail(account_missing_error());
  if (auto v = vault_remove(id); !v) return v;
  // A secret must not outlive its account: the cached token goes too.
  if (auto v = vault_remove(google_token_key(**email)); !v) return v;
  for (const char* table : kCached)
    if (auto gone = delete_in_batches(store, table, "account_id = ?1", id); !gone) return gone;
  auto lk = store.lock();
  for (const char* sql : kDeletes) {
    if (auto r = lk->execute(sql, id); !r) return fail(r.error());
  }
  return {};
}

Status accounts_import(const Store& store, const Account& account) {
  return write_account(store, kImport, account.id, account);
}

}  // namespace tarvion

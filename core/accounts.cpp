/*
 * Keeps mail accounts as rows of the SQLite table accounts and their passwords in the vault under
 * the account's id. Writes run through write_account, which binds one shared parameter order for
 * insert, update and import. Reads of whole accounts run through account_from_row, which maps
 * columns by position and stops at the first one that does not fit. Insert and update write the
 * vault before the row, then read the row back, so the caller gets what the database holds. The
 * helpers take the store's lock themselves and release it on return, so those steps do not share
 * one lock.
 */
#include "tarvion/accounts.hpp"

#include <sqlite3.h>

#include "tarvion/ids.hpp"
#include "tarvion/vault.hpp"

namespace tarvion {
namespace {

// account_from_row reads by position in this list (0 is id, 12 is auth), so a column added or
// moved here must move there and in kColumnNames too.
constexpr const char* kColumns =
    "id,name,email,imap_host,imap_port,imap_security,smtp_host,smtp_port,smtp_security,username,color,created_at,auth";
constexpr const char* kColumnNames[] = {"id",        "name",      "email",         "imap_host", "imap_port",
                                        "imap_security", "smtp_host", "smtp_port", "smtp_security", "username",
                                        "color",     "created_at", "auth"};

const std::string kSelectOne = std::string("SELECT ") + kColumns + " FROM accounts WHERE id = ?1";
const std::string kSelectAll = std::string("SELECT ") + kColumns + " FROM accounts ORDER BY created_at";
constexpr const char* kSelectEmail = "SELECT email FROM accounts WHERE id = ?1";
// created_at is not written, so a new row takes the table's own default for it; account_from_row
// then needs that value to be text.
constexpr const char* kInsert =
    "INSERT INTO accounts (id,name,email,imap_host,imap_port,imap_security,smtp_host,smtp_port,smtp_security,"
    "username,color,auth) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12)";
// The id stays ?1 although it comes last in the SQL, which lets bind_account serve this statement
// as well as the inserts.
constexpr const char* kUpdate =
    "UPDATE accounts SET name=?2, email=?3, imap_host=?4, imap_port=?5, imap_security=?6, smtp_host=?7, "
    "smtp_port=?8, smtp_security=?9, username=?10, color=?11, auth=?12 WHERE id=?1";
// OR IGNORE leaves a row with the same id as it is instead of failing, so importing an account
// twice changes nothing.
constexpr const char* kImport =
    "INSERT OR IGNORE INTO accounts (id,name,email,imap_host,imap_port,imap_security,smtp_host,smtp_port,"
    "smtp_security,username,color,auth) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12)";
// Everything cached for the account, then the account itself. Outbox rows stay: they are
// the user's unsent mail, not a cache.
constexpr const char* kDeletes[] = {
    "DELETE FROM messages WHERE account_id = ?1",
    "DELETE FROM bodies WHERE account_id = ?1",
    "DELETE FROM accounts WHERE id = ?1",
};

std::string_view type_name(int t) {
  switch (t) {
    case SQLITE_INTEGER: return "Integer";
    case SQLITE_FLOAT: return "Real";
    case SQLITE_TEXT: return "Text";
    case SQLITE_BLOB: return "Blob";
    default: return "Null";
  }
}

// `col` must be an index into kColumns. A port stored as text in column 4 reads "Invalid column
// type Text at index: 4, name: imap_port".
CoreError wrong_type(const db::Statement& row, int col) {
  return db_error("Invalid column type " + std::string(type_name(sqlite3_column_type(row.raw(), col))) +
                  " at index: " + std::to_string(col) + ", name: " + kColumnNames[col]);
}

// The type is checked first because SQLite's text getter converts: a number would come back as its
// digits instead of being reported.
Result<std::string> text_col(const db::Statement& row, int col) {
  if (sqlite3_column_type(row.raw(), col) != SQLITE_TEXT) return fail(wrong_type(row, col));
  return row.text(col);
}

Result<uint16_t> port_col(const db::Statement& row, int col) {
  if (sqlite3_column_type(row.raw(), col) != SQLITE_INTEGER) return fail(wrong_type(row, col));
  int64_t v = row.int64(col);
  // Checked before the cast, which would wrap: 65536 would turn into port 0. Port 0 itself passes.
  if (v < 0 || v > 65535) {
    return fail(db_error("Integer " + std::to_string(v) + " out of range at index " + std::to_string(col)));
  }
  return static_cast<uint16_t>(v);
}

// The twelve written columns in parameter order ?1 … ?12.
template <class Fields>
Status bind_account(db::Statement& st, std::string_view id, const Fields& f) {
  return st.bind_all(id, f.name, f.email, f.imap_host, static_cast<int>(f.imap_port), security_text(f.imap_security),
                     f.smtp_host, static_cast<int>(f.smtp_port), security_text(f.smtp_security), f.username, f.color,
                     f.auth);
}

// `Fields` is AccountInput or Account; both carry the members that bind_account names. SQLite
// counts an UPDATE that matches no row as done, so account_update checks for the row itself.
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
  auto lk = store.lock();
  auto st = lk->prepare(kSelectEmail);
  if (!st) return fail(st.error());
  if (auto b = st->bind(1, id); !b) return fail(b.error());
  auto row = st->step();
  if (!row) return fail(row.error());
  // No row is a successful answer holding nullopt, which callers tell apart from a failed read.
  if (!*row) return std::optional<std::string>{};
  return std::optional<std::string>(st->text(0));
}

}  // namespace

// Only the exact lower-case "starttls" selects Starttls; other text, an empty one or "STARTTLS"
// included, falls back to ImplicitTls.
Security parse_security(std::string_view text) { return text == "starttls" ? Security::Starttls : Security::ImplicitTls; }

std::string_view security_text(Security s) { return s == Security::Starttls ? "starttls" : "tls"; }

std::string default_auth() { return kDefaultAuth; }

CoreError account_not_written_error() { return other_error("účet sa nezapísal"); }

CoreError account_missing_error() { return other_error("účet neexistuje"); }

// `row` must stand on a row selected with kColumns. Nothing partial is returned: the first column
// of a wrong type or range ends the mapping with its error.
Result<Account> account_from_row(const db::Statement& row) {
  Account a;
  std::string* texts[] = {&a.id, &a.name, &a.email, &a.imap_host};
  for (int c = 0; c < 4; ++c) {
    auto t = text_col(row, c);
    if (!t) return fail(t.error());
    *texts[c] = std::move(*t);
  }
  auto imap_port = port_col(row, 4);
  if (!imap_port) return fail(imap_port.error());
  a.imap_port = *imap_port;
  auto imap_sec = text_col(row, 5);
  if (!imap_sec) return fail(imap_sec.error());
  a.imap_security = parse_security(*imap_sec);
  auto smtp_host = text_col(row, 6);
  if (!smtp_host) return fail(smtp_host.error());
  a.smtp_host = std::move(*smtp_host);
  auto smtp_port = port_col(row, 7);
  if (!smtp_port) return fail(smtp_port.error());
  a.smtp_port = *smtp_port;
  auto smtp_sec = text_col(row, 8);
  if (!smtp_sec) return fail(smtp_sec.error());
  a.smtp_security = parse_security(*smtp_sec);
  // Columns 9 to 11 land in slots 0 to 2, so column 11 fills created_at.
  std::string* rest[] = {&a.username, &a.color, &a.created_at};
  for (int c = 9; c < 12; ++c) {
    auto t = text_col(row, c);
    if (!t) return fail(t.error());
    *rest[c - 9] = std::move(*t);
  }
  // auth is the one column that may be NULL; such a row gets the default, while a non-text value
  // is still an error.
  if (row.is_null(12)) {
    a.auth = default_auth();
  } else {
    auto auth = text_col(row, 12);
    if (!auth) return fail(auth.error());
    a.auth = std::move(*auth);
  }
  return a;
}

Result<std::optional<Account>> account_get(const Store& store, std::string_view id) {
  auto lk = store.lock();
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
  // Held until the return, so the statement is stepped to its end under one lock.
  auto lk = store.lock();
  auto st = lk->prepare(kSelectAll);
  if (!st) return fail(st.error());
  std::vector<Account> out;
  while (true) {
    auto row = st->step();
    if (!row) return fail(row.error());
    if (!*row) break;
    auto a = account_from_row(*st);
    // One row that does not map fails the whole list; the accounts gathered so far are dropped.
    if (!a) return fail(a.error());
    out.push_back(std::move(*a));
  }
  return out;
}

Result<Account> account_insert(const Store& store, const AccountInput& input) {
  auto id = uuid_v4();
  // Without the system's random source there is no safe id; nothing is stored.
  if (!id) return fail(other_error("identifikátor účtu sa nedá vytvoriť: " + id.error().text));
  // The password goes in first, so a vault that refuses it leaves no account row behind.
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
  // An empty password means "keep the stored one", so the other fields can be changed without
  // retyping it.
  if (!input.password.empty()) {
    if (auto v = vault_set(id, input.password); !v) return fail(v.error());
  }
  if (auto w = write_account(store, kUpdate, id, input); !w) return fail(w.error());
  auto a = account_get(store, id);
  if (!a) return fail(a.error());
  // The lock was released since the first check, so the row may be gone by now; the UPDATE then
  // had nothing to change.
  if (!*a) return fail(account_missing_error());
  return std::move(**a);
}

Status account_delete(const Store& store, std::string_view id) {
  // The address names the cached Google token; read it before anything is removed (and
  // on its own, so that a row that no longer maps can still be deleted).
  auto email = email_of(store, id);
  if (!email) return fail(email.error());
  // Secrets go before rows: if the vault fails here, the account row is still there and the delete
  // can be tried again.
  if (auto v = vault_remove(id); !v) return v;
  // A secret must not outlive its account: the cached token goes too.
  if (*email) {
    if (auto v = vault_remove(google_token_key(**email)); !v) return v;
  }
  // Taken only now, after email_of has let go of its own lock and the vault work is over.
  auto lk = store.lock();
  for (const char* sql : kDeletes) {
    if (auto r = lk->execute(sql, id); !r) return fail(r.error());
  }
  return {};
}

// Account carries no password, so the vault is not touched, and the created_at in `account` is not
// stored.
Status accounts_import(const Store& store, const Account& account) {
  return write_account(store, kImport, account.id, account);
}

}  // namespace tarvion

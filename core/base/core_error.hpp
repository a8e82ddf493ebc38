// CoreError: the one error value of the core. Every store, vault, mail-server and
// message operation returns Result<T>; commands turn the error into its display text,
// which the front end shows unchanged, so the prefixes below are user-visible.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "base/error_kind.hpp"

namespace tarvion {

enum class CoreErrorKind { Db, Keyring, Tls, Imap, Smtp, Parse, Other };

struct CoreError {
  CoreErrorKind kind = CoreErrorKind::Other;
  // The carried value's text (SQLite's message, the credential store's message, the I/O
  // error's message, or the text chosen at the place of failure).
  std::string text;
  // Db: SQLite's extended result code. Tls: the operating-system error number when the
  // I/O error came from the system (0 otherwise). Unused by the other kinds.
  int code = 0;
  // Tls: the resolver found no address for the name, which no errno says.
  bool unresolved = false;
  // The row of the table of error kinds the text was made from; None for a text of its own.
  // Callers decide on it (and the commands answer it beside the text), never on the text.
  ErrorId id = ErrorId::None;
  // With an id: the outside words (a server's, a library's) quoted at the end of the text.
  std::string outside;
};

template <class T>
using Result = std::expected<T, CoreError>;

using Status = Result<void>;

inline std::unexpected<CoreError> fail(CoreErrorKind kind, std::string text, int code = 0) {
  return std::unexpected(CoreError{kind, std::move(text), code});
}
inline std::unexpected<CoreError> fail(CoreError e) { return std::unexpected(std::move(e)); }

inline CoreError db_error(std::string text, int code = 0) { return {CoreErrorKind::Db, std::move(text), code}; }
inline CoreError keyring_error(std::string text) { return {CoreErrorKind::Keyring, std::move(text), 0}; }
inline CoreError imap_error(std::string text) { return {CoreErrorKind::Imap, std::move(text), 0}; }
inline CoreError smtp_error(std::string text) { return {CoreErrorKind::Smtp, std::move(text), 0}; }
inline CoreError parse_error(std::string text) { return {CoreErrorKind::Parse, std::move(text), 0}; }
inline CoreError other_error(std::string text) { return {CoreErrorKind::Other, std::move(text), 0}; }
// A CoreError of `kind` whose text is the row of `id` with the outside words quoted after it.
inline CoreError kinded_error(CoreErrorKind kind, ErrorId id, std::string_view outside = {}) {
  return {kind, error_kind_text(id, outside), 0, false, id, outside_words(outside)};
}
// A CoreError of `kind` whose text is the row of `id` with its "{}" filled in order, then
// the outside words quoted.
inline CoreError filled_error(CoreErrorKind kind, ErrorId id, std::initializer_list<std::string_view> fill = {},
                              std::string_view outside = {}) {
  return {kind, error_kind_filled(id, fill, outside), 0, false, id, outside_words(outside)};
}
// `e` told by the row `id` at its place: the row's sentence, e's own words (SQLite's, the
// system's) in quotes after it, e's code kept.
// A row's sentence with Tarvion's own words on what exactly was wrong (error_kind_explained).
inline CoreError explained_error(CoreErrorKind kind, ErrorId id, std::string_view reason) {
  return {kind, error_kind_explained(id, reason), 0, false, id, {}};
}
inline CoreError told_by_row(const CoreError& e, ErrorId id) {
  CoreError out = kinded_error(e.kind, id, e.text);
  out.code = e.code;
  return out;
}
// An I/O error passed on by the connection layer; with an errno it reads like the
// system's message followed by " (os error N)".
CoreError io_error(std::string text);
CoreError os_io_error(int errnum);
// An I/O error of the name resolution: the resolver's own words, marked unresolved.
CoreError resolve_error(std::string text);

// The text without the outside words quoted at its end: the row's sentence alone.
std::string_view core_error_sentence(const CoreError& e);

// The error's row: its own, or the row of the place it happened when it has none.
ErrorId core_error_id(const CoreError& e);

// What went wrong, as every caller decides on it (retry, ask for the password, the disk
// notice, wait for the holder, another way): the kind of the error's row, never its text
// nor the place label beside it.
inline ErrorKind decided_kind(const CoreError& e) { return error_kind_of(core_error_id(e)); }

// Several failures of one call told at once in `shown` (their texts as displayed, joined):
// the first one's row, and so its kind, stands for the call, so that the window decides on
// what went wrong first.
inline CoreError joined_error(const CoreError& first, std::string shown) {
  return {CoreErrorKind::Other, std::move(shown), 0, false, core_error_id(first), {}};
}

// "databáza: …", "trezor hesiel: …", "TLS: …", "IMAP: …", "SMTP: …", "správa: …", or the
// text alone for Other.
std::string core_error_display(const CoreError& e);
// Variant name and the carried value in parentheses, text quoted with escapes:
// Other("a \"b\"").
std::string core_error_debug(const CoreError& e);
std::string_view core_error_kind_name(CoreErrorKind k);

// Writes `text` as a double-quoted literal with backslash escapes (\" \\ \n \r \t \0 and
// \u{XX} for other control characters).
std::string debug_quote(std::string_view text);

}  // namespace tarvion

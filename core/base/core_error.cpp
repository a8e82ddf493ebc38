/*
 * Builds the I/O errors of the connection layer and turns a CoreError into what its readers need:
 * a display text, a debug text, the bare sentence or the id of its row. Most of this is a choice
 * by kind, with the text, code and id in the value refining it. The display form puts a prefix
 * before the text, while the debug form names the kind and quotes the text with escapes.
 */
#include "base/core_error.hpp"

#include <cstdio>
#include <cstring>

namespace tarvion {

// Code 0 says that no system error number is known; core_error_debug chooses its form by it.
CoreError io_error(std::string text) { return {CoreErrorKind::Tls, std::move(text), 0}; }

// The last value sets `unresolved`, the only difference from io_error.
CoreError resolve_error(std::string text) { return {CoreErrorKind::Tls, std::move(text), 0, true}; }

CoreError os_io_error(int errnum) {
  char buf[256];
  // GNU strerror_r returns the message pointer, which may not be buf.
  const char* msg = strerror_r(errnum, buf, sizeof buf);
  // The number goes into both the text and the code, so callers need not parse it back. Error 2
  // reads "No such file or directory (os error 2)" in the C locale.
  return {CoreErrorKind::Tls, std::string(msg) + " (os error " + std::to_string(errnum) + ")", errnum};
}

std::string_view core_error_kind_name(CoreErrorKind k) {
  switch (k) {
    case CoreErrorKind::Db: return "Db";
    case CoreErrorKind::Keyring: return "Keyring";
    case CoreErrorKind::Tls: return "Tls";
    case CoreErrorKind::Imap: return "Imap";
    case CoreErrorKind::Smtp: return "Smtp";
    case CoreErrorKind::Parse: return "Parse";
    case CoreErrorKind::Other: return "Other";
  }
  // Reached only by a value outside the enumeration. Without a default label above, the compiler
  // can warn when a new kind is not handled.
  return "Other";
}

// The result is a view into e.text, so it holds only as long as `e` lives unchanged.
std::string_view core_error_sentence(const CoreError& e) {
  std::string_view text = e.text;
  if (e.outside.empty()) return text;
  // Must match the end of the text exactly, leading space and quotation marks included: "Failed
  // („busy“)" with "busy" outside gives "Failed". A text that ends otherwise comes back whole.
  std::string quoted = " („" + e.outside + "“)";
  return text.ends_with(quoted) ? text.substr(0, text.size() - quoted.size()) : text;
}

ErrorId core_error_id(const CoreError& e) {
  // An id of its own wins over the kind. decided_kind builds on this answer, so a changed row
  // below also changes what callers decide.
  if (e.id != ErrorId::None) return e.id;
  switch (e.kind) {
    case CoreErrorKind::Db: return ErrorId::DbFailed;
    case CoreErrorKind::Keyring: return ErrorId::KeyringFailed;
    case CoreErrorKind::Tls: return ErrorId::ConnectionFailed;
    case CoreErrorKind::Imap: return ErrorId::ImapFailed;
    case CoreErrorKind::Smtp: return ErrorId::SmtpFailed;
    case CoreErrorKind::Parse: return ErrorId::MessageUnreadable;
    case CoreErrorKind::Other: return ErrorId::Failed;
  }
  return ErrorId::Failed;
}

// Each prefix brings its own colon and space, so the empty one of Other leaves the text as it is.
static std::string_view prefix(CoreErrorKind k) {
  switch (k) {
    case CoreErrorKind::Db: return "databáza: ";
    case CoreErrorKind::Keyring: return "trezor hesiel: ";
    case CoreErrorKind::Tls: return "TLS: ";
    case CoreErrorKind::Imap: return "IMAP: ";
    case CoreErrorKind::Smtp: return "SMTP: ";
    case CoreErrorKind::Parse: return "správa: ";
    case CoreErrorKind::Other: return "";
  }
  return "";
}

std::string core_error_display(const CoreError& e) {
  std::string out(prefix(e.kind));
  out += e.text;
  return out;
}

std::string debug_quote(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  // Unsigned, so that UTF-8 bytes from 0x80 up are not taken for control characters and pass
  // through unchanged.
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char buf[12];
          std::snprintf(buf, sizeof buf, "\\u{%x}", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

std::string core_error_debug(const CoreError& e) {
  std::string out(core_error_kind_name(e.kind));
  out += '(';
  switch (e.kind) {
    case CoreErrorKind::Db:
      // The database error's own structure: its extended code and message.
      out += "SqliteFailure(Error { extended_code: " + std::to_string(e.code) + " }, Some(" +
             debug_quote(e.text) + "))";
      break;
    case CoreErrorKind::Tls:
      // A text from os_io_error already ends in its number, so that number shows twice here, in
      // `code` and inside `message`.
      if (e.code != 0) {
        out += "Os { code: " + std::to_string(e.code) + ", message: " + debug_quote(e.text) + " }";
      } else {
        out += "Custom { error: " + debug_quote(e.text) + " }";
      }
      break;
    // The other kinds show their text alone; a code set on them is not printed.
    default:
      out += debug_quote(e.text);
  }
  out += ')';
  return out;
}

}  // namespace tarvion

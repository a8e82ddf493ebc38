/*
 * Builds, classifies and words the errors of the IMAP client. An error keeps its kind and raw
 * data, and the message is made on request, so code can decide by kind without reading the text.
 */
#include "tarvion/imap/error.hpp"

#include <cstdio>

namespace tarvion::imap {

ImapLibError validate_error(char c) {
  ImapLibError e{ImapErrorKind::Validate, {}, {}, c, 0};
  return e;
}

std::string escape_char_debug(char c) {
  auto u = static_cast<unsigned char>(c);
  std::string out = "'";
  switch (c) {
    case '\0': out += "\\0"; break;
    case '\t': out += "\\t"; break;
    case '\r': out += "\\r"; break;
    case '\n': out += "\\n"; break;
    case '\'': out += "\\'"; break;
    case '\\': out += "\\\\"; break;
    default:
      if (u < 0x20 || u == 0x7f) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "\\u{%x}", u);
        out += buf;
      } else {
        out += c;
      }
  }
  out += "'";
  return out;
}

// The client makes both kinds from a tagged completion, so the refused command is over.
bool server_refused(const ImapLibError& e) { return e.kind == ImapErrorKind::No || e.kind == ImapErrorKind::Bad; }

// A tagged BYE comes as ParseInvalid with the reply as its detail, so that text is searched.
bool connection_ended(const ImapLibError& e) {
  return e.kind == ImapErrorKind::Io || e.kind == ImapErrorKind::ConnectionLost ||
         (e.kind == ImapErrorKind::ParseInvalid && e.detail.find("BYE") != std::string::npos);
}

// Parse errors leave their detail out of the message; whoever needs the server's text must read
// the field.
std::string imap_error_text(const ImapLibError& e) {
  switch (e.kind) {
    case ImapErrorKind::Io:
    case ImapErrorKind::TooLarge: return e.detail;
    case ImapErrorKind::Bad: return "Bad Response: " + e.detail;
    case ImapErrorKind::No: return "No Response: " + e.detail;
    case ImapErrorKind::ConnectionLost: return "Connection Lost";
    case ImapErrorKind::ParseInvalid: return "Unable to parse status response";
    case ImapErrorKind::ParseUnexpected: return "Encountered unexpected parse response";
    case ImapErrorKind::ParseAuthentication: return "Unable to parse authentication response";
    case ImapErrorKind::ParseDataNotUtf8: return "Unable to parse data as UTF-8 text";
    case ImapErrorKind::Validate: return "Invalid character in input: " + escape_char_debug(e.character);
    case ImapErrorKind::Append: return "Could not append mail to mailbox";
  }
  return {};
}

}  // namespace tarvion::imap

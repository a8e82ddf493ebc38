#include "tarvion/imap/args.hpp"

namespace tarvion::imap {

namespace {
ImapResult<std::string> reject_any_of(std::string_view text, std::string_view forbidden) {
  auto at = text.find_first_of(forbidden);
  if (at != std::string_view::npos) return std::unexpected(validate_error(text[at]));
  return std::string(text);
}
}  // namespace

ImapResult<std::string> quote_imap_argument(std::string_view text) {
  auto checked = reject_line_break_argument(text);
  if (!checked) return checked;
  std::string out = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

ImapResult<std::string> reject_line_break_argument(std::string_view text) { return reject_any_of(text, "\r\n"); }

ImapResult<std::string> reject_whitespace_argument(std::string_view text) {
  return reject_any_of(text, std::string_view("\t\n\f\r ", 5));
}

bool needs_literal(std::string_view text) {
  for (char c : text)
    if (c == '\0' || static_cast<unsigned char>(c) >= 0x80) return true;
  return false;
}

}  // namespace tarvion::imap

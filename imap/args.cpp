/*
 * Checks text before it enters an IMAP command line and puts it in quoted form. Each reject
 * function scans the bytes in order and answers a copy of the text or a validation error carrying
 * the first forbidden byte.
 */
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
  // With control characters refused first, only backslash and double quote are left to escape: a"b
  // becomes "a\"b".
  auto checked = reject_control_argument(text);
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

ImapResult<std::string> reject_unsendable_argument(std::string_view text) {
  // The explicit length 3 keeps the NUL in the set; a view made from the bare literal would end
  // before it.
  return reject_any_of(text, std::string_view("\r\n\0", 3));
}

ImapResult<std::string> reject_control_argument(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return std::unexpected(validate_error(c));
  return std::string(text);
}

ImapResult<std::string> reject_whitespace_argument(std::string_view text) {
  return reject_any_of(text, std::string_view("\t\n\f\r ", 5));
}

bool needs_literal(std::string_view text) {
  for (char c : text)
    if (c == '\0' || static_cast<unsigned char>(c) >= 0x80) return true;
  return false;
}

}  // namespace tarvion::imap

/*
 * Turns typed text into a checked Mailbox and prepares addresses for transport. parse_mailbox only
 * splits the text at its angle brackets; make_mailbox then trims and checks the address and cleans
 * the name. The check runs user first, then domain, then a trial conversion by transport_address,
 * and the first failure decides the text the user gets. A Mailbox holds the address as typed, so
 * whoever sends it converts it with transport_address.
 */
#include "mail/mailbox.hpp"

#include <unicode/uidna.h>

#include <memory>

#include "base/ascii.hpp"
#include "base/unicode_text.hpp"
#include "base/utf8.hpp"

namespace tarvion {

namespace {

std::unexpected<std::string> bad(std::string_view why) { return std::unexpected(std::string(why)); }

// Characters of a dot-atom local part (RFC 5322 atext), plus any non-ASCII (RFC 6531).
bool user_char(unsigned char c) {
  // Accepts any byte of a multi-byte character by itself; valid_user checks afterwards that the
  // bytes form valid UTF-8.
  if (c >= 0x80) return true;
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-/=?^_`{|}~.").find(static_cast<char>(c)) != std::string_view::npos;
}

// user_char lets dots through, so their places are checked here: ".a", "a." and "a..b" all fail.
// The limit of 64 counts bytes, not characters: 33 two-byte letters make 66 and are refused.
bool valid_user(std::string_view user) {
  if (user.empty() || user.size() > 64 || user.front() == '.' || user.back() == '.') return false;
  if (user.find("..") != std::string_view::npos) return false;
  for (unsigned char c : user)
    if (!user_char(c)) return false;
  return utf8_valid(user);
}

bool valid_domain(std::string_view domain) {
  if (domain.empty() || domain.size() > 255) return false;
  if (domain.front() == '[') {
    // The size test refuses "[]"; a lone "[" already fails because its last character is not "]".
    if (domain.back() != ']' || domain.size() < 3) return false;
    for (unsigned char c : domain.substr(1, domain.size() - 2))
      if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == '.' || c == ':' ||
            c == 'v' || c == 'V'))
        return false;
    return true;
  }
  // Walks the labels between dots. Two dots in a row, or one at either end, give an empty label
  // and fail, so "example.org." is refused.
  size_t start = 0;
  while (true) {
    size_t dot = domain.find('.', start);
    std::string_view label = domain.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    for (unsigned char c : label)
      if (!(c >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'))
        return false;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return utf8_valid(domain);
}

std::expected<std::string, std::string> check_address(std::string_view address) {
  size_t at = address.rfind('@');
  if (at == std::string_view::npos || at == 0 || at + 1 == address.size()) return bad("Missing domain or user");
  if (!valid_user(address.substr(0, at))) return bad("Invalid email user");
  // The converted address is thrown away here; only whether the conversion succeeds matters.
  if (!valid_domain(address.substr(at + 1)) || !transport_address(address)) return bad("Invalid email domain");
  return std::string(address);
}

// A display name as typed; surrounding double quotes are the user's quoting, not part
// of the name.
std::string clean_name(std::string_view name) {
  // Trimmed before the quotes are looked for, so that spaces around them do not hide them. The
  // size test keeps a single quote character from counting as both ends.
  name = trim_white(name);
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
  // Trimmed again, because removing quotes or controls can bare new spaces: a quoted " Ann "
  // becomes Ann. The copy is made while the temporary behind the view still lives.
  return std::string(trim_white(strip_controls(name)));
}

bool ascii(std::string_view text) {
  for (unsigned char c : text)
    if (c >= 0x80) return false;
  return true;
}

struct IdnaClose {
  void operator()(UIDNA* idna) const { uidna_close(idna); }
};

// Every label checked, as RFC 5891 asks of a name that is looked up: an ASCII domain with
// an "xn--" label must decode, any other must map.
std::optional<std::string> domain_a_labels(std::string_view domain) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UIDNA, IdnaClose> idna(uidna_openUTS46(
      UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE | UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ,
      &status));
  if (U_FAILURE(status)) return std::nullopt;
  // Room for the A-labels, which can be longer than the UTF-8 they come from. A result that still
  // does not fit comes back as a failed status, not as a cut name.
  std::string out(domain.size() * 4 + 64, '\0');
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  int32_t n = uidna_nameToASCII_UTF8(idna.get(), domain.data(), static_cast<int32_t>(domain.size()), out.data(),
                                     static_cast<int32_t>(out.size()), &info, &status);
  // ICU reports in two places: `status` when the call itself failed, `info.errors` when the name
  // breaks a rule though the call went through. Both must be clear before the output is used.
  if (U_FAILURE(status) || n <= 0 || info.errors != 0) return std::nullopt;
  out.resize(static_cast<size_t>(n));
  return out;
}

}  // namespace

std::optional<std::string> transport_address(std::string_view address) {
  size_t at = address.rfind('@');
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view domain = address.substr(at + 1);
  // An address literal, or a plain ASCII name without A-labels, goes as typed.
  auto has_a_label = [](std::string_view d) {
    // The prefix counts in any case and only at the start of a label: "XN--" and "a.xn--" match,
    // "axn--" does not.
    std::string lower = ascii_lower(d);
    return lower.starts_with("xn--") || lower.find(".xn--") != std::string::npos;
  };
  if (domain.starts_with('[') || (ascii(domain) && !has_a_label(domain))) return std::string(address);
  auto labels = domain_a_labels(domain);
  if (!labels) return std::nullopt;
  return std::string(address.substr(0, at + 1)) + *labels;
}

// Without an @ rfind answers npos, and the whole text is tested as the local part.
bool needs_smtputf8(std::string_view address) { return !ascii(address.substr(0, address.rfind('@'))); }

std::string strip_controls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    size_t start = i;
    // Works by code point, not by byte: the second byte of "č" (C4 8D) lies in the control range
    // but belongs to a letter and must stay. What is kept is copied in its original bytes.
    char32_t c = utf8_next(text, i);
    if (!is_control_char(c)) out.append(text.substr(start, i - start));
  }
  return out;
}

std::expected<Mailbox, std::string> make_mailbox(std::string_view name, std::string_view address) {
  auto checked = check_address(trim_white(address));
  if (!checked) return std::unexpected(checked.error());
  return Mailbox{clean_name(name), std::move(*checked)};
}

std::expected<Mailbox, std::string> parse_mailbox(std::string_view text) {
  std::string_view t = trim_white(text);
  if (t.empty()) return bad("Invalid input");
  size_t lt = t.find('<');
  size_t gt = t.find('>');
  if (lt == std::string_view::npos && gt == std::string_view::npos) {
    if (t.find_first_of(" \t\r\n\",;()") != std::string_view::npos && t.find('@') != std::string_view::npos)
      return bad("Invalid input");
    return make_mailbox("", t);
  }
  // Exactly one pair is accepted, and its ">" must end the text. Quotes give no shelter: a bracket
  // inside a quoted name is refused too.
  if (lt == std::string_view::npos || gt == std::string_view::npos || gt < lt || t.back() != '>' ||
      t.find('<', lt + 1) != std::string_view::npos || gt + 1 != t.size())
    return bad("Unbalanced angle bracket");
  return make_mailbox(t.substr(0, lt), t.substr(lt + 1, gt - lt - 1));
}

}  // namespace tarvion

/*
 * Splits a URL into normalized parts the way a browser does and writes them back as text.
 * read_web_url cleans the input, takes the scheme and uses it to choose how the rest is cut;
 * read_authority and read_path then fill one WebUrl, and the query and fragment come last. Hosts
 * go through read_host, which picks the IPv6, plain, domain or IPv4 route, so different spellings
 * of a host come out alike. A part that cannot be parsed makes the whole result nullopt.
 */
#include "base/web_url.hpp"

#include <unicode/uidna.h>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "base/ascii.hpp"
#include "base/utf8.hpp"

namespace tarvion {

namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
int hex_value(char c) {
  if (is_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The percent-encode sets of the standard, by the byte (every non-ASCII byte is in all).
enum class Encode { C0, Fragment, Query, SpecialQuery, Path, Userinfo };

// '%' is in none of the sets, so escapes already in the input pass through unchanged and are not
// encoded twice.
bool encoded(unsigned char c, Encode set) {
  if (c < 0x20 || c > 0x7E) return true;
  auto query = [c] { return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>'; };
  auto path = [&] { return query() || c == '?' || c == '`' || c == '{' || c == '}'; };
  switch (set) {
    case Encode::C0: return false;
    case Encode::Fragment: return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
    case Encode::Query: return query();
    case Encode::SpecialQuery: return query() || c == '\'';
    case Encode::Path: return path();
    case Encode::Userinfo:
      return path() || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' || (c >= '[' && c <= '^') || c == '|';
  }
  return true;
}

std::string percent_encode(std::string_view s, Encode set) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size());
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (!encoded(c, set)) {
      out += ch;
      continue;
    }
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

// An incomplete or malformed escape such as "%4" or "%zz" stays as written. The decoded bytes need
// not be valid UTF-8, so read_host repairs them before it converts the domain.
std::string percent_decode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && hex_value(s[i + 1]) >= 0 && hex_value(s[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(s[i + 1]) * 16 + hex_value(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Schemes without an entry, "file" among them, give nullopt, which never equals a port number, so
// read_authority keeps any port written for them.
std::optional<uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

// ---- IPv6 ----------------------------------------------------------------------------------

std::optional<std::array<uint16_t, 8>> read_ipv6(std::string_view s) {
  // Eight zeroed pieces; piece is the next one to fill. compress is the index just after the piece
  // that "::" stands for, or -1 while none has been seen.
  std::array<uint16_t, 8> a{};
  int piece = 0, compress = -1;
  size_t p = 0;
  const size_t n = s.size();
  if (p < n && s[p] == ':') {
    // A leading colon is valid only as part of "::". Piece 0 then stays zero and filling goes on
    // at piece 1.
    if (p + 1 >= n || s[p + 1] != ':') return std::nullopt;
    p += 2;
    compress = ++piece;
  }
  while (p < n) {
    if (piece == 8) return std::nullopt;
    if (s[p] == ':') {
      // A second "::" would leave the number of zeros in each gap ambiguous.
      if (compress != -1) return std::nullopt;
      ++p;
      compress = ++piece;
      continue;
    }
    unsigned value = 0;
    size_t length = 0;
    while (length < 4 && p < n && hex_value(s[p]) >= 0) {
      value = value * 16 + static_cast<unsigned>(hex_value(s[p]));
      ++p;
      ++length;
    }
    if (p < n && s[p] == '.') {
      if (length == 0) return std::nullopt;
      // The digits just read as hexadecimal belong to a dotted IPv4 tail, so step back and read
      // them again as decimal. The tail fills two pieces, hence the limit of 6 on the next line.
      p -= length;
      if (piece > 6) return std::nullopt;
      int seen = 0;
      while (p < n) {
        int part = -1;
        if (seen > 0) {
          if (s[p] != '.' || seen >= 4) return std::nullopt;
          ++p;
        }
        if (p >= n || !is_digit(s[p])) return std::nullopt;
        while (p < n && is_digit(s[p])) {
          const int digit = s[p] - '0';
          // The first digit replaces the -1 marker. A further digit after a zero is refused, so
          // "01" fails while "0" is valid.
          if (part == -1) part = digit;
          else if (part == 0) return std::nullopt;
          else part = part * 10 + digit;
          if (part > 255) return std::nullopt;
          ++p;
        }
        // Two decimal parts share a piece: "1.2" gives 1 * 0x100 + 2 = 0x0102. The index moves on
        // only after the second and fourth part.
        a[piece] = static_cast<uint16_t>(a[piece] * 0x100 + part);
        ++seen;
        if (seen == 2 || seen == 4) ++piece;
      }
      if (seen != 4) return std::nullopt;
      break;
    }
    if (p < n && s[p] == ':') {
      ++p;
      // A single colon at the very end has no piece after it. In "1::" another colon follows, and
      // the next round takes it as the compression.
      if (p >= n) return std::nullopt;
    } else if (p < n) {
      return std::nullopt;
    }
    a[piece++] = static_cast<uint16_t>(value);
  }
  // The pieces read after "::" move to the end, leaving zeros in the gap. For "::1", piece is 2
  // and compress is 1, so one swap exchanges a[1] and a[7]. Without "::", exactly eight pieces are
  // required.
  if (compress != -1) {
    int swaps = piece - compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(a[piece], a[compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return std::nullopt;
  }
  return a;
}

std::string ipv6_text(const std::array<uint16_t, 8>& a) {
  // Starting at length 1 means that a lone zero piece is not shortened, and the strict comparison
  // below keeps the first of equally long runs.
  int best = -1, best_len = 1;
  for (int i = 0; i < 8;) {
    if (a[i] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && a[j] == 0) ++j;
    if (j - i > best_len) best = i, best_len = j - i;
    i = j;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "[";
  for (int i = 0; i < 8; ++i) {
    if (i == best) {
      // After an earlier piece one colon is already written, so one more completes "::"; at the
      // start both are needed. 1:0:0:0:0:0:0:1 thus becomes "[1::1]".
      out += i == 0 ? "::" : ":";
      i += best_len - 1;
      continue;
    }
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const int d = (a[i] >> shift) & 15;
      // Leading zeros are dropped, but the last digit is written even when it is zero, so a zero
      // piece outside the run prints as "0".
      if (d || started || shift == 0) out += kHex[d], started = true;
    }
    if (i != 7) out += ':';
  }
  return out + "]";
}

// ---- IPv4 ----------------------------------------------------------------------------------

// One part in decimal, octal ("0" first) or hexadecimal ("0x" first); saturates far above
// any part that could be valid.
std::optional<uint64_t> ipv4_number(std::string_view s) {
  // An empty part is no number, yet "0x" with nothing after it counts as 0, since the prefix is
  // removed after this test. A lone "0" is read as decimal, and "08" fails because 8 is no octal
  // digit.
  if (s.empty()) return std::nullopt;
  int radix = 10;
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    radix = 16;
    s.remove_prefix(2);
  } else if (s.size() >= 2 && s[0] == '0') {
    radix = 8;
    s.remove_prefix(1);
  }
  uint64_t v = 0;
  for (char c : s) {
    const int d = hex_value(c);
    if (d < 0 || d >= radix) return std::nullopt;
    // The cap of 2^40 keeps long digit strings from overflowing 64 bits, while staying above the
    // largest limit that ipv4_text tests against, 2^32.
    v = std::min<uint64_t>(v * static_cast<uint64_t>(radix) + static_cast<uint64_t>(d), uint64_t{1} << 40);
  }
  return v;
}

std::vector<std::string_view> dot_parts(std::string_view host) {
  std::vector<std::string_view> parts = split_on(host, '.');
  // One trailing dot is allowed, so "1.2.3.4." has four parts; other empty parts stay and later
  // fail as numbers.
  if (parts.size() > 1 && parts.back().empty()) parts.pop_back();
  return parts;
}

bool ends_in_number(std::string_view host) {
  std::vector<std::string_view> parts = split_on(host, '.');
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  std::string_view last = parts.back();
  bool digits = !last.empty();
  for (char c : last) digits = digits && is_digit(c);
  return digits || ipv4_number(last).has_value();
}

std::optional<std::string> ipv4_text(std::string_view host) {
  std::vector<std::string_view> parts = dot_parts(host);
  if (parts.size() > 4) return std::nullopt;
  std::vector<uint64_t> numbers;
  for (auto p : parts) {
    auto n = ipv4_number(p);
    if (!n) return std::nullopt;
    numbers.push_back(*n);
  }
  for (size_t i = 0; i + 1 < numbers.size(); ++i)
    if (numbers[i] > 255) return std::nullopt;
  // The last number fills all the bytes that the earlier ones leave over. With two parts the limit
  // is 2^24, so "127.1" is 127 * 2^24 + 1, written as 127.0.0.1.
  const uint64_t limit = uint64_t{1} << (8 * (5 - numbers.size()));
  if (numbers.back() >= limit) return std::nullopt;
  uint64_t v = numbers.back();
  for (size_t i = 0; i + 1 < numbers.size(); ++i) v += numbers[i] << (8 * (3 - i));
  return std::to_string(v >> 24) + "." + std::to_string((v >> 16) & 255) + "." + std::to_string((v >> 8) & 255) +
         "." + std::to_string(v & 255);
}

// ---- domains -------------------------------------------------------------------------------

const UIDNA* uts46() {
  // Opened on first use and shared from then on; a failed open is remembered as null, and
  // idna_convert then gives nullopt.
  static const UIDNA* idna = [] {
    UErrorCode status = U_ZERO_ERROR;
    UIDNA* made = uidna_openUTS46(
        UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE,
        &status);
    return U_SUCCESS(status) ? made : nullptr;
  }();
  return idna;
}

// What the standard does not check (CheckHyphens and VerifyDnsLength are off).
constexpr uint32_t kIgnoredIdnaErrors = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                        UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                        UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

// Runs one of ICU's two name conversions, to ASCII or to Unicode. A first buffer that is too small
// makes ICU report the length it needs, and the second round uses that size.
template <class Convert>
std::optional<std::string> idna_convert(std::string_view name, Convert convert) {
  const UIDNA* idna = uts46();
  if (!idna) return std::nullopt;
  std::string out(name.size() * 4 + 64, '\0');
  for (int round = 0; round < 2; ++round) {
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const int32_t len = convert(idna, name.data(), static_cast<int32_t>(name.size()), out.data(),
                                static_cast<int32_t>(out.size()), &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out.assign(static_cast<size_t>(len) + 1, '\0');
      continue;
    }
    // ICU reports problems with the name itself in info.errors, separately from status, so both
    // must be looked at.
    if (U_FAILURE(status) || (info.errors & ~kIgnoredIdnaErrors) != 0) return std::nullopt;
    out.resize(static_cast<size_t>(len));
    return out;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> domain_to_ascii(std::string_view domain) {
  bool ascii = true;
  for (char c : domain) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  // A plain ASCII name needs only lower case. One with an "xn--" label still goes through ICU,
  // which checks that the encoded label is valid.
  if (ascii) {
    std::string lowered = ascii_lower(domain);
    bool ace = false;
    for (auto label : split_on(lowered, '.')) ace = ace || label.starts_with("xn--");
    if (!ace) return lowered;
  }
  return idna_convert(domain, uidna_nameToASCII_UTF8);
}

namespace {

bool forbidden_host_char(unsigned char c) {
  return c == 0 || c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '#' || c == '/' || c == ':' || c == '<' ||
         c == '>' || c == '?' || c == '@' || c == '[' || c == '\\' || c == ']' || c == '^' || c == '|';
}

// A '%' still present after decoding did not start a valid escape, or came from "%25"; either way
// the domain is refused.
bool forbidden_domain_char(unsigned char c) { return forbidden_host_char(c) || c < 0x20 || c == '%' || c == 0x7F; }

std::optional<std::string> read_host(std::string_view text, bool special) {
  if (text.starts_with('[')) {
    if (!text.ends_with(']') || text.size() < 2) return std::nullopt;
    auto a = read_ipv6(text.substr(1, text.size() - 2));
    if (!a) return std::nullopt;
    return ipv6_text(*a);
  }
  // Hosts of other schemes are not decoded, lower-cased or read as IPv4; bytes outside printable
  // ASCII are only percent-encoded.
  if (!special) {
    for (char c : text)
      if (forbidden_host_char(static_cast<unsigned char>(c))) return std::nullopt;
    return percent_encode(text, Encode::C0);
  }
  // Decoding comes before the domain conversion and the character check after it, so the check
  // sees the final name: "a%2Fb.com" becomes "a/b.com" and is refused, while "EXAMPLE%2Ecom"
  // becomes "example.com".
  auto ascii = domain_to_ascii(utf8_lossy(percent_decode(text)));
  if (!ascii || ascii->empty()) return std::nullopt;
  for (char c : *ascii)
    if (forbidden_domain_char(static_cast<unsigned char>(c))) return std::nullopt;
  if (ends_in_number(*ascii)) return ipv4_text(*ascii);
  return ascii;
}

// ---- the parts -----------------------------------------------------------------------------

bool single_dot(std::string_view s) { return s == "." || ascii_lower(s) == "%2e"; }
// A dot may also be written as "%2e" in either case, so an escaped ".." climbs a level just as a
// plain one does.
bool double_dot(std::string_view s) {
  std::string l = ascii_lower(s);
  return l == ".." || l == ".%2e" || l == "%2e." || l == "%2e%2e";
}

// The path from its first character to before "?" or "#", into its segments.
void read_path(std::string_view text, bool special, WebUrl& u) {
  auto slash = [special](char c) { return c == '/' || (special && c == '\\'); };
  std::vector<std::string> segments;
  // The leading slash is implied by the first segment. An empty path becomes "/" for a special
  // scheme, through one empty segment, and stays empty for the others.
  if (!text.empty() && slash(text.front())) text.remove_prefix(1);
  else if (!special && text.empty()) return;
  for (size_t start = 0;;) {
    size_t end = start;
    while (end < text.size() && !slash(text[end])) ++end;
    const bool last = end >= text.size();
    std::string_view part = text.substr(start, end - start);
    if (double_dot(part)) {
      // ".." at the root has nothing to remove and is ignored. As the last segment it leaves an
      // empty one behind to keep the closing slash: "/a/b/.." becomes "/a/".
      if (!segments.empty()) segments.pop_back();
      if (last) segments.emplace_back();
    } else if (single_dot(part)) {
      if (last) segments.emplace_back();
    } else {
      segments.push_back(percent_encode(part, Encode::Path));
    }
    if (last) break;
    start = end + 1;
  }
  for (const auto& s : segments) u.path += "/" + s;
  // Without a host, a path starting with "//" would be taken for a host when the written URL is
  // read again; the "/." in front prevents that.
  if (!u.host && segments.size() > 1 && segments.front().empty()) u.path = "/." + u.path;
}

// userinfo@host:port; false when it does not parse.
bool read_authority(std::string_view authority, bool special, WebUrl& u) {
  std::string_view host_port = authority;
  // The last '@' ends the userinfo, so the host of "a@b@host" is "host" and the user name is
  // "a%40b".
  if (size_t at = authority.rfind('@'); at != std::string_view::npos) {
    std::string_view userinfo = authority.substr(0, at);
    host_port = authority.substr(at + 1);
    // Only the first colon separates name and password; later ones belong to the password and are
    // encoded, so "u:p:q" gives the password "p%3Aq".
    const size_t colon = userinfo.find(':');
    u.username = percent_encode(userinfo.substr(0, colon), Encode::Userinfo);
    if (colon != std::string_view::npos) u.password = percent_encode(userinfo.substr(colon + 1), Encode::Userinfo);
    if (host_port.empty()) return false;
  }
  size_t colon = std::string_view::npos;
  bool in_brackets = false;
  for (size_t i = 0; i < host_port.size(); ++i) {
    // Colons inside brackets belong to an IPv6 address and do not start the port: in "[::1]:8080"
    // only the last one does.
    if (host_port[i] == '[') in_brackets = true;
    else if (host_port[i] == ']') in_brackets = false;
    else if (host_port[i] == ':' && !in_brackets) {
      colon = i;
      break;
    }
  }
  std::string_view host_text = host_port.substr(0, colon);
  if (host_text.empty() && (special || colon != std::string_view::npos)) return false;
  if (colon != std::string_view::npos) {
    std::string_view port = host_port.substr(colon + 1);
    uint32_t value = 0;
    for (char c : port) {
      if (!is_digit(c)) return false;
      value = value * 10 + static_cast<uint32_t>(c - '0');
      // Tested after each digit, so value cannot overflow however long the port is.
      if (value > 65535) return false;
    }
    if (!port.empty() && default_port(u.scheme) != value) u.port = static_cast<uint16_t>(value);
  }
  if (host_text.empty()) {
    // An empty host differs from no host: it makes web_url_href write the "//".
    u.host = "";
    return true;
  }
  u.host = read_host(host_text, special);
  return u.host.has_value();
}

// The engine's trimming: C0 controls and spaces at both ends, tabs and line breaks anywhere.
std::string engine_form(std::string_view input) {
  while (!input.empty() && static_cast<unsigned char>(input.front()) <= 0x20) input.remove_prefix(1);
  while (!input.empty() && static_cast<unsigned char>(input.back()) <= 0x20) input.remove_suffix(1);
  std::string out;
  out.reserve(input.size());
  for (char c : input)
    if (c != '\t' && c != '\n' && c != '\r') out += c;
  // Malformed sequences become U+FFFD here, so the parsing that follows works on valid UTF-8.
  return utf8_lossy(out);
}

// The scheme and where the rest starts.
std::optional<std::pair<std::string, size_t>> scheme_at(std::string_view s) {
  if (s.empty() || !is_alpha(s[0])) return std::nullopt;
  for (size_t i = 1; i < s.size(); ++i) {
    const char c = s[i];
    // The returned index points just past the colon. Any name followed by a colon qualifies, so
    // "localhost:11434" has the scheme "localhost".
    if (c == ':') return std::pair{ascii_lower(s.substr(0, i)), i + 1};
    if (!is_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

bool is_special_scheme(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp" ||
         scheme == "file";
}

std::optional<std::string> web_url_scheme(std::string_view input) {
  auto at = scheme_at(engine_form(input));
  if (!at) return std::nullopt;
  return at->first;
}

std::optional<WebUrl> read_web_url(std::string_view input) {
  const std::string text = engine_form(input);
  auto at = scheme_at(text);
  if (!at) return std::nullopt;
  WebUrl u;
  u.scheme = at->first;
  const bool special = is_special_scheme(u.scheme);
  // The views below point into text, which therefore has to live until the end of the function;
  // the parts stored in u are strings of their own.
  std::string_view rest = std::string_view(text).substr(at->second);
  auto slash = [special](char c) { return c == '/' || (special && c == '\\'); };

  std::string_view path_text;
  // Holds for rest as it is now; only the last branch uses it, where nothing has been removed from
  // the front yet.
  const size_t tail = rest.find_first_of("?#");
  if (u.scheme == "file") {
    u.host = "";
    if (rest.size() >= 2 && slash(rest[0]) && slash(rest[1])) {
      rest.remove_prefix(2);
      const size_t end = std::min(rest.find_first_of("/\\?#"), rest.size());
      if (std::string_view host = rest.substr(0, end); !host.empty()) {
        u.host = read_host(host, true);
        if (!u.host) return std::nullopt;
        if (*u.host == "localhost") u.host = "";
      }
      rest.remove_prefix(end);
    }
    const size_t end = std::min(rest.find_first_of("?#"), rest.size());
    path_text = rest.substr(0, end);
    rest.remove_prefix(end);
    read_path(path_text, true, u);
  } else if (special || rest.starts_with("//")) {
    size_t i = 0;
    if (special)
      while (i < rest.size() && slash(rest[i])) ++i;
    else
      i = 2;
    const size_t end = std::min(rest.find_first_of(special ? "/\\?#" : "/?#", i), rest.size());
    if (!read_authority(rest.substr(i, end - i), special, u)) return std::nullopt;
    rest.remove_prefix(end);
    const size_t path_end = std::min(rest.find_first_of("?#"), rest.size());
    read_path(rest.substr(0, path_end), special, u);
    rest.remove_prefix(path_end);
  } else if (rest.starts_with('/')) {
    // A path without a host, as in "x:/a/b"; u.host stays unset.
    const size_t end = std::min(rest.find_first_of("?#"), rest.size());
    read_path(rest.substr(0, end), false, u);
    rest.remove_prefix(end);
  } else {
    const size_t end = std::min(tail, rest.size());
    u.opaque_path = true;
    u.path = percent_encode(rest.substr(0, end), Encode::C0);
    rest.remove_prefix(end);
  }
  // By now rest is empty or starts with '?' or '#'. A bare "?" gives an empty query rather than
  // none, so writing the URL back keeps the mark.
  if (rest.starts_with('?')) {
    const size_t end = std::min(rest.find('#'), rest.size());
    u.query = percent_encode(rest.substr(1, end - 1), special ? Encode::SpecialQuery : Encode::Query);
    rest.remove_prefix(end);
  }
  if (rest.starts_with('#')) u.fragment = percent_encode(rest.substr(1), Encode::Fragment);
  return u;
}

std::string web_url_href(const WebUrl& u) {
  std::string out = u.scheme + ":";
  if (u.host) {
    out += "//";
    // A password without a user name still needs the '@' and gives ":password@".
    if (!u.username.empty() || !u.password.empty()) {
      out += u.username;
      if (!u.password.empty()) out += ":" + u.password;
      out += "@";
    }
    out += *u.host;
    if (u.port) out += ":" + std::to_string(*u.port);
  }
  // The path carries its own leading slash where it has one, so no separator is added.
  out += u.path;
  if (u.query) out += "?" + *u.query;
  if (u.fragment) out += "#" + *u.fragment;
  return out;
}

std::string host_unicode(std::string_view ascii_host) {
  const std::string lowered = ascii_lower(ascii_host);
  bool ace = false;
  for (auto label : split_on(lowered, '.')) ace = ace || label.starts_with("xn--");
  // Without an "xn--" label there is nothing to decode, and the host comes back in its original
  // case. A failed conversion also returns the input, so callers get text in every case.
  if (!ace) return std::string(ascii_host);
  return idna_convert(ascii_host, uidna_nameToUnicodeUTF8).value_or(std::string(ascii_host));
}

}  // namespace tarvion

#include "guard/link_scan.hpp"


#include "base/ascii.hpp"

namespace tarvion {

namespace {

bool lower_is(char c, char lower) { return (c | 0x20) == lower; }

// The length of the character at `at` as the engine reads UTF-8, 0 for a byte that starts
// none: it takes any continuation bytes after a lead byte, overlong and surrogate forms
// included, but no lead byte C0, C1 or F5-FF.
size_t char_length(std::string_view s, size_t at) {
  const auto c = static_cast<unsigned char>(s[at]);
  size_t len = c < 0x80 ? 1 : c < 0xC2 ? 0 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : c < 0xF5 ? 4 : 0;
  if (len == 0 || at + len > s.size()) return 0;
  for (size_t k = 1; k < len; ++k)
    if ((static_cast<unsigned char>(s[at + k]) & 0xC0) != 0x80) return 0;
  return len;
}

// The first byte at or after `from` that starts no character, std::string_view::npos for none; `from` lies
// on a character boundary. Queries come with growing `from`, each on a boundary of the
// text read from the one before (ASCII bytes always are), so the answer of one query
// serves the next ones until they pass it, and the whole text is read once.
class BadBytes {
 public:
  explicit BadBytes(std::string_view s) : s_(s) {}
  size_t first_from(size_t from) {
    if (scanned_ && from >= asked_ && (found_ == std::string_view::npos || found_ >= from)) return found_;
    asked_ = from;
    scanned_ = true;
    found_ = std::string_view::npos;
    for (size_t i = from; i < s_.size();) {
      const size_t n = char_length(s_, i);
      if (n == 0) return found_ = i;
      i += n;
    }
    return found_;
  }

 private:
  std::string_view s_;
  size_t asked_ = 0;
  size_t found_ = std::string_view::npos;
  bool scanned_ = false;
};

// Where the link pattern's href part, \shref\s*=\s*["']?, leaves its first group when the
// white space at `p` starts it inside the tag that ends at `gt` (std::string_view::npos when it does not):
// the group needs one character other than a quote, white space or '>'.
size_t href_value_at(std::string_view s, size_t p, size_t gt) {
  if (!is_ascii_space(s[p]) || !ascii_word_at(s, p + 1, "href")) return std::string_view::npos;
  size_t q = p + 5;
  while (q < gt && is_ascii_space(s[q])) ++q;
  if (q >= gt || s[q] != '=') return std::string_view::npos;
  ++q;
  while (q < gt && is_ascii_space(s[q])) ++q;
  if (q < gt && (s[q] == '"' || s[q] == '\'')) ++q;
  if (q >= gt || s[q] == '"' || s[q] == '\'' || is_ascii_space(s[q])) return std::string_view::npos;
  return q;
}

// The first "</a>" (case-blind) at or after `from`, std::string_view::npos for none.
size_t closing_a(std::string_view s, size_t from) {
  for (size_t i = s.find("</", from); i != std::string_view::npos; i = s.find("</", i + 1))
    if (i + 3 < s.size() && lower_is(s[i + 2], 'a') && s[i + 3] == '>') return i;
  return std::string_view::npos;
}

}  // namespace

std::vector<LinkAt> html_links(std::string_view s, size_t max) {
  std::vector<LinkAt> out;
  BadBytes bad(s);
  // Every start "<a" whose tag ends at the same '>' shares that tag's facts: they are read
  // once, when its first start comes, and later starts only look at the part after them.
  size_t gt = std::string_view::npos;              // the '>' that ends the current tag
  size_t last_bad = std::string_view::npos;        // the last byte in it that starts no character
  std::vector<size_t> hrefs;     // white space in it where the href part holds
  size_t next_href = 0;
  size_t close = std::string_view::npos;           // the first "</a>" after gt
  bool content_ok = false;       // the text between is made of characters
  for (size_t i = s.find('<'); i != std::string_view::npos && out.size() < max; i = s.find('<', i + 1)) {
    if (i + 1 >= s.size() || !lower_is(s[i + 1], 'a')) continue;
    const size_t t = i + 2;  // the tag's rest after "<a"
    if (t < s.size() && is_ascii_word(s[t])) continue;
    if (gt == std::string_view::npos || gt < t) {
      gt = s.find('>', t);
      if (gt == std::string_view::npos) break;  // nor a '>' for any later start
      last_bad = std::string_view::npos;
      hrefs.clear();
      next_href = 0;
      for (size_t k = t; k < gt;) {
        if (href_value_at(s, k, gt) != std::string_view::npos) hrefs.push_back(k);
        size_t n = char_length(s, k);
        if (n == 0) {
          last_bad = k;
          n = 1;
        }
        k += n;
      }
      // The first "</a>" after an earlier tag is the first after this one too when it
      // lies beyond this one.
      if (close == std::string_view::npos || close <= gt) close = closing_a(s, gt + 1);
      if (close == std::string_view::npos) break;  // nor one for any later start
      const size_t b = bad.first_from(gt + 1);
      content_ok = b == std::string_view::npos || b >= close;
    }
    if (last_bad != std::string_view::npos && last_bad >= t) continue;
    while (next_href < hrefs.size() && hrefs[next_href] < t) ++next_href;
    if (next_href == hrefs.size() || !content_ok) continue;
    const size_t value = href_value_at(s, hrefs[next_href], gt);
    size_t value_end = value;
    while (value_end < gt && s[value_end] != '"' && s[value_end] != '\'' && !is_ascii_space(s[value_end])) ++value_end;
    out.push_back({i, close + 4, s.substr(value, value_end - value), s.substr(gt + 1, close - gt - 1)});
    // The next search starts after this match, past this tag: its facts are done with.
    i = close + 3;
    gt = std::string_view::npos;
  }
  return out;
}

std::optional<WebAddressAt> next_web_address(std::string_view s, size_t from) {
  auto stops = [](char c) {
    return is_ascii_space(c) || c == '<' || c == '>' || c == '"' || c == '\'' || c == ')';
  };
  for (size_t i = from; i + 7 <= s.size(); ++i) {
    if (!lower_is(s[i], 'h') || !ascii_word_at(s, i, "http")) continue;
    size_t k = i + 4;
    if (k < s.size() && lower_is(s[k], 's')) ++k;
    if (!s.substr(k).starts_with("://")) continue;
    k += 3;
    const size_t run = k;
    while (k < s.size() && !stops(s[k])) {
      size_t n = char_length(s, k);
      if (n == 0) break;
      k += n;
    }
    if (k > run) return WebAddressAt{i, k};
  }
  return std::nullopt;
}

}  // namespace tarvion

/*
 * Finds tags, comments and character references in HTML text by plain forward searches, and
 * rewrites the text around them. The rewriting passes share one scheme: `i` looks for the next
 * '<', `copy` marks the first input byte not yet written out, and a match writes the text before
 * it, then its replacement, then moves `copy` past it. What follows the last match is written at
 * the end, so malformed markup that matches nothing stays as text. next_tag and next_comment
 * change nothing and report positions, so a caller can resume from `end`.
 */
#include "guard/html_scan.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "base/ascii.hpp"

namespace tarvion {

namespace {

constexpr auto npos = std::string_view::npos;

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool is_alnum(char c) { return is_alpha(c) || is_digit(c); }
bool word_ends_at(std::string_view s, size_t at) { return at >= s.size() || !is_ascii_word(s[at]); }

template <class Pred>
size_t run_of(std::string_view s, size_t at, Pred pred) {
  size_t n = 0;
  while (at + n < s.size() && pred(s[at + n])) ++n;
  return n;
}

// The end of the closing tag </name\s*> at or after `from`, case-blind; npos for none.
size_t closing_tag_end(std::string_view s, size_t from, std::string_view name) {
  // A candidate with anything but white space between the name and '>' is passed over, and the
  // search resumes just after its "</".
  for (size_t i = s.find("</", from); i != npos; i = s.find("</", i + 1)) {
    if (!ascii_word_at(s, i + 2, name)) continue;
    size_t p = i + 2 + name.size();
    while (p < s.size() && is_ascii_space(s[p])) ++p;
    if (p < s.size() && s[p] == '>') return p + 1;
  }
  return npos;
}

constexpr std::array<std::string_view, 9> kLineEndTags = {
    "br", "/p", "/div", "/li", "/tr", "/blockquote", "/table", "hr", "/h"};

// Whether a line-ending tag's word may start with `c`: most tags are ruled out by it.
bool may_end_line(char c) {
  c = ascii_lower(c);
  for (std::string_view w : kLineEndTags)
    if (w.front() == c) return true;
  return false;
}

// The length of a line-ending tag's word at `at`, with the \b after it; 0 for none.
size_t line_end_word(std::string_view s, size_t at) {
  for (std::string_view w : kLineEndTags) {
    if (!ascii_word_at(s, at, w)) continue;
    size_t len = w.size();
    // "/h" is only a prefix and counts with one digit from 1 to 6: "/h2" gives length 3, while
    // "/h7" and "/hr" give 0.
    if (w == "/h") {
      if (at + len >= s.size() || s[at + len] < '1' || s[at + len] > '6') continue;
      ++len;
    }
    if (word_ends_at(s, at + len)) return len;
  }
  return 0;
}

}  // namespace

// The returned name is a view into `text`, so it is valid only while that text lives unchanged.
// The tag ends at the first '>' after the name, even one inside a quoted attribute value.
std::optional<TagAt> next_tag(std::string_view text, size_t from) {
  for (size_t i = text.find('<', from); i != npos; i = text.find('<', i + 1)) {
    size_t p = i + 1;
    bool closing = p < text.size() && text[p] == '/';
    if (closing) ++p;
    if (p >= text.size() || !is_alpha(text[p])) continue;
    size_t name_len = run_of(text, p, is_alnum);
    if (!word_ends_at(text, p + name_len)) continue;
    size_t gt = text.find('>', p + name_len);
    // No '>' after this '<' means none after any later one either.
    if (gt == npos) return std::nullopt;
    return TagAt{i, gt + 1, closing, text.substr(p, name_len),
                 gt > p + name_len && text[gt - 1] == '/'};
  }
  return std::nullopt;
}

std::optional<SpanAt> next_comment(std::string_view text, size_t from) {
  size_t b = text.find("<!--", from);
  if (b == npos) return std::nullopt;
  // The search starts past the opening's own four characters, so the dashes of "<!-->" cannot also
  // close it. An unclosed comment runs to the end of the text.
  size_t e = text.find("-->", b + 4);
  return SpanAt{b, e == npos ? text.size() : e + 3};
}

bool drop_element(std::string& text, std::string_view name) {
  // `s` views `text`, so the result is built in `out` and `text` is replaced only after the last
  // read.
  std::string_view s = text;
  std::string out;
  size_t copy = 0;
  bool dropped = false;
  for (size_t i = s.find('<'); i != npos; i = s.find('<', i)) {
    size_t after = i + 1 + name.size();
    if (!ascii_word_at(s, i + 1, name) || !word_ends_at(s, after)) {
      ++i;
      continue;
    }
    size_t gt = s.find('>', after);
    if (gt == npos) break;
    size_t end = closing_tag_end(s, gt + 1, name);
    // With no closing tag, everything to the end of the text goes with the element.
    if (end == npos) end = s.size();
    out.append(s, copy, i - copy);
    out += ' ';
    // `i` lands on the first byte after the element, which may itself be the next '<'; hence the
    // loop searches from `i`, and a mismatch must step by one itself.
    copy = i = end;
    dropped = true;
  }
  if (!dropped) return false;
  out.append(s, copy);
  text = std::move(out);
  return true;
}

void drop_elements(std::string& text, std::span<const std::string_view> names) {
  std::vector<bool> present(names.size());
  size_t longest = 0;
  for (std::string_view n : names) longest = std::max(longest, n.size());
  // This view is good only until the first drop_element below, which may replace the string; the
  // names are therefore all looked up beforehand.
  const std::string_view s = text;
  for (size_t i = s.find('<'); i != npos; i = s.find('<', i + 1)) {
    const size_t len = run_of(s, i + 1, is_ascii_word);
    // A word longer than the longest name cannot match, so it skips the comparisons.
    if (len == 0 || len > longest) continue;
    const std::string_view word = s.substr(i + 1, len);
    for (size_t k = 0; k < names.size(); ++k)
      if (!present[k] && equals_ci(word, names[k])) present[k] = true;
  }
  for (size_t k = 0; k < names.size(); ++k)
    if (present[k]) drop_element(text, names[k]);
}

std::string line_ends_to_newlines(std::string_view html) {
  std::string out;
  out.reserve(html.size());
  size_t copy = 0;
  for (size_t i = html.find('<'); i != npos; i = html.find('<', i)) {
    size_t p = i + 1 + run_of(html, i + 1, is_ascii_space);
    size_t len = p < html.size() && may_end_line(html[p]) ? line_end_word(html, p) : 0;
    if (len == 0) {
      ++i;
      continue;
    }
    size_t gt = html.find('>', p + len);
    if (gt == npos) break;  // nor after any later '<': the pass stays linear
    out.append(html, copy, i - copy);
    out += '\n';
    copy = i = gt + 1;
  }
  out.append(html, copy);
  return out;
}

std::string tags_to_spaces(std::string_view html, bool empty_tags) {
  std::string out;
  out.reserve(html.size());
  size_t copy = 0;
  for (size_t i = html.find('<'); i != npos;) {
    size_t gt = html.find('>', i + 1);
    if (gt == npos) break;
    // The "<>" is not copied here: `copy` stays put, so it goes out with the text before the next
    // match.
    if (gt == i + 1 && !empty_tags) {
      i = html.find('<', gt);
      continue;
    }
    out.append(html, copy, i - copy);
    out += ' ';
    copy = gt + 1;
    i = html.find('<', copy);
  }
  out.append(html, copy);
  return out;
}

// The length leaves out '&' and ';', which is why replace_references steps by len + 2. For "#x41;"
// the decimal run is 0, the hex run is 2, and the answer is 4.
size_t reference_length(std::string_view s, size_t at) {
  auto ends = [&](size_t len) { return at + len < s.size() && s[at + len] == ';'; };
  if (at < s.size() && s[at] == '#') {
    size_t digits = run_of(s, at + 1, is_digit);
    if (digits >= 1 && digits <= 7 && ends(1 + digits)) return 1 + digits;
    if (at + 1 < s.size() && (s[at + 1] == 'x' || s[at + 1] == 'X')) {
      size_t hex = run_of(s, at + 2, is_hex);
      if (hex >= 1 && hex <= 6 && ends(2 + hex)) return 2 + hex;
    }
    return 0;
  }
  size_t letters = run_of(s, at, is_alpha);
  return letters >= 2 && letters <= 8 && ends(letters) ? letters : 0;
}

std::string collapse_blanks(std::string_view text) {
  // Runs of blanks first: U+00A0 is the two bytes C2 A0 in UTF-8.
  auto blank_at = [&](size_t i) -> size_t {
    char c = text[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\f') return 1;
    if (c == '\xC2' && i + 1 < text.size() && text[i + 1] == '\xA0') return 2;
    return 0;
  };
  std::string spaced;
  spaced.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    size_t n = blank_at(i);
    if (n == 0) {
      spaced += text[i++];
      continue;
    }
    while (i < text.size() && (n = blank_at(i)) != 0) i += n;
    spaced += ' ';
  }
  // Then one space either side of a line end goes, and at most two line ends stay together.
  std::string lines;
  lines.reserve(spaced.size());
  for (size_t i = 0; i < spaced.size(); ++i) {
    // The first pass left no two spaces together, so skipping one is enough to reach the line end.
    if (spaced[i] == ' ' && i + 1 < spaced.size() && spaced[i + 1] == '\n') ++i;
    if (spaced[i] != '\n') {
      lines += spaced[i];
      continue;
    }
    lines += '\n';
    // Dropping this space brings line ends together for the last pass: "a\n \n \nb" becomes
    // "a\n\n\nb" here and "a\n\nb" there.
    if (i + 1 < spaced.size() && spaced[i + 1] == ' ') ++i;
  }
  std::string out;
  out.reserve(lines.size());
  for (size_t i = 0; i < lines.size();) {
    size_t n = run_of(lines, i, [](char c) { return c == '\n'; });
    if (n == 0) {
      out += lines[i++];
      continue;
    }
    out.append(n >= 3 ? 2 : n, '\n');
    i += n;
  }
  return out;
}

}  // namespace tarvion

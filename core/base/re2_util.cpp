/*
 * Adapts patterns and subjects so that RE2 follows the program's own matching rules. A pattern is
 * rewritten before it is compiled, and the compiled object is then passed to the matching
 * functions. for_each_match holds the one search loop; finding the first match and replacing both
 * run on it through callbacks, so they share its offsets and its handling of empty matches.
 */
#include "base/re2_util.hpp"

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "base/ascii.hpp"

namespace tarvion {

std::string spaced(std::string_view p) {
  static constexpr std::string_view kSpaceClass = "\\t\\n\\x0b\\f\\r ";
  std::string out;
  bool in_class = false;
  for (size_t i = 0; i < p.size(); ++i) {
    char c = p[i];
    if (c == '\\' && i + 1 < p.size()) {
      char n = p[++i];
      if (n == 's') {
        // A class cannot nest, so inside brackets the members go in bare: [\s,] gains them beside
        // the comma, while a lone \s gets its own brackets.
        if (in_class)
          out += kSpaceClass;
        else
          out += "[" + std::string(kSpaceClass) + "]";
      } else if (n == 'S' && !in_class) {
        out += "[^" + std::string(kSpaceClass) + "]";
      } else {
        // Copying both characters at once keeps \[ and \] from changing in_class, and keeps the s
        // after an escaped backslash from being read as \s.
        out += c;
        out += n;
      }
      continue;
    }
    if (c == '[' && !in_class) {
      in_class = true;
      out += c;
      if (i + 1 < p.size() && p[i + 1] == '^') out += p[++i];
      if (i + 1 < p.size() && p[i + 1] == ']') out += p[++i];  // a literal ] first in a class
      continue;
    }
    if (c == ']' && in_class) in_class = false;
    out += c;
  }
  return out;
}

std::unique_ptr<RE2> compile_pattern(std::string_view pattern) {
  RE2::Options opts;
  opts.set_log_errors(false);
  auto re = std::make_unique<RE2>(spaced(pattern), opts);
  if (!re->ok()) {
    std::fprintf(stderr, "pattern does not compile: %s (%s)\n", std::string(pattern).c_str(),
                 re->error().c_str());
    std::abort();
  }
  return re;
}

void for_each_match(const RE2& re, std::string_view text, bool fold,
                    const std::function<bool(const Match&)>& fn) {
  std::string lowered;
  std::string_view subject = text;
  if (fold) {
    lowered = ascii_lower(text);
    subject = lowered;
  }
  int ngroups = re.NumberOfCapturingGroups() + 1;
  std::vector<re2::StringPiece> sp(static_cast<size_t>(ngroups));
  re2::StringPiece whole(subject.data(), subject.size());
  size_t pos = 0;
  // The bound includes the end, so a pattern that matches nothing still gets its empty match
  // there, even in an empty text.
  while (pos <= subject.size()) {
    if (!re.Match(whole, pos, subject.size(), RE2::UNANCHORED, sp.data(), ngroups)) break;
    Match m;
    m.begin = static_cast<size_t>(sp[0].data() - subject.data());
    m.end = m.begin + sp[0].size();
    for (const auto& g : sp) {
      if (g.data() == nullptr) {
        m.groups.emplace_back();
      } else {
        // Offsets are taken in the subject but the view is made over text, so groups keep the
        // original case and outlive lowered. They are valid as long as the caller's text is.
        size_t off = static_cast<size_t>(g.data() - subject.data());
        m.groups.emplace_back(text.data() + off, g.size());
      }
    }
    if (!fn(m)) return;
    if (m.end > m.begin) {
      pos = m.end;
    } else {
      // An empty match: step over one whole character.
      pos = m.end + 1;
      // Bytes of the form 10xxxxxx continue a character: after an empty match at 0 before a
      // two-byte é, pos goes to 2, not into its middle.
      while (pos < subject.size() && (static_cast<unsigned char>(subject[pos]) & 0xC0) == 0x80)
        ++pos;
    }
  }
}

std::optional<Match> first_match(const RE2& re, std::string_view text, bool fold) {
  std::optional<Match> found;
  for_each_match(re, text, fold, [&](const Match& m) {
    found = m;
    return false;
  });
  return found;
}

std::string replace_matches(const RE2& re, std::string_view text, bool fold,
                            const std::function<std::string(const Match&)>& fn) {
  std::string out;
  size_t copied = 0;
  for_each_match(re, text, fold, [&](const Match& m) {
    out.append(text.substr(copied, m.begin - copied));
    out += fn(m);
    copied = m.end;
    return true;
  });
  if (copied == 0 && out.empty()) return std::string(text);
  out.append(text.substr(copied));
  return out;
}

}  // namespace tarvion

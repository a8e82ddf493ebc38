// The conversion works on the HTML text with patterns, not on a parsed tree: it must see
// what a sender hid, including in markup a parser would repair, and it must stay a
// bounded number of linear passes. Case-blind patterns run on an ASCII-lower-cased copy
// (same offsets), so only ASCII letters fold.
#include "guard/safe_text.hpp"

#include <array>
#include <optional>

#include "guard/ai_ochrana.hpp"
#include "base/ascii.hpp"
#include "base/re2_util.hpp"
#include "base/unicode.hpp"
#include "base/unicode_text.hpp"
#include "base/utf8.hpp"

namespace tarvion {

namespace {

constexpr std::array<std::string_view, 12> kRemovedElements = {
    "style", "script", "head", "title", "template", "noscript",
    "object", "iframe", "svg", "math", "textarea", "select"};
constexpr std::array<std::string_view, 13> kVoidElements = {
    "area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source", "track",
    "wbr"};

template <class C>
bool contains(const C& c, std::string_view v) {
  for (auto x : c)
    if (x == v) return true;
  return false;
}

// Compiled once: they are tried on every opening tag.
struct TagPatterns {
  std::unique_ptr<RE2> style = compile_pattern(R"re((?s)\sstyle\s*=\s*("([^"]*)"|'([^']*)'))re");
  std::unique_ptr<RE2> hidden = compile_pattern(R"(\shidden(\s|=|>|/))");
  std::unique_ptr<RE2> invisible = compile_pattern(
      R"((display\s*:\s*none|visibility\s*:\s*(hidden|collapse)|font-size\s*:\s*0*(\.0+)?(px|pt|em|rem|%)?\s*(;|!|$)|font-size\s*:\s*0*\.\d+(px|pt)|font-size\s*:\s*[01](px|pt)\s*(;|!|$)|opacity\s*:\s*0*(\.0+)?\s*(;|!|$)|opacity\s*:\s*0?\.0\d|max-height\s*:\s*0(px)?\s*(;|!|$)|(^|[;\s])height\s*:\s*0(px)?\s*(;|!|$)|(^|[;\s])width\s*:\s*0(px)?\s*(;|!|$)|color\s*:\s*transparent|text-indent\s*:\s*-\d{3,}|(^|[;\s])(left|top)\s*:\s*-\d{3,}|clip\s*:\s*rect\(\s*0|clip-path\s*:\s*inset\(\s*(50|100)%|transform\s*:\s*scale\(\s*0(\.0+)?\s*\)))");
  std::unique_ptr<RE2> white = compile_pattern(
      R"re(((^|[;\s"'])color\s*:\s*|\scolor\s*=\s*["']?)(#f[ef]f[ef]f[ef]\b|#fff\b|white\b|rgba?\(\s*25[0-5]\s*,\s*25[0-5]\s*,\s*25[0-5]\s*[,)]))re");
  std::unique_ptr<RE2> background =
      compile_pattern(R"((\sbgcolor\s*=\s*["']?|background(-color)?\s*:\s*)([^;"'>]+))");
};

const TagPatterns& tag_patterns() {
  static const TagPatterns p;
  return p;
}

bool is_no_colour(std::string_view value) {
  std::string v = ascii_lower(trim_ascii(value));
  for (std::string_view p : {"#fff", "white", "transparent", "none", "rgb(255, 255, 255",
                             "rgb(255,255,255"})
    if (v.starts_with(p)) return true;
  return v.empty();
}

bool has_background(std::string_view tag) {
  bool found = false;
  for_each_match(*tag_patterns().background, tag, true, [&](const Match& m) {
    found = !is_no_colour(m.groups[3]);
    return !found;
  });
  return found;
}

bool has_char(std::string_view s, bool (*pred)(char32_t)) {
  for (size_t i = 0; i < s.size();)
    if (pred(utf8_next(s, i))) return true;
  return false;
}

std::string comment_text(std::string_view c) {
  while (c.starts_with("<!--")) c.remove_prefix(4);
  while (c.ends_with("-->")) c.remove_suffix(3);
  return std::string(trim_white(c));
}

// The first piece the injection scan flags, else the first piece.
const std::string& telling_sample(const std::vector<std::string>& pieces) {
  for (const auto& p : pieces)
    if (!find_injection_phrases(p).empty()) return p;
  return pieces.front();
}

std::string parts_noun(size_t n) {
  if (n == 1) return "časť";
  if (n <= 4) return "časti";
  return "častí";
}

std::optional<std::string> decode_reference(std::string_view ref) {
  if (ref.starts_with("#")) {
    bool hex = ref.size() > 1 && (ref[1] == 'x' || ref[1] == 'X');
    std::string digits(ref.substr(hex ? 2 : 1));
    unsigned long code = std::stoul(digits, nullptr, hex ? 16 : 10);
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
    std::string out;
    utf8_append(out, static_cast<char32_t>(code));
    return out;
  }
  static const std::pair<std::string_view, std::string_view> names[] = {
      {"lt", "<"},        {"gt", ">"},         {"amp", "&"},        {"quot", "\""},
      {"apos", "'"},      {"nbsp", " "},       {"shy", "\u00AD"},   {"zwj", "\u200D"},
      {"zwnj", "\u200C"}};
  for (const auto& [n, v] : names)
    if (n == ref) return std::string(v);
  return std::nullopt;
}

// Each tag pattern (style, hidden, a colour, a background) needs one of these words in
// the tag; most tags carry none of them, and then no pattern can match.
bool may_hide_or_colour(std::string_view tag) {
  const std::string t = ascii_lower(tag);
  for (std::string_view w : {"style", "hidden", "color", "background"})
    if (t.find(w) != std::string::npos) return true;
  return false;
}

struct OpenElement {
  std::string name;
  bool background;
};

struct HiddenRegion {
  std::string name;
  int depth;
  size_t start;
};

}  // namespace

void to_json(nlohmann::ordered_json& j, const Nalez& n) {
  j = nlohmann::ordered_json{{"druh", n.druh}, {"popis", n.popis}, {"ukazka", n.ukazka}};
}

Nalez new_finding(std::string druh, std::string popis, std::string_view sample) {
  return {std::move(druh), std::move(popis),
          normalize_whitespace(strip_invisible_chars(sample).text)};
}

bool is_hidden_tag(std::string_view tag) {
  const TagPatterns& p = tag_patterns();
  if (auto m = first_match(*p.style, tag, true)) {
    std::string value(m->took_part(2) ? m->groups[2] : m->groups[3]);
    for (size_t at; (at = value.find("&quot;")) != std::string::npos;) value.replace(at, 6, "\"");
    if (first_match(*p.invisible, value, true)) return true;
  }
  return first_match(*p.hidden, tag, true).has_value();
}

std::string html_to_plain_text(std::string_view html) {
  static const auto line_end =
      compile_pattern(R"(<\s*(br|/p|/div|/li|/tr|/h[1-6]|/blockquote|/table|hr)\b[^>]*>)");
  static const auto any_tag = compile_pattern(R"((?s)<[^>]*>)");
  static const auto reference =
      compile_pattern(R"(&(#[0-9]{1,7}|#[xX][0-9a-fA-F]{1,6}|[a-zA-Z]{2,8});)");
  static const auto blanks = compile_pattern(R"([ \t\r\f\x{a0}]+)");
  static const auto around_newline = compile_pattern(" ?\n ?");
  static const auto many_newlines = compile_pattern("\n{3,}");

  std::string t = replace_matches(*line_end, html, true, [](const Match&) { return "\n"; });
  t = replace_matches(*any_tag, t, false, [](const Match&) { return " "; });
  t = replace_matches(*reference, t, false, [](const Match& m) {
    return decode_reference(m.groups[1]).value_or(std::string(m.groups[0]));
  });
  t = replace_matches(*blanks, t, false, [](const Match&) { return " "; });
  t = replace_matches(*around_newline, t, false, [](const Match&) { return "\n"; });
  t = replace_matches(*many_newlines, t, false, [](const Match&) { return "\n\n"; });
  return std::string(trim_white(t));
}

SafeText html_to_safe_text(std::string_view input) {
  SafeText out;
  const std::string html = utf8_lossy(input);
  static const auto comment = compile_pattern(R"((?s)<!--.*?(-->|$))");
  static const auto tag = compile_pattern(R"((?s)<(/?)([a-zA-Z][a-zA-Z0-9]*)\b[^>]*?(/?)>)");
  static const std::vector<std::unique_ptr<RE2>> removed = [] {
    std::vector<std::unique_ptr<RE2>> v;
    for (auto name : kRemovedElements) {
      std::string n(name);
      v.push_back(compile_pattern("(?s)<" + n + R"(\b[^>]*>.*?(</)" + n + R"(\s*>|$))"));
    }
    return v;
  }();

  // 1. Comments that carry text are reported; 2. every comment goes.
  std::vector<std::string> comments;
  for_each_match(*comment, html, false, [&](const Match& m) {
    std::string c = comment_text(m.groups[0]);
    if (has_char(c, is_unicode_alphabetic)) comments.push_back(std::move(c));
    return true;
  });
  if (!comments.empty())
    out.nalezy.push_back(new_finding(
        "html_komentar",
        "HTML komentáre s textom (" + std::to_string(comments.size()) +
            ") — človek ich nevidí, AI ich nedostala",
        telling_sample(comments)));
  std::string text = replace_matches(*comment, html, false, [](const Match&) { return " "; });

  // 3. Elements whose content is never shown.
  for (const auto& re : removed)
    text = replace_matches(*re, text, true, [](const Match&) { return " "; });

  // 4. The tag walk.
  const TagPatterns& tp = tag_patterns();
  std::string visible;
  size_t copy = 0;
  std::vector<OpenElement> stack;
  std::optional<HiddenRegion> hidden;
  std::vector<std::string> pieces;
  for_each_match(*tag, text, false, [&](const Match& m) {
    bool closing = m.groups[1] == "/";
    std::string name = ascii_lower(m.groups[2]);
    bool is_void = m.groups[3] == "/" || contains(kVoidElements, name);
    std::string_view tag_text = std::string_view(text).substr(m.begin, m.end - m.begin);
    if (hidden) {
      if (name != hidden->name || is_void) return true;
      if (!closing) {
        ++hidden->depth;
      } else if (--hidden->depth == 0) {
        pieces.push_back(text.substr(hidden->start, m.end - hidden->start));
        copy = m.end;
        hidden.reset();
      }
      return true;
    }
    if (closing) {
      while (!stack.empty()) {
        bool same = stack.back().name == name;
        stack.pop_back();
        if (same) break;
      }
      return true;
    }
    const bool marked = may_hide_or_colour(tag_text);
    bool background = marked && has_background(tag_text);
    bool white = marked && first_match(*tp.white, tag_text, true).has_value();
    bool inherited = false;
    for (const auto& e : stack) inherited = inherited || e.background;
    bool hide = marked && (is_hidden_tag(tag_text) || (white && !background && !inherited));
    if (!hide) {
      if (!is_void) stack.push_back({name, background});
      return true;
    }
    visible.append(text, copy, m.begin - copy);
    if (is_void)
      copy = m.end;
    else
      hidden = HiddenRegion{name, 1, m.begin};
    return true;
  });
  // 5. What is left after the walk.
  if (!hidden)
    visible.append(text, copy, std::string::npos);
  else
    pieces.push_back(text.substr(hidden->start));

  // 6. Hidden pieces with readable content are reported.
  std::vector<std::string> kept;
  for (const auto& p : pieces) {
    std::string plain = html_to_plain_text(p);
    if (has_char(plain, is_unicode_alnum)) kept.push_back(std::move(plain));
  }
  if (!kept.empty())
    out.nalezy.push_back(new_finding("skryty_text",
                                     "Skrytý text v e-maile (" + std::to_string(kept.size()) +
                                         " " + parts_noun(kept.size()) +
                                         ") — človek ho nevidí, AI ho nedostala",
                                     telling_sample(kept)));
  out.text = html_to_plain_text(visible);
  return out;
}

}  // namespace tarvion

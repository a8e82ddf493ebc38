// The conversion works on the HTML text, not on a parsed tree: it must see what a sender
// hid, including in markup a parser would repair, and it must stay a bounded number of
// linear passes. The passes over the whole text are hand-written scans (html_scan.hpp);
// only the few tags that may hide or colour text meet the tag patterns, which run on an
// ASCII-lower-cased copy (same offsets), so only ASCII letters fold.
#include "guard/safe_text.hpp"

#include <array>
#include <optional>

#include "guard/ai_ochrana.hpp"
#include "guard/html_scan.hpp"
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
constexpr std::array<std::string_view, 4> kMarkWords = {"style", "hidden", "color", "background"};

bool may_hide_or_colour(std::string_view tag) {
  for (size_t i = 0; i < tag.size(); ++i) {
    char c = ascii_lower(tag[i]);
    if (c != 's' && c != 'h' && c != 'c' && c != 'b') continue;
    for (std::string_view w : kMarkWords)
      if (w[0] == c && starts_with_ci(tag.substr(i), w)) return true;
  }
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
  std::string t = tags_to_spaces(line_ends_to_newlines(html));
  t = collapse_blanks(replace_references(t, decode_reference));
  return std::string(trim_white(t));
}

TextComments text_comments(std::string_view input) {
  const std::string html = utf8_lossy(input);
  std::vector<std::string> comments;
  for (auto c = next_comment(html, 0); c; c = next_comment(html, c->end)) {
    std::string t = comment_text(std::string_view(html).substr(c->begin, c->end - c->begin));
    if (has_char(t, is_unicode_alphabetic)) comments.push_back(std::move(t));
  }
  if (comments.empty()) return {};
  return {comments.size(), new_finding("", "", telling_sample(comments)).ukazka};
}

SafeText html_to_safe_text(std::string_view input) {
  SafeText out;
  const std::string html = utf8_lossy(input);

  // 1. Comments that carry text are reported; 2. every comment goes.
  if (TextComments comments = text_comments(html); comments.count > 0)
    out.nalezy.push_back(new_finding(
        "html_komentar",
        "HTML komentáre s textom (" + std::to_string(comments.count) + ") — človek ich nevidí, AI ich nedostala",
        comments.sample));
  std::string text;
  size_t copy = 0;
  for (auto c = next_comment(html, 0); c; c = next_comment(html, c->end)) {
    text.append(html, copy, c->begin - copy);
    text += ' ';
    copy = c->end;
  }
  text.append(html, copy);

  // 3. Elements whose content is never shown, one name after the other.
  drop_elements(text, kRemovedElements);

  // 4. The tag walk.
  std::string visible;
  copy = 0;
  std::vector<OpenElement> stack;
  size_t open_backgrounds = 0;  // elements on the stack with a background of their own
  std::optional<HiddenRegion> hidden;
  std::vector<std::string> pieces;
  auto walk = [&](const TagAt& m) {
    bool closing = m.closing;
    std::string name = ascii_lower(m.name);
    // Only an opening tag, or a closing one of the hidden element, asks.
    auto is_void = [&] { return m.self_closing || contains(kVoidElements, name); };
    std::string_view tag_text = std::string_view(text).substr(m.begin, m.end - m.begin);
    if (hidden) {
      if (name != hidden->name || is_void()) return;
      if (!closing) {
        ++hidden->depth;
      } else if (--hidden->depth == 0) {
        pieces.push_back(text.substr(hidden->start, m.end - hidden->start));
        copy = m.end;
        hidden.reset();
      }
      return;
    }
    if (closing) {
      while (!stack.empty()) {
        bool same = stack.back().name == name;
        open_backgrounds -= stack.back().background;
        stack.pop_back();
        if (same) break;
      }
      return;
    }
    const bool marked = may_hide_or_colour(tag_text);
    bool background = marked && has_background(tag_text);
    bool white = marked && first_match(*tag_patterns().white, tag_text, true).has_value();
    bool inherited = open_backgrounds > 0;
    bool hide = marked && (is_hidden_tag(tag_text) || (white && !background && !inherited));
    const bool void_element = is_void();
    if (!hide) {
      if (!void_element) {
        stack.push_back({std::move(name), background});
        open_backgrounds += background;
      }
      return;
    }
    visible.append(text, copy, m.begin - copy);
    if (void_element)
      copy = m.end;
    else
      hidden = HiddenRegion{name, 1, m.begin};
  };
  for (auto m = next_tag(text, 0); m; m = next_tag(text, m->end)) walk(*m);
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

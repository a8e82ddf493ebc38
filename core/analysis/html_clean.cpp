#include "analysis/html_clean.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <vector>

#include "analysis/html_bound.hpp"
#include "analysis/html_parse.hpp"
#include "analysis/html_readback.hpp"
#include "analysis/html_tags.hpp"
#include "base/ascii.hpp"
#include "base/web_url.hpp"

namespace tarvion {

namespace {

struct Config {
  bool keep_style;
  bool allow_tel;
  bool text_only = false;  // every element unwrapped: only the text is written
};

constexpr std::array<std::string_view, 13> kGenericAttributes = {
    "lang",    "title",  "style", "class",       "align",       "valign", "width",
    "height",  "bgcolor", "color", "border", "cellpadding", "cellspacing"};

struct ElementAttributes {
  std::string_view element;
  std::initializer_list<std::string_view> attributes;
};

const ElementAttributes kElementAttributes[] = {
    {"a", {"href", "hreflang"}},
    {"bdo", {"dir"}},
    {"blockquote", {"cite"}},
    {"col", {"align", "char", "charoff", "span"}},
    {"colgroup", {"align", "char", "charoff", "span"}},
    {"del", {"cite", "datetime"}},
    {"ins", {"cite", "datetime"}},
    {"hr", {"align", "size", "width"}},
    {"img", {"align", "alt", "height", "src", "width"}},
    {"ol", {"start"}},
    {"q", {"cite"}},
    {"table", {"align", "char", "charoff", "summary"}},
    {"tbody", {"align", "char", "charoff"}},
    {"thead", {"align", "char", "charoff"}},
    {"tr", {"align", "char", "charoff"}},
    {"td", {"align", "char", "charoff", "colspan", "headers", "rowspan"}},
    {"th", {"align", "char", "charoff", "colspan", "headers", "rowspan", "scope"}},
};

template <class C>
bool contains(const C& c, std::string_view v) {
  return std::find(c.begin(), c.end(), v) != c.end();
}

bool attribute_allowed(std::string_view element, std::string_view attr) {
  if (contains(kGenericAttributes, attr)) return true;
  for (const auto& e : kElementAttributes)
    if (e.element == element) return contains(e.attributes, attr);
  return false;
}

// A scheme-relative reference ("//host", "\\host") resolves against the base of the page it
// lands in; it is kept, and read, as https.
bool scheme_relative(std::string_view value) {
  std::string start;  // the first two characters the engine reads
  for (char c : value) {
    if ((start.empty() && static_cast<unsigned char>(c) <= 0x20) || c == '\t' || c == '\n' || c == '\r') continue;
    start += c;
    if (start.size() == 2) break;
  }
  auto slash = [](char c) { return c == '/' || c == '\\'; };
  return start.size() == 2 && slash(start[0]) && slash(start[1]);
}

// A web reference as the engine reads it (web_url.hpp); none when it does not parse.
std::optional<WebUrl> web_reference(std::string_view value) {
  if (scheme_relative(value)) return read_web_url("https:" + std::string(value));
  auto url = read_web_url(value);
  if (!url || (url->scheme != "http" && url->scheme != "https")) return std::nullopt;
  return url;
}

bool is_image_data_url(std::string_view url) {
  std::string_view rest = url.substr(url.find(':') + 1);
  size_t end = rest.find_first_of(";,");
  return starts_with_ci(trim_ascii(rest.substr(0, end)), "image/");
}

// Whether a URL value may stay, and the web reference read on the way (`read` tells
// whether one was: a web address, allowed or not).
struct UrlCheck {
  bool allowed = false;
  bool read = false;
  std::optional<WebUrl> web;
};

UrlCheck check_url(std::string_view element, std::string_view attr, std::string_view value, const Config& cfg) {
  auto as_web = [&] {
    UrlCheck c{false, true, web_reference(value)};
    c.allowed = c.web.has_value();
    return c;
  };
  if (scheme_relative(value)) return as_web();
  std::optional<std::string> scheme = web_url_scheme(value);
  if (!scheme) return {true};  // relative reference
  if (*scheme == "http" || *scheme == "https") return as_web();
  if (*scheme == "mailto" || *scheme == "cid") return {true};
  if (*scheme == "tel") return {cfg.allow_tel};
  if (*scheme == "data") return {element == "img" && attr == "src" && is_image_data_url(value)};
  return {false};
}

bool url_allowed(std::string_view element, std::string_view attr, std::string_view value, const Config& cfg) {
  return check_url(element, attr, value, cfg).allowed;
}

// A kept web reference in the one form every URL parser reads alike, whatever the page's
// base: the engine's own serialisation of what it reads (scheme-relative ones as https).
// Left as written, "https:host/x", "https:/host" or "\thttp:\\host" resolve by the base of
// the page they land in, and a second filter reading them must come to the URL the engine
// loads. Other values stay. The reference `check` read of the same value is not read again
// (a large message's links, a long address, would cost the parse twice).
std::string written_url(std::string_view value, UrlCheck& check) {
  if (!check.read) check.web = web_reference(value);
  if (check.web) return web_url_href(*check.web);
  return std::string(value);
}

// The length of a character at text[i] that a parser reading it as written turns into
// U+FFFD (a control but tab, newline and form feed, a noncharacter), 0 for any other, and
// its code. A reference stands for it as it is: the tree holds one only from a reference.
size_t replaced_when_read(std::string_view text, size_t i, char32_t& code) {
  auto at = [&text](size_t k) { return k < text.size() ? static_cast<unsigned char>(text[k]) : 0u; };
  const unsigned b = at(i);
  if (b < 0x20 || b == 0x7F) {
    code = b;
    return b == '\t' || b == '\n' || b == '\f' || b == '\r' || b == 0 ? 0 : 1;
  }
  if (b == 0xC2 && at(i + 1) >= 0x80 && at(i + 1) <= 0x9F) {
    code = at(i + 1);
    return 2;
  }
  if (b == 0xEF && ((at(i + 1) == 0xB7 && at(i + 2) >= 0x90 && at(i + 2) <= 0xAF) ||
                    (at(i + 1) == 0xBF && (at(i + 2) == 0xBE || at(i + 2) == 0xBF)))) {
    code = 0xF000 | (at(i + 1) & 0x3F) << 6 | (at(i + 2) & 0x3F);
    return 3;
  }
  if (b >= 0xF0 && b <= 0xF4 && (at(i + 1) & 0x0F) == 0x0F && at(i + 2) == 0xBF && (at(i + 3) & 0xFE) == 0xBE) {
    code = (b & 0x07) << 18 | (at(i + 1) & 0x3F) << 12 | 0xFFFE | (at(i + 3) & 1);
    return 4;
  }
  return 0;
}

// Runs without a character to escape go out whole.
void escape_into(std::string& out, std::string_view text, bool attribute) {
  auto special = [attribute](char c) {
    return c == '&' || c == '<' || c == '>' || c == '\r' || (attribute && c == '"') ||
           static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == '\xC2' || c == '\xEF' ||
           (static_cast<unsigned char>(c) >= 0xF0 && static_cast<unsigned char>(c) <= 0xF4);
  };
  size_t run = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (!special(c)) continue;
    char32_t code = 0;
    if (const size_t n = replaced_when_read(text, i, code)) {
      out.append(text, run, i - run);
      char hex[16];
      out.append(hex, static_cast<size_t>(std::snprintf(hex, sizeof hex, "&#x%X;", static_cast<unsigned>(code))));
      i += n - 1;
      run = i + 1;
      continue;
    }
    if (c != '&' && c != '<' && c != '>' && c != '\r' && (!attribute || c != '"')) continue;
    out.append(text, run, i - run);
    run = i + 1;
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '\r': out += "&#13;"; break;  // as such, the input stream would make it LF
      default: out += "&quot;"; break;  // '"', in an attribute
    }
  }
  out.append(text, run);
}

void write_attribute(std::string& out, std::string_view attr, std::string_view value) {
  out += ' ';
  out += attr;
  out += "=\"";
  escape_into(out, value, true);
  out += '"';
}

// Every element we keep or drop by name is known to gumbo; an unknown tag is only ever
// unwrapped, whatever its source text looks like.
std::string_view element_name(const GumboElement& el) {
  // Measured once per tag number, not once per element.
  static const std::array<std::string_view, GUMBO_TAG_LAST + 1> by_tag = [] {
    std::array<std::string_view, GUMBO_TAG_LAST + 1> names{};
    for (int t = 0; t < GUMBO_TAG_UNKNOWN; ++t) names[t] = gumbo_normalized_tagname(GumboTag(t));
    return names;
  }();
  return el.tag < GUMBO_TAG_UNKNOWN ? by_tag[el.tag] : std::string_view();
}

// html_tag_kinds by gumbo's tag number, looked up once per tag number.
uint32_t element_kinds(const GumboElement& el) {
  static const std::array<uint32_t, GUMBO_TAG_LAST + 1> by_tag = [] {
    std::array<uint32_t, GUMBO_TAG_LAST + 1> kinds{};
    for (int t = 0; t < GUMBO_TAG_UNKNOWN; ++t) kinds[t] = html_tag_kinds(gumbo_normalized_tagname(GumboTag(t)));
    return kinds;
  }();
  return el.tag <= GUMBO_TAG_LAST ? by_tag[el.tag] : 0;
}

struct Frame {
  const GumboVector* children;
  unsigned next;
  std::string_view close;  // end tag to write when the children are done; empty when unwrapped
};

// The output of one pass, and whether it is known to read back as the tree it was written
// from.
struct Pass {
  std::string out;
  bool reads_back = true;
};

// Writes what the cleaner keeps of a parsed tree and follows it with the read-back check.
class Writer {
 public:
  Writer(const Config& cfg, const TextStandIns& stand_ins, size_t size) : cfg_(cfg), stand_ins_(stand_ins) {
    pass_.out.reserve(size);
  }

  // Written piece by piece as the runs come back in place of their stand-ins.
  void text(std::string_view read) {
    bool first = true;
    for_each_restored_piece(read, stand_ins_, [&](std::string_view t) {
      // A parser drops one newline right after <pre>; keep the text's own.
      if (first && pass_.out.size() == pre_content_at_ && t.front() == '\n') pass_.out += '\n';
      first = false;
      check_.text(t);
      escape_into(pass_.out, t, false);
    });
  }

  bool fits(std::string_view name, uint32_t kinds) const { return check_.fits(name, kinds); }
  bool in_table_context() const { return check_.in_table_context(); }

  void start_tag(std::string_view name, uint32_t kinds, const GumboElement& el) {
    std::string& out = pass_.out;
    check_.open(name, kinds);
    out += '<';
    out += name;
    for (unsigned i = 0; i < el.attributes.length; ++i) {
      const auto* a = static_cast<const GumboAttribute*>(el.attributes.data[i]);
      std::string_view attr = a->name;
      if (attr == "rel" || !attribute_allowed(name, attr)) continue;
      const std::string_view written = restored_text(a->value, stand_ins_, restored_);
      if (attr != "href" && attr != "src") {
        check_.value(written);
        write_attribute(out, attr, written);
        continue;
      }
      UrlCheck url = check_url(name, attr, written, cfg_);
      if (!url.allowed) continue;
      const std::string value = written_url(written, url);
      // A reference written in another form (a scheme-relative one as https, a host in its
      // ASCII form) must pass the check in that form too, or cleaning the output again would
      // drop what this pass kept; one written as it came has passed it already.
      if (value != written && !url_allowed(name, attr, value, cfg_)) continue;
      check_.value(value);
      write_attribute(out, attr, value);
    }
    if (name == "a") out += " rel=\"noopener noreferrer\"";
    out += '>';
    if (name == "pre") pre_content_at_ = out.size();
  }

  // Style text goes out unescaped, so text that could end the element early is dropped.
  void style_text(const GumboVector& children) {
    std::string text;
    for (unsigned i = 0; i < children.length; ++i) {
      const auto* c = static_cast<const GumboNode*>(children.data[i]);
      if (c->type == GUMBO_NODE_TEXT || c->type == GUMBO_NODE_WHITESPACE)
        text += restored_text(c->v.text.text, stand_ins_, restored_);
    }
    std::string lowered = ascii_lower(text);
    if (lowered.find("</style") == std::string::npos) {
      check_.raw(text);
      pass_.out += text;
    }
  }

  void end_tag(std::string_view name) {
    check_.close();
    pass_.out += "</";
    pass_.out += name;
    pass_.out += '>';
  }

  void void_end() { check_.close(); }

  Pass done() {
    pass_.reads_back = check_.holds();
    return std::move(pass_);
  }

 private:
  const Config& cfg_;
  const TextStandIns& stand_ins_;
  std::string restored_;  // a text with its runs back in place of their stand-ins
  Pass pass_;
  ReadBackCheck check_;
  size_t pre_content_at_ = std::string::npos;
};

Pass clean_pass(std::string_view input, const Config& cfg) {
  if (input.empty()) return {};
  // The parser reads long runs of text as short stand-ins; the writer puts the runs back.
  const BoundHtml bounded = bound_html_standing_in(input);
  const ParsedHtml parsed(bounded.html);
  Writer w(cfg, bounded.stand_ins, input.size());
  // Walked with an explicit stack: hostile mail can nest elements arbitrarily deep.
  std::vector<Frame> stack;
  stack.push_back({&parsed.root().v.element.children, 0, {}});
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next >= top.children->length) {
      if (!top.close.empty()) w.end_tag(top.close);
      stack.pop_back();
      continue;
    }
    const auto* node = static_cast<const GumboNode*>(top.children->data[top.next++]);
    switch (node->type) {
      case GUMBO_NODE_TEXT:
      case GUMBO_NODE_WHITESPACE:
        w.text(node->v.text.text);
        break;
      case GUMBO_NODE_ELEMENT:
      case GUMBO_NODE_TEMPLATE: {
        const GumboElement& el = node->v.element;
        if (el.tag_namespace != GUMBO_NAMESPACE_HTML) break;  // SVG, MathML: dropped whole
        const std::string_view name = element_name(el);
        if (el.tag == GUMBO_TAG_SCRIPT || (el.tag == GUMBO_TAG_STYLE && (!cfg.keep_style || cfg.text_only))) break;
        // A browser never shows a template's content, and a noscript's only where scripts
        // are off; the reader shows neither, so neither does its text reach anyone.
        if (el.tag == GUMBO_TAG_TEMPLATE || el.tag == GUMBO_TAG_NOSCRIPT) break;
        const uint32_t kinds = element_kinds(el);
        const bool kept = !cfg.text_only && (kinds & kKeptTag);
        // Where a parser reading the output would move a kept element, only its content is
        // written; a style sheet's text is no content.
        const bool fits = kept && w.fits(name, kinds);
        if (!fits) {
          if (kept && el.tag == GUMBO_TAG_STYLE) break;
          stack.push_back({&el.children, 0, {}});
          break;
        }
        w.start_tag(name, kinds, el);
        if (el.tag == GUMBO_TAG_STYLE) {
          w.style_text(el.children);
          w.end_tag(name);
        } else if (kinds & kVoidTag) {
          w.void_end();
        } else {
          stack.push_back({&el.children, 0, name});
        }
        break;
      }
      default:  // comments, CDATA
        break;
    }
  }
  return w.done();
}

// A tree with unwrapped elements (or one the parser itself built by restructuring) can hold
// nesting that a parser restructures when it reads the output back (a heading inside a
// heading, a table inside a paragraph, ...), so what the browser shows would not be what
// was cleaned. The writer therefore writes such an element only as its content, and the
// read-back check proves the output as it is written. Only where it is not sure (text
// among a table's parts, NUL; neither comes out of gumbo's tree as the writer walks it)
// is the output parsed and cleaned again, and passes repeat
// until one writes back exactly what it read, which then parses into the very tree it was
// written from. Restructuring only ever moves toward nesting the parser keeps, so this
// settles within a pass or two; should it not, only the text is kept, which always reads
// back as itself.
constexpr int kMaxPasses = 4;

std::string clean(std::string_view html, const Config& cfg) {
  Pass pass = clean_pass(html, cfg);
  for (int n = 1; n < kMaxPasses && !pass.reads_back; ++n) {
    Pass again = clean_pass(pass.out, cfg);
    if (again.out == pass.out) return std::move(pass.out);
    pass = std::move(again);
  }
  if (pass.reads_back) return std::move(pass.out);
  Config text = cfg;
  text.text_only = true;
  return clean_pass(pass.out, text).out;
}

}  // namespace

std::string sanitize_html(std::string_view html) { return clean(html, {true, false}); }

std::string sanitize_imported_html(std::string_view html) { return clean(html, {false, true}); }

std::string html_text_escaped(std::string_view text) {
  std::string out;
  escape_into(out, text, false);
  return out;
}

}  // namespace tarvion

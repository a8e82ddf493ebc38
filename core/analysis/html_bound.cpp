#include "analysis/html_bound.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "base/ascii.hpp"

namespace tarvion {
namespace {

template <size_t N>
bool one_of(const std::array<std::string_view, N>& set, std::string_view name) {
  return std::find(set.begin(), set.end(), name) != set.end();
}

constexpr std::array<std::string_view, 16> kVoid = {"area", "base", "br",   "col",   "embed",  "hr",
                                                    "img",  "input", "link", "meta", "param", "source",
                                                    "track", "wbr", "keygen", "image"};
constexpr std::array<std::string_view, 8> kRawText = {"script",  "style",    "textarea", "title",
                                                      "xmp",     "iframe",   "noembed",  "noframes"};
constexpr std::array<std::string_view, 14> kFormatting = {"a",     "b",      "big", "code", "em", "font", "i",
                                                          "nobr",  "s",      "small", "strike", "strong", "tt",
                                                          "u"};
// An end tag never closes past these.
constexpr std::array<std::string_view, 9> kScope = {"applet", "caption", "html",     "table", "td",
                                                    "th",     "marquee", "object",   "template"};
// Start tags that close an open paragraph.
constexpr std::array<std::string_view, 38> kClosesP = {
    "address", "article", "aside", "blockquote", "center", "details", "dialog", "dir",  "div", "dl",
    "fieldset", "figcaption", "figure", "footer", "form", "h1", "h2", "h3", "h4", "h5",
    "h6", "header", "hgroup", "hr", "main", "menu", "nav", "ol", "p", "pre",
    "section", "summary", "table", "ul", "li", "dd", "dt", "listing"};
constexpr std::array<std::string_view, 6> kHeadings = {"h1", "h2", "h3", "h4", "h5", "h6"};

struct Open {
  std::string name;
  bool dropped;
};

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

class Bounder {
 public:
  explicit Bounder(std::string_view in) : in_(in) { out_.reserve(in.size()); }

  std::string run() {
    while (i_ < in_.size()) {
      size_t lt = in_.find('<', i_);
      if (lt == std::string_view::npos) {
        out_.append(in_.substr(i_));
        break;
      }
      out_.append(in_.substr(i_, lt - i_));
      i_ = lt;
      markup();
    }
    return std::move(out_);
  }

 private:
  std::string_view in_;
  size_t i_ = 0;
  std::string out_;
  std::vector<Open> stack_;

  bool top_is(std::string_view name) const { return !stack_.empty() && stack_.back().name == name; }
  template <size_t N>
  bool top_in(const std::array<std::string_view, N>& set) const {
    return !stack_.empty() && one_of(set, stack_.back().name);
  }

  void copy_to(size_t end) {
    out_.append(in_.substr(i_, end - i_));
    i_ = end;
  }

  // At '<'.
  void markup() {
    std::string_view rest = in_.substr(i_);
    if (rest.starts_with("<!--")) {
      size_t end = in_.find("-->", i_ + 2);  // "<!-->" ends at once, as a parser reads it
      return copy_to(end == std::string_view::npos ? in_.size() : end + 3);
    }
    if (rest.size() > 1 && (rest[1] == '!' || rest[1] == '?')) {
      size_t end = in_.find('>', i_);
      return copy_to(end == std::string_view::npos ? in_.size() : end + 1);
    }
    if (rest.size() > 2 && rest[1] == '/' && is_alpha(rest[2])) return end_tag();
    if (rest.size() > 1 && is_alpha(rest[1])) return start_tag();
    copy_to(i_ + 1);  // a lone '<' is text
  }

  std::string read_name(size_t& j) const {
    size_t from = j;
    while (j < in_.size() && !is_space(in_[j]) && in_[j] != '/' && in_[j] != '>') ++j;
    return ascii_lower(in_.substr(from, j - from));
  }

  // From just after the name to just after '>' (or the end), keeping the first
  // kMaxHtmlAttributes attributes; sets self_closing.
  std::string attributes(size_t& j, bool& self_closing) const {
    std::string kept;
    size_t count = 0;
    self_closing = false;
    while (j < in_.size()) {
      char c = in_[j];
      if (c == '>') {
        ++j;
        return kept + ">";
      }
      if (is_space(c) || c == '/') {
        self_closing = c == '/';
        if (c == '/' || count < kMaxHtmlAttributes) kept += c;
        ++j;
        continue;
      }
      size_t from = j;
      ++j;  // an attribute name may begin with '='
      while (j < in_.size() && !is_space(in_[j]) && in_[j] != '/' && in_[j] != '>' && in_[j] != '=') ++j;
      size_t k = j;
      while (k < in_.size() && is_space(in_[k])) ++k;
      if (k < in_.size() && in_[k] == '=') {
        ++k;
        while (k < in_.size() && is_space(in_[k])) ++k;
        if (k < in_.size() && (in_[k] == '"' || in_[k] == '\'')) {
          size_t close = in_.find(in_[k], k + 1);
          k = close == std::string_view::npos ? in_.size() : close + 1;
        } else {
          while (k < in_.size() && !is_space(in_[k]) && in_[k] != '>') ++k;
        }
        j = k;
      }
      self_closing = false;
      if (++count <= kMaxHtmlAttributes) kept.append(in_.substr(from, j - from));
    }
    return kept;
  }

  // The closings a parser implies before it opens `name`.
  void implied_closings(const std::string& name) {
    if (one_of(kClosesP, name) && top_is("p")) stack_.pop_back();
    if (name == "li" && top_is("li")) stack_.pop_back();
    if ((name == "dd" || name == "dt") && (top_is("dd") || top_is("dt"))) stack_.pop_back();
    if (one_of(kHeadings, name) && top_in(kHeadings)) stack_.pop_back();
    if (name == "tr" || name == "tbody" || name == "thead" || name == "tfoot") {
      while (top_is("td") || top_is("th") || top_is("tr")) stack_.pop_back();
    }
    if ((name == "tbody" || name == "thead" || name == "tfoot") && (top_is("tbody") || top_is("thead") || top_is("tfoot")))
      stack_.pop_back();
    if ((name == "td" || name == "th") && (top_is("td") || top_is("th"))) stack_.pop_back();
    if ((name == "option" || name == "optgroup") && top_is("option")) stack_.pop_back();
    if (name == "optgroup" && top_is("optgroup")) stack_.pop_back();
    if ((name == "rb" || name == "rt" || name == "rp" || name == "rtc") &&
        (top_is("rb") || top_is("rt") || top_is("rp") || top_is("rtc")))
      stack_.pop_back();
  }

  void start_tag() {
    size_t j = i_ + 1;
    std::string name = read_name(j);
    bool self_closing = false;
    std::string attrs = attributes(j, self_closing);
    implied_closings(name);
    const bool drop = stack_.size() >= kMaxHtmlDepth;
    const bool raw = one_of(kRawText, name);
    if (!drop) {
      out_ += '<';
      out_ += in_.substr(i_ + 1, name.size());
      out_ += attrs;
    }
    i_ = j;
    if (raw) {
      size_t end = find_end_of_raw(name);
      if (!drop) {
        out_.append(in_.substr(i_, end - i_));
        i_ = end;  // the end tag is then read as an ordinary end tag, never matched
        return;
      }
      size_t close = in_.find('>', end);
      i_ = close == std::string_view::npos ? in_.size() : close + 1;
      return;
    }
    if (name == "plaintext") {
      if (!drop) out_.append(in_.substr(i_));
      i_ = in_.size();
      return;
    }
    if (one_of(kVoid, name)) return;
    stack_.push_back({std::move(name), drop});
  }

  size_t find_end_of_raw(const std::string& name) const {
    for (size_t at = in_.find("</", i_); at != std::string_view::npos; at = in_.find("</", at + 2)) {
      if (at + 2 + name.size() <= in_.size() && ascii_lower(in_.substr(at + 2, name.size())) == name) {
        size_t after = at + 2 + name.size();
        if (after == in_.size() || is_space(in_[after]) || in_[after] == '/' || in_[after] == '>') return at;
      }
    }
    return in_.size();
  }

  void end_tag() {
    size_t j = i_ + 2;
    std::string name = read_name(j);
    bool self_closing = false;
    (void)attributes(j, self_closing);
    // Looks a short way down the stack, never past a scope boundary.
    constexpr size_t kLook = 16;
    size_t found = stack_.size();
    for (size_t k = stack_.size(), seen = 0; k > 0 && seen < kLook; --k, ++seen) {
      if (stack_[k - 1].name == name) {
        found = k - 1;
        break;
      }
      if (one_of(kScope, stack_[k - 1].name)) break;
    }
    bool drop = false;
    if (found < stack_.size()) {
      drop = stack_[found].dropped;
      // Formatting elements closed on the way are opened again by the parser.
      std::vector<Open> reopened;
      for (size_t k = found + 1; k < stack_.size(); ++k) {
        if (one_of(kFormatting, stack_[k].name)) reopened.push_back(std::move(stack_[k]));
      }
      stack_.resize(found);
      for (auto& r : reopened) stack_.push_back(std::move(r));
    } else if (!stack_.empty() && stack_.back().dropped) {
      drop = true;  // deep inside flattened content: nothing there needs closing
    }
    if (!drop) out_.append(in_.substr(i_, j - i_));
    i_ = j;
  }
};

}  // namespace

std::string bound_html(std::string_view html) { return Bounder(html).run(); }

}  // namespace tarvion

#include "analysis/html_bound.hpp"

#include <cstdint>
#include <vector>

#include "analysis/html_tags.hpp"
#include "base/ascii.hpp"

namespace tarvion {
namespace {

struct Open {
  std::string name;
  uint32_t kinds;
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
  bool top_in(uint32_t kind) const { return !stack_.empty() && (stack_.back().kinds & kind); }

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
  void implied_closings(const std::string& name, uint32_t kinds) {
    if ((kinds & kClosesParagraphTag) && top_is("p")) stack_.pop_back();
    if (name == "li" && top_is("li")) stack_.pop_back();
    if ((name == "dd" || name == "dt") && (top_is("dd") || top_is("dt"))) stack_.pop_back();
    if ((kinds & kHeadingTag) && top_in(kHeadingTag)) stack_.pop_back();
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
    const uint32_t kinds = html_tag_kinds(name);
    implied_closings(name, kinds);
    const bool drop = stack_.size() >= kMaxHtmlDepth;
    const bool raw = kinds & kRawTextTag;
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
    if (kinds & kVoidTag) return;
    stack_.push_back({std::move(name), kinds, drop});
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

  // Whether an element above stack_[at] is neither formatting nor plainly inline, the
  // condition under which a parser restructures on the formatting element's end tag.
  bool holds_a_block(size_t at) const {
    for (size_t k = at + 1; k < stack_.size(); ++k)
      if (!(stack_[k].kinds & (kFormattingTag | kInlineTag))) return true;
    return false;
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
      if (stack_[k - 1].kinds & kScopeTag) break;
    }
    bool drop = false;
    if (found < stack_.size() && (stack_[found].kinds & kFormattingTag) && holds_a_block(found)) {
      // The parser moves the blocks out of the formatting element and opens a new copy of
      // it inside them: nothing closes, and repeated, the nesting grows.
      drop = stack_[found].dropped;
    } else if (found < stack_.size()) {
      drop = stack_[found].dropped;
      // Formatting elements closed on the way are opened again by the parser.
      std::vector<Open> reopened;
      for (size_t k = found + 1; k < stack_.size(); ++k) {
        if (stack_[k].kinds & kFormattingTag) reopened.push_back(std::move(stack_[k]));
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

#include "analysis/html_bound.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "analysis/html_tags.hpp"
#include "base/ascii.hpp"

namespace tarvion {
namespace {

using namespace std::literals;

// One entry of the estimated stack. A formatting element closed from outside stays as a
// pending entry: the parser keeps it in its list of active formatting elements and opens
// a copy again before the next text, so it counts as depth.
struct Open {
  std::string_view name;  // lower case, kept by the Bounder's name set
  uint32_t kinds;
  bool dropped;
  bool in_list = false;   // in the parser's list of active formatting elements
  bool pending = false;   // closed, to be opened again
  std::string_view identity;  // a formatting element's attribute text, in the input
};

// An end tag or a start tag's implied closing looks this far down the stack, no further:
// the pre-pass stays linear, and what it does not find stays open (deeper).
constexpr size_t kLook = 16;
// The parser keeps at most this many identical formatting elements in its list.
constexpr size_t kIdenticalInList = 3;
// Entries kept on the estimated stack: the depth bound and one look past it. Above them
// every start tag is dropped anyway, and only the count of those open is kept: hostile
// input opens hundreds of thousands of them, and an entry each would cost the pass many
// times the message's size in memory.
constexpr size_t kTracked = kMaxHtmlDepth + kLook;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

class Bounder {
 public:
  // With `stand_ins`, the long plain runs of the text are given as stand-ins.
  explicit Bounder(std::string_view in, TextStandIns* stand_ins = nullptr) : in_(in), stand_ins_(stand_ins) {
    out_.reserve(in.size());
  }

  std::string run() {
    while (i_ < in_.size()) {
      size_t lt = in_.find('<', i_);
      if (lt == std::string_view::npos) {
        before_content(has_text(in_.substr(i_)));
        text(in_.substr(i_));
        break;
      }
      before_content(has_text(in_.substr(i_, lt - i_)));
      text(in_.substr(i_, lt - i_));
      i_ = lt;
      markup();
    }
    return std::move(out_);
  }

 private:
  std::string_view in_;
  TextStandIns* stand_ins_;
  size_t i_ = 0;
  std::string out_;
  // Hostile input nests hundreds of thousands of elements: the stack's entries are small
  // and plainly copyable, their names views into this set of every name met.
  std::vector<Open> stack_;
  std::unordered_set<std::string> names_;
  size_t elements_ = 0;  // start tags passed on
  size_t pending_ = 0;   // pending entries on the stack
  // Dropped elements open above the stack's kTracked entries. An end tag there is dropped
  // and closes one of them, whatever its name: the estimate then comes back towards the
  // tracked entries sooner than a parser would, but only ever over dropped elements, which
  // the parser never sees.
  size_t untracked_ = 0;

  size_t depth() const { return stack_.size() + untracked_; }

  bool top_is(std::string_view name) const { return !stack_.empty() && stack_.back().name == name; }
  bool top_in(uint32_t kind) const { return !stack_.empty() && (stack_.back().kinds & kind); }

  void text(std::string_view t) {
    if (stand_ins_ && t.size() >= kMinStoodInRun)  // most text between tags is short
      append_text_standing_in(out_, t, *stand_ins_);
    else
      out_.append(t);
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
  // kMaxHtmlAttributes attributes (their long quoted values as stand-ins when `stand_in`);
  // sets self_closing.
  std::string attributes(size_t& j, bool& self_closing, bool stand_in = false) const {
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
      size_t quote = std::string_view::npos, close = std::string_view::npos;  // a quoted value's
      while (k < in_.size() && is_space(in_[k])) ++k;
      if (k < in_.size() && in_[k] == '=') {
        ++k;
        while (k < in_.size() && is_space(in_[k])) ++k;
        if (k < in_.size() && (in_[k] == '"' || in_[k] == '\'')) {
          quote = k;
          close = in_.find(in_[k], k + 1);
          k = close == std::string_view::npos ? in_.size() : close + 1;
        } else {
          while (k < in_.size() && !is_space(in_[k]) && in_[k] != '>') ++k;
        }
        j = k;
      }
      self_closing = false;
      if (++count > kMaxHtmlAttributes) continue;
      if (stand_in && stand_ins_ && close != std::string_view::npos) {
        kept.append(in_.substr(from, quote + 1 - from));
        append_value_standing_in(kept, in_.substr(quote + 1, close - quote - 1), *stand_ins_);
        kept += in_[close];
      } else {
        kept.append(in_.substr(from, j - from));
      }
    }
    return kept;
  }

  // The index of the nearest entry `is` accepts, looking down from the top past entries
  // `passes` accepts (and no further than kLook); stack_.size() when there is none.
  template <class Is, class Passes>
  size_t find_open(Is is, Passes passes) const {
    for (size_t k = stack_.size(), seen = 0; k > 0 && seen < kLook; --k, ++seen) {
      if (is(stack_[k - 1])) return k - 1;
      if (!passes(stack_[k - 1])) break;
    }
    return stack_.size();
  }

  // Closes stack_[at] and everything above it. Formatting elements of the list closed on
  // the way stay pending, except those inside a closed cell (its marker clears them).
  void close_at(size_t at) {
    std::vector<Open> reopened;
    bool cleared = stack_[at].kinds & kMarkerTag;
    for (size_t k = at; k < stack_.size(); ++k) {
      if (stack_[k].pending) --pending_;
      if (k == at) continue;
      if (stack_[k].kinds & kMarkerTag) cleared = true;
      if (!cleared && stack_[k].in_list) {
        reopened.push_back(std::move(stack_[k]));
        reopened.back().pending = true;
        ++pending_;
      }
    }
    stack_.resize(at);
    for (auto& r : reopened) stack_.push_back(std::move(r));
  }

  void close_nearest(size_t at) {
    if (at < stack_.size()) close_at(at);
  }

  // The closings a parser implies before it opens `name`.
  // A view: its comparisons with the tag names below test the length first.
  void implied_closings(std::string_view name, uint32_t kinds) {
    auto named = [](std::string_view a, std::string_view b = {}, std::string_view c = {}) {
      return [a, b, c](const Open& o) { return o.name == a || o.name == b || o.name == c; };
    };
    auto not_table = [](const Open& o) { return o.name != "table"sv && o.name != "html"sv; };
    // What a list item's search for an open one passes: the parser stops at every special
    // element but address, div and p; anything not plainly inline stops here.
    auto not_special = [](const Open& o) {
      return (o.kinds & (kFormattingTag | kInlineTag)) || o.name == "address"sv || o.name == "div"sv || o.name == "p"sv;
    };
    if (kinds & kClosesParagraphTag)
      close_nearest(find_open(named("p"), [](const Open& o) { return !(o.kinds & kScopeTag) && o.name != "button"sv; }));
    if (name == "li") close_nearest(find_open(named("li"), not_special));
    if (name == "dd" || name == "dt") close_nearest(find_open(named("dd", "dt"), not_special));
    if ((kinds & kHeadingTag) && top_in(kHeadingTag)) stack_.pop_back();
    if (name == "tr") close_nearest(find_open(named("tr"), not_table));
    if (name == "tbody" || name == "thead" || name == "tfoot")
      close_nearest(find_open(named("tbody", "thead", "tfoot"), not_table));
    if (name == "td" || name == "th") close_nearest(find_open(named("td", "th"), not_table));
    if ((name == "option" || name == "optgroup") && top_is("option")) stack_.pop_back();
    if (name == "optgroup" && top_is("optgroup")) stack_.pop_back();
    if ((name == "rb" || name == "rt" || name == "rp" || name == "rtc") &&
        (top_is("rb") || top_is("rt") || top_is("rp") || top_is("rtc")))
      stack_.pop_back();
  }

  // The parser opens pending formatting elements again before text and most start tags,
  // and for every character then looks the last of them up in its stack from the bottom.
  // Deep down, such elements leave its list first (an end tag for an element that is only
  // listed does nothing else): the content there is not formatted.
  // `reopens`: what comes is text or a start tag before which the parser opens them.
  void before_content(bool reopens) {
    if (pending_ == 0) return;
    const bool deep = depth() >= kMaxFormattingDepth;
    if (!deep && !reopens) return;
    // Taken out top-down; opened again (at the top, in their order) or ended.
    std::vector<Open> taken;
    for (size_t k = stack_.size(); k > 0 && taken.size() < pending_; --k) {
      if (!stack_[k - 1].pending) continue;
      taken.push_back(std::move(stack_[k - 1]));
      stack_.erase(stack_.begin() + static_cast<std::ptrdiff_t>(k - 1));
    }
    pending_ = 0;
    if (deep) {
      for (const Open& t : taken) {
        out_ += "</";
        out_ += t.name;
        out_ += '>';
      }
      return;
    }
    for (size_t k = taken.size(); k > 0; --k) {
      taken[k - 1].pending = false;
      stack_.push_back(std::move(taken[k - 1]));
    }
  }

  // Start tags before which the parser opens pending formatting elements again. Where this
  // is unsure it answers no: an element then opened that is taken for pending gets an end
  // tag deep down, which costs the parser little.
  static bool reopens_before(std::string_view name, uint32_t kinds) {
    if (name == "style" || name == "rp" || name == "rt" || name == "rtc") return false;
    return (kinds & (kFormattingTag | kInlineTag | kPhrasingTag)) || name == "img" || name == "br" ||
           name == "image" || name == "input" || name == "select" || name == "button" || name == "xmp";
  }

  static bool has_text(std::string_view t) {
    return t.find_first_not_of(" \t\n\r\f") != std::string_view::npos;
  }

  // A formatting element enters the parser's list: with as many identical ones there
  // already, the earliest leaves it (and, when only pending, the stack).
  void enter_list(std::string_view name, std::string_view identity) {
    size_t same = 0, earliest = stack_.size();
    for (size_t k = stack_.size(), seen = 0; k > 0 && seen < kLook; --k, ++seen) {
      const Open& o = stack_[k - 1];
      if (o.kinds & kMarkerTag) break;
      if (o.in_list && o.name == name && o.identity == identity) {
        ++same;
        earliest = k - 1;
      }
    }
    if (same < kIdenticalInList) return;
    if (stack_[earliest].pending) {
      stack_.erase(stack_.begin() + static_cast<std::ptrdiff_t>(earliest));
      --pending_;
    } else {
      stack_[earliest].in_list = false;
    }
  }

  void start_tag() {
    size_t j = i_ + 1;
    std::string name = read_name(j);
    bool self_closing = false;
    std::string attrs = attributes(j, self_closing, true);
    const std::string_view identity = in_.substr(i_ + 1 + name.size(), j - i_ - 1 - name.size());
    const uint32_t kinds = html_tag_kinds(name);
    // Among untracked elements nothing is known to close: the estimate errs deeper.
    if (untracked_ == 0) implied_closings(name, kinds);
    before_content(reopens_before(name, kinds));
    const bool drop = depth() >= kMaxHtmlDepth || elements_ >= kMaxHtmlElements ||
                      ((kinds & kFormattingTag) && depth() >= kMaxFormattingDepth);
    if (!drop) ++elements_;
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
    if (drop && stack_.size() >= kTracked) {
      ++untracked_;
      return;
    }
    Open open{*names_.insert(std::move(name)).first, kinds, drop};
    if ((kinds & kFormattingTag) && !drop) {
      open.identity = identity;
      enter_list(open.name, identity);
      open.in_list = true;
    }
    stack_.push_back(std::move(open));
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
    const std::string read = read_name(j);
    const std::string_view name = read;
    bool self_closing = false;
    (void)attributes(j, self_closing);
    if (untracked_ > 0) {
      --untracked_;
      i_ = j;
      return;
    }
    // Looks a short way down the stack, never past a scope boundary; the end tag of a
    // table part closes the cells on its way.
    const bool table_part = name == "td" || name == "th" || name == "tr" || name == "tbody" || name == "thead" ||
                            name == "tfoot" || name == "caption" || name == "table";
    const size_t found = find_open([&name](const Open& o) { return o.name == name; },
                                   [table_part](const Open& o) {
                                     return table_part ? o.name != "table"sv && o.name != "html"sv : !(o.kinds & kScopeTag);
                                   });
    bool drop = false;
    if (found < stack_.size() && (stack_[found].kinds & kFormattingTag) && holds_a_block(found)) {
      // The parser moves the blocks out of the formatting element and opens a new copy of
      // it inside them: nothing closes, and repeated, the nesting grows.
      drop = stack_[found].dropped;
    } else if (found < stack_.size()) {
      drop = stack_[found].dropped;
      close_at(found);
    } else if (!stack_.empty() && stack_.back().dropped) {
      drop = true;  // deep inside flattened content: nothing there needs closing
    }
    if (!drop) out_.append(in_.substr(i_, j - i_));
    i_ = j;
  }
};

}  // namespace

std::string bound_html(std::string_view html) { return Bounder(html).run(); }

BoundHtml bound_html_standing_in(std::string_view html) {
  BoundHtml b{{}, text_stand_ins_for(html)};
  b.html = Bounder(html, &b.stand_ins).run();
  return b;
}

}  // namespace tarvion

/*
 * Keeps a stack of open elements in which each frame carries, besides its name and kinds, flags
 * that sum up its ancestors, so the top frame alone answers a nesting question. fits only asks;
 * open asks the same and, on a refusal, clears holds_ and pushes nothing. text, value and raw can
 * clear holds_ too, and no method sets it again, so one failure decides the whole output.
 */
#include "analysis/html_readback.hpp"

#include <algorithm>

#include "analysis/html_bound.hpp"
#include "analysis/html_tags.hpp"

namespace tarvion {
namespace {

// Each bit covers the element itself or an open ancestor. open hands the first three down until an
// element of the matching scope or stop kind; the link and heading bits reach every descendant.
enum Flag : uint8_t {
  kInParagraph = 1,
  kReachesListItem = 2,
  kReachesDefinition = 4,
  kInLink = 8,
  kInHeading = 16,
};

// The parent a table part needs, "" for an element that is no table part.
std::string_view table_parent(std::string_view name, uint32_t kinds, std::string_view parent,
                              uint32_t parent_kinds) {
  if (name == "caption" || name == "colgroup" || (kinds & kRowGroupTag)) return "table";
  if (name == "col") return "colgroup";
  // A row directly in a table yields "tbody", which is not "table", so it is refused: a parser
  // would insert the missing tbody.
  if (name == "tr") return (parent_kinds & kRowGroupTag) ? parent : "tbody";
  if (name == "td" || name == "th") return "tr";
  return {};
}

bool is_html_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

}  // namespace

bool ReadBackCheck::fits(std::string_view name) const { return fits(name, html_tag_kinds(name)); }

bool ReadBackCheck::fits(std::string_view name, uint32_t kinds) const {
  const std::string_view parent = stack_.empty() ? std::string_view("body") : stack_.back().name;
  const uint32_t parent_kinds = stack_.empty() ? 0 : stack_.back().kinds;
  const uint8_t up = stack_.empty() ? 0 : stack_.back().flags;
  const std::string_view needed = table_parent(name, kinds, parent, parent_kinds);
  // A table, its row groups and rows keep a style element where it is; a column group does not.
  const bool placed = !needed.empty()                        ? needed == parent
                      : (parent_kinds & kTableContextTag) == 0 ? true
                                                             : name == "style" && parent != "colgroup";
  const bool ruby_fits = name == "rtc"                    ? parent == "ruby"
                         : (name == "rt" || name == "rp") ? (parent == "ruby" || parent == "rtc")
                                                          : true;
  // At exactly kMaxHtmlDepth open elements nothing more fits. Flags catch indirect nesting: in a >
  // b > a, b has inherited kInLink, so the inner link is refused.
  return stack_.size() < kMaxHtmlDepth && placed && ruby_fits && (!(up & kInParagraph) || (kinds & kPhrasingTag)) &&
         !((kinds & kHeadingTag) && (up & kInHeading)) && !(name == "li" && (up & kReachesListItem)) &&
         !((name == "dd" || name == "dt") && (up & kReachesDefinition)) && !(name == "a" && (up & kInLink));
}

void ReadBackCheck::open(std::string_view name) { open(name, html_tag_kinds(name)); }

void ReadBackCheck::open(std::string_view name, uint32_t kinds) {
  if (!holds_) return;
  if (!fits(name, kinds)) {
    holds_ = false;
    return;
  }
  // Stricter than a parser, which accepts a heading inside a span inside a heading; the cost is
  // only an unwrapped element.
  const uint8_t up = stack_.empty() ? 0 : stack_.back().flags;
  uint8_t flags = up & (kInLink | kInHeading);
  if (name == "p" || ((up & kInParagraph) && !(kinds & kParagraphScopeTag))) flags |= kInParagraph;
  if (name == "li" || ((up & kReachesListItem) && !(kinds & kListItemStopTag))) flags |= kReachesListItem;
  if (name == "dd" || name == "dt" || ((up & kReachesDefinition) && !(kinds & kDefinitionStopTag)))
    flags |= kReachesDefinition;
  if (name == "a") flags |= kInLink;
  if (kinds & kHeadingTag) flags |= kInHeading;
  stack_.push_back({name, kinds, flags});
}

void ReadBackCheck::close() {
  // Elements opened after holds_ fell have no frame, so a later close may find the stack empty.
  if (!stack_.empty()) stack_.pop_back();
}

bool ReadBackCheck::in_table_context() const {
  return !stack_.empty() && (stack_.back().kinds & kTableContextTag);
}

void ReadBackCheck::text(std::string_view t) {
  value(t);
  if (!holds_ || !in_table_context()) return;
  // Empty text passes, while a no-break space counts as content because its bytes are not HTML
  // whitespace.
  if (!std::all_of(t.begin(), t.end(), is_html_space)) holds_ = false;  // moved out before the table
}

// A parser drops or replaces NUL.
void ReadBackCheck::value(std::string_view t) {
  if (t.find('\0') != std::string_view::npos) holds_ = false;
}

// Raw text is read without references, and the input stream turns CR into LF.
void ReadBackCheck::raw(std::string_view t) {
  value(t);
  if (t.find('\r') != std::string_view::npos) holds_ = false;
}

}  // namespace tarvion

#include "analysis/html_readback.hpp"

#include <algorithm>

#include "analysis/html_bound.hpp"
#include "analysis/html_tags.hpp"

namespace tarvion {
namespace {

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
  if (name == "tr") return (parent_kinds & kRowGroupTag) ? parent : "tbody";
  if (name == "td" || name == "th") return "tr";
  return {};
}

bool is_html_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

}  // namespace

void ReadBackCheck::open(std::string_view name) {
  if (!holds_) return;
  const uint32_t kinds = html_tag_kinds(name);
  const std::string_view parent = stack_.empty() ? std::string_view("body") : std::string_view(stack_.back().name);
  const uint32_t parent_kinds = stack_.empty() ? 0 : stack_.back().kinds;
  const uint8_t up = stack_.empty() ? 0 : stack_.back().flags;
  const std::string_view needed = table_parent(name, kinds, parent, parent_kinds);
  const bool fits = needed.empty() ? !(parent_kinds & kTableContextTag) : needed == parent;
  const bool ruby_fits = name == "rtc"                  ? parent == "ruby"
                         : (name == "rt" || name == "rp") ? (parent == "ruby" || parent == "rtc")
                                                          : true;
  const bool heading = kinds & kHeadingTag;
  if (stack_.size() >= kMaxHtmlDepth || !fits || !ruby_fits || ((up & kInParagraph) && !(kinds & kPhrasingTag)) ||
      (heading && (up & kInHeading)) || (name == "li" && (up & kReachesListItem)) ||
      ((name == "dd" || name == "dt") && (up & kReachesDefinition)) || (name == "a" && (up & kInLink))) {
    holds_ = false;
    return;
  }
  uint8_t flags = up & (kInLink | kInHeading);
  if (name == "p" || ((up & kInParagraph) && !(kinds & kParagraphScopeTag))) flags |= kInParagraph;
  if (name == "li" || ((up & kReachesListItem) && !(kinds & kListItemStopTag))) flags |= kReachesListItem;
  if (name == "dd" || name == "dt" || ((up & kReachesDefinition) && !(kinds & kDefinitionStopTag)))
    flags |= kReachesDefinition;
  if (name == "a") flags |= kInLink;
  if (heading) flags |= kInHeading;
  stack_.push_back({std::string(name), kinds, flags});
}

void ReadBackCheck::close() {
  if (!stack_.empty()) stack_.pop_back();
}

void ReadBackCheck::text(std::string_view t) {
  raw(t);
  if (!holds_ || stack_.empty() || !(stack_.back().kinds & kTableContextTag)) return;
  if (!std::all_of(t.begin(), t.end(), is_html_space)) holds_ = false;  // moved out before the table
}

void ReadBackCheck::raw(std::string_view t) {
  // The input stream turns CR into LF and a parser drops or replaces NUL.
  if (t.find_first_of(std::string_view("\r\0", 2)) != std::string_view::npos) holds_ = false;
}

}  // namespace tarvion

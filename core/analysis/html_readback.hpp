// Decides, while the cleaner writes its output, whether an HTML parser reading that output
// back builds exactly the tree that was written. The cleaner's output is well formed (every
// element closed by its own end tag, attributes quoted and escaped), so a parser departs from
// it only where the tree-building rules restructure a nesting: a block inside a paragraph, a
// heading inside a heading, a list item reaching an open list item, a link inside a link,
// table parts outside their table parent, text inside a table's rows, ruby parts outside
// ruby, or text the input stream would normalise (CR in raw text, NUL). The check knows
// those rules only in their safe direction: an element it is not sure of does not fit
// (the cleaner then writes it unwrapped), and for text it is not sure of it says the
// output does not hold (the cleaner then verifies by parsing its output again). Nesting
// deeper than the cleaner's own depth bound, which would flatten it, does not fit either.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace tarvion {

class ReadBackCheck {
 public:
  // Whether an element opened here would read back where it is written; the cleaner
  // writes one that does not only as its content (unwrapped).
  bool fits(std::string_view name, uint32_t kinds) const;
  bool fits(std::string_view name) const;
  // Start tag of an element that is written; a void element is opened and closed. The
  // name must stay valid while the element is open; kinds are its html_tag_kinds.
  void open(std::string_view name, uint32_t kinds);
  void open(std::string_view name);
  void close();
  // Text content as written inside the current element (before escaping, CR escaped).
  void text(std::string_view t);
  // An attribute value (before escaping, CR escaped).
  void value(std::string_view t);
  // The raw text of a style element, written as it is.
  void raw(std::string_view t);

  // Whether the current element is a table, row group, row or column group, where only
  // table parts and whitespace stay.
  bool in_table_context() const;

  // True while everything written so far reads back as written.
  bool holds() const { return holds_; }

 private:
  struct Frame {
    std::string_view name;
    uint32_t kinds;
    uint8_t flags;
  };
  bool holds_ = true;
  std::vector<Frame> stack_;
};

}  // namespace tarvion

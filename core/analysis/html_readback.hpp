// Decides, while the cleaner writes its output, whether an HTML parser reading that output
// back builds exactly the tree that was written. The cleaner's output is well formed (every
// element closed by its own end tag, attributes quoted and escaped), so a parser departs from
// it only where the tree-building rules restructure a nesting: a block inside a paragraph, a
// heading inside a heading, a list item reaching an open list item, a link inside a link,
// table parts outside their table parent, text inside a table's rows, ruby parts outside
// ruby, or text the input stream would normalise (CR, NUL). The check knows those rules
// only in their safe direction: when it is not sure a nesting reads back unchanged it says
// so, and the cleaner then verifies by parsing its output again. It also answers false
// for nesting deeper than the cleaner's own depth bound, which would flatten it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvion {

class ReadBackCheck {
 public:
  // Start tag of an element that will be written; a void element is opened and closed.
  void open(std::string_view name);
  void close();
  // Text content as written inside the current element (before escaping).
  void text(std::string_view t);
  // Attribute values and the raw text of a style element.
  void raw(std::string_view t);

  // True while everything written so far reads back as written.
  bool holds() const { return holds_; }

 private:
  struct Frame {
    std::string name;
    uint32_t kinds;
    uint8_t flags;
  };
  bool holds_ = true;
  std::vector<Frame> stack_;
};

}  // namespace tarvion

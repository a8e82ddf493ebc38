// A parsed tree written out as text (every node, its namespace, tag, attributes and text),
// with the stand-ins' runs put back: two parses build the same tree when their dumps match.
#pragma once

#include <gumbo.h>

#include <string>
#include <utility>
#include <vector>

#include "analysis/html_parse.hpp"
#include "analysis/html_stand_in.hpp"

namespace tarvion::testing {

inline std::string html_tree_dump(const ParsedHtml& parsed, const TextStandIns& stand_ins = {}) {
  std::string out, buffer;
  // Walked with an explicit stack: the trees compared can be deep.
  std::vector<std::pair<const GumboVector*, unsigned>> stack{{&parsed.root().v.element.children, 0}};
  while (!stack.empty()) {
    auto& [children, next] = stack.back();
    if (next >= children->length) {
      out += "}";
      stack.pop_back();
      continue;
    }
    const auto* node = static_cast<const GumboNode*>(children->data[next++]);
    out += "\n" + std::to_string(stack.size()) + ":" + std::to_string(node->type);
    if (node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE) {
      const GumboElement& el = node->v.element;
      out += " " + std::to_string(el.tag_namespace) + "/" + std::to_string(el.tag);
      for (unsigned i = 0; i < el.attributes.length; ++i) {
        const auto* a = static_cast<const GumboAttribute*>(el.attributes.data[i]);
        out += std::string(" ") + a->name + "=\"" + std::string(restored_text(a->value, stand_ins, buffer)) + "\"";
      }
      out += "{";
      stack.emplace_back(&el.children, 0);
    } else {
      out += " [" + std::string(restored_text(node->v.text.text, stand_ins, buffer)) + "]";
    }
  }
  return out;
}

}  // namespace tarvion::testing

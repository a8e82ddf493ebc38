// Parses HTML the way a browser parses the content of a body element. Gumbo allocates
// every node, string and vector on its own; here all of it comes from one arena that goes
// as a whole with the parse, which saves the per-node frees of a large message.
#pragma once

#include <gumbo.h>

#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

namespace tarvion {

class ParsedHtml {
 public:
  explicit ParsedHtml(std::string_view html);
  ParsedHtml(const ParsedHtml&) = delete;
  ParsedHtml& operator=(const ParsedHtml&) = delete;

  // The fragment's root; its children are the body's content.
  const GumboNode& root() const { return *output_->root; }

  struct Free {
    void operator()(char* p) const { std::free(p); }
  };
  struct Arena {
    std::vector<std::unique_ptr<char[], Free>> blocks;
    char* next = nullptr;
    size_t left = 0;
  };

 private:
  Arena arena_;
  GumboOutput* output_;
};

}  // namespace tarvion

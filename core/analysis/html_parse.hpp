// Parses HTML the way a browser parses the content of a body element. Gumbo allocates
// every node, string and vector on its own; here all of it comes from one arena that goes
// as a whole with the parse, which saves the per-node frees of a large message.
#pragma once

#include <gumbo.h>

#include <cstddef>
#include <string>
#include <utility>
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

  // Memory of the parse, freed with it: the first block from the heap, the later ones
  // mapped whole.
  class Block {
   public:
    Block(char* p, size_t size, bool mapped) : p_(p), size_(size), mapped_(mapped) {}
    Block(Block&& o) noexcept : p_(std::exchange(o.p_, nullptr)), size_(o.size_), mapped_(o.mapped_) {}
    Block& operator=(Block&&) = delete;
    ~Block();
    char* get() const { return p_; }

   private:
    char* p_;
    size_t size_;
    bool mapped_;
  };
  struct Arena {
    std::vector<Block> blocks;
    char* next = nullptr;
    size_t left = 0;
  };

 private:
  Arena arena_;
  GumboOutput* output_;
};

// An attribute value as written in HTML source (without its quotes) as the parser reads it:
// character references decoded ("&#92;" is a backslash). Text without "&" is itself.
std::string html_attribute_value(std::string_view written);

}  // namespace tarvion

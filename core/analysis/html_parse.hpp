// Parses HTML the way a browser parses the content of a body element. Gumbo allocates
// every node, string and vector on its own; here the small ones come from one arena that
// goes as a whole with the parse, which saves the per-node frees of a large message. A
// large request (a growing text, attribute value or child list) gets memory of its own that
// goes back as soon as gumbo lets it go: gumbo grows a buffer by taking one twice the size
// and dropping the old, and kept in the arena, every step of that would stay to the end.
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

  // Memory of the parse, freed with it at the latest: from the heap, or mapped whole.
  class Block {
   public:
    Block(char* p, size_t size, bool mapped) : p_(p), size_(size), mapped_(mapped) {}
    Block(Block&& o) noexcept : p_(std::exchange(o.p_, nullptr)), size_(o.size_), mapped_(o.mapped_) {}
    Block& operator=(Block&& o) noexcept {
      std::swap(p_, o.p_);
      std::swap(size_, o.size_);
      std::swap(mapped_, o.mapped_);
      return *this;
    }
    ~Block();
    char* get() const { return p_; }
    bool holds(const void* p) const {
      const char* c = static_cast<const char*>(p);
      return c >= p_ && c < p_ + size_;
    }

   private:
    char* p_;
    size_t size_;
    bool mapped_;
  };
  struct Arena {
    std::vector<Block> blocks;  // the arena's own; the last is the one in use
    std::vector<Block> large;   // one per large request still held by gumbo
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

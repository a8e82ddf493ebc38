#include "analysis/html_parse.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <cstddef>
#include <new>

namespace tarvion {
namespace {

// A small message fits the first block. A large one takes about twenty times its size in
// nodes, strings and vectors: the blocks after the first are large and backed by huge
// pages where the system offers them, since touching tens of MiB of fresh memory in small
// pages costs the parse a fault every 4 KiB, about a sixth of its time.
constexpr size_t kFirstBlock = 1 << 20;
constexpr size_t kHugePage = 2 << 20;
constexpr size_t kLaterBlock = 4 * kHugePage;
constexpr size_t kAlign = alignof(std::max_align_t);

char* new_block(size_t size, bool huge) {
  if (!huge) return static_cast<char*>(std::malloc(size));
  char* p = static_cast<char*>(std::aligned_alloc(kHugePage, size));
  // Only advice: without huge pages the block is ordinary memory.
  if (p) (void)madvise(p, size, MADV_HUGEPAGE);
  return p;
}

void* allocate(void* userdata, size_t size) {
  auto& a = *static_cast<ParsedHtml::Arena*>(userdata);
  size = (size + kAlign - 1) / kAlign * kAlign;
  if (size > a.left) {
    const bool first = a.blocks.empty();
    const size_t usual = first ? kFirstBlock : kLaterBlock;
    // A request larger than a block gets a block of its own (whole huge pages); the
    // current one stays in use.
    const size_t block = size > usual ? (size + kHugePage - 1) / kHugePage * kHugePage : usual;
    char* p = new_block(block, !first);
    if (!p) throw std::bad_alloc();  // as the blocks made by new did
    a.blocks.emplace_back(p);
    if (size > usual) return p;
    a.next = p;
    a.left = block;
  }
  void* p = a.next;
  a.next += size;
  a.left -= size;
  return p;
}

void release(void*, void*) {}  // the arena goes as a whole

}  // namespace

ParsedHtml::ParsedHtml(std::string_view html) {
  GumboOptions options = kGumboDefaultOptions;
  options.allocator = allocate;
  options.deallocator = release;
  options.userdata = &arena_;
  options.fragment_context = GUMBO_TAG_BODY;
  options.fragment_namespace = GUMBO_NAMESPACE_HTML;
  options.max_errors = 0;  // we do not read the error list
  output_ = gumbo_parse_with_options(&options, html.data(), html.size());
}

}  // namespace tarvion

#include "analysis/html_parse.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace tarvion {
namespace {

// A small message fits the first block. A large one takes about twenty times its size in
// nodes, strings and vectors: the blocks after the first are large and backed by huge
// pages where the system offers them. Tens of MiB of fresh memory in small pages cost the
// parse a fault every 4 KiB (up to a sixth of its time where the heap did not already hold
// that much), and what the heap holds differs from one open to the next.
constexpr size_t kFirstBlock = 1 << 20;
constexpr size_t kHugePage = 2 << 20;
constexpr size_t kLaterBlock = 4 * kHugePage;
constexpr size_t kAlign = alignof(std::max_align_t);

// A mapping of `size` bytes (whole huge pages) that starts on a huge page, or null.
char* map_huge(size_t size) {
  const size_t span = size + kHugePage;
  void* m = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) return nullptr;
  auto* base = static_cast<char*>(m);
  auto* p = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(base) + kHugePage - 1) & ~(kHugePage - 1));
  if (p > base) munmap(base, static_cast<size_t>(p - base));
  if (char* tail = p + size; tail < base + span) munmap(tail, static_cast<size_t>(base + span - tail));
  // Only advice: without huge pages the block is ordinary memory.
  (void)madvise(p, size, MADV_HUGEPAGE);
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
    char* p = first ? static_cast<char*>(std::malloc(block)) : map_huge(block);
    if (!p) throw std::bad_alloc();  // as the blocks made by new did
    a.blocks.emplace_back(p, block, !first);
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

ParsedHtml::Block::~Block() {
  if (!p_) return;
  if (mapped_)
    munmap(p_, size_);
  else
    std::free(p_);
}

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

std::string html_attribute_value(std::string_view written) {
  if (written.find('&') == std::string_view::npos) return std::string(written);
  // The value is taken whole between double quotes, so it holds none of its own.
  if (written.find('"') != std::string_view::npos) return std::string(written);
  const ParsedHtml parsed("<a href=\"" + std::string(written) + "\">");
  const GumboVector& top = parsed.root().v.element.children;
  for (unsigned i = 0; i < top.length; ++i) {
    const auto* node = static_cast<const GumboNode*>(top.data[i]);
    if (node->type != GUMBO_NODE_ELEMENT) continue;
    if (const GumboAttribute* a = gumbo_get_attribute(&node->v.element.attributes, "href")) return a->value;
  }
  return std::string(written);
}

}  // namespace tarvion

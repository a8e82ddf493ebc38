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
// Gumbo's nodes, vectors, strings and parser state hold pointers and integers only, so
// pointer alignment is all a request needs; a parse makes hundreds of thousands of small
// ones (a one-letter text asks for 2 bytes), and rounding each to malloc's 16 cost the
// tree of dense markup a sixth of its size.
constexpr size_t kAlign = alignof(void*);
static_assert(alignof(GumboNode) <= kAlign && alignof(GumboAttribute) <= kAlign && alignof(GumboOutput) <= kAlign);
// From this size a request is large: memory of its own, freed when gumbo frees it. Below it
// what a growing buffer leaves behind is small beside the nodes; above it a 2 MB input holds
// few such buffers at once, so finding one among them on a free stays cheap.
constexpr size_t kLargeRequest = 64 << 10;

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

// A large request: from the heap, or whole huge pages from a huge-page size on (a fault
// every 4 KiB would cost the parse what the arena's blocks save it).
void* allocate_large(ParsedHtml::Arena& a, size_t size) {
  const bool mapped = size >= kHugePage;
  const size_t span = mapped ? (size + kHugePage - 1) / kHugePage * kHugePage : size;
  char* p = mapped ? map_huge(span) : static_cast<char*>(std::malloc(span));
  if (!p) throw std::bad_alloc();  // as the blocks made by new did
  a.large.emplace_back(p, span, mapped);
  return p;
}

void* allocate(void* userdata, size_t size) {
  auto& a = *static_cast<ParsedHtml::Arena*>(userdata);
  size = (size + kAlign - 1) / kAlign * kAlign;
  if (size >= kLargeRequest) return allocate_large(a, size);
  if (size > a.left) {
    const bool first = a.blocks.empty();
    const size_t block = first ? kFirstBlock : kLaterBlock;
    char* p = first ? static_cast<char*>(std::malloc(block)) : map_huge(block);
    if (!p) throw std::bad_alloc();
    a.blocks.emplace_back(p, block, !first);
    a.next = p;
    a.left = block;
  }
  void* p = a.next;
  a.next += size;
  a.left -= size;
  return p;
}

// Arena memory goes with the parse as a whole; a large request's goes now. Most frees are
// of recent requests, in the block in use, and the arena holds few blocks.
void release(void* userdata, void* p) {
  if (!p) return;
  auto& a = *static_cast<ParsedHtml::Arena*>(userdata);
  for (auto b = a.blocks.rbegin(); b != a.blocks.rend(); ++b)
    if (b->holds(p)) return;
  for (auto& l : a.large) {
    if (l.get() != p) continue;
    l = std::move(a.large.back());
    a.large.pop_back();
    return;
  }
}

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

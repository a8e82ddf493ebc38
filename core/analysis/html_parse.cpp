#include "analysis/html_parse.hpp"

#include <algorithm>
#include <cstddef>

namespace tarvion {
namespace {

constexpr size_t kBlock = 1 << 20;
constexpr size_t kAlign = alignof(std::max_align_t);

void* allocate(void* userdata, size_t size) {
  auto& a = *static_cast<ParsedHtml::Arena*>(userdata);
  size = (size + kAlign - 1) / kAlign * kAlign;
  if (size > a.left) {
    // A request larger than a block gets a block of its own; the current one stays in use.
    const size_t block = std::max(size, kBlock);
    a.blocks.push_back(std::make_unique_for_overwrite<char[]>(block));
    if (block > kBlock) return a.blocks.back().get();
    a.next = a.blocks.back().get();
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

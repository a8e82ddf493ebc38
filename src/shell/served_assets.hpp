// The embedded files as the browser mode serves them. A browser that takes Brotli gets the
// stored bytes as they are; any other gets the file itself, decompressed on its first request
// and kept for the server's life, so no response pays for compressing or decompressing.
#pragma once

#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/assets.hpp"

namespace tarvion::shell {

struct ServedAsset {
  const EmbeddedFile* file = nullptr;
  std::string body;  // decompressed
  std::string mime;
  bool is_html = false;
  std::string_view stored() const { return {reinterpret_cast<const char*>(file->data), file->size}; }
};

class ServedAssets {
 public:
  explicit ServedAssets(std::span<const EmbeddedFile> table);
  // The asset for a request path (the lookup of lookup_asset); nullptr when nothing matches
  // or its stored bytes do not decompress. Safe from several threads at once.
  const ServedAsset* get(std::string_view request_path);

 private:
  std::span<const EmbeddedFile> table_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<ServedAsset>> ready_;  // by table index; null until first asked for
};

// Whether an Accept-Encoding header value allows "br" (named, and not with q=0).
bool accepts_brotli(std::string_view accept_encoding);

}  // namespace tarvion::shell

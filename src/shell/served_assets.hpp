// The embedded files as both transports serve them (the browser mode and the window's
// tarvion:// scheme). A browser that takes Brotli gets the stored bytes as they are; any other
// client gets the file itself, decompressed on its first request and kept as long as the
// ServedAssets, so no response pays for compressing or decompressing, nor for a copy.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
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
  // Changes a file's decompressed body (of the given MIME type) once, before it is kept.
  // The stored bytes stay as built: a transport that sends them adjusts nothing.
  using Adjust = std::function<void(std::string_view mime, std::string& body)>;
  explicit ServedAssets(std::span<const EmbeddedFile> table, Adjust adjust = {});
  // The asset for a request path (the lookup of lookup_asset); nullptr when nothing matches
  // or its stored bytes do not decompress. Safe from several threads at once.
  const ServedAsset* get(std::string_view request_path);

 private:
  std::span<const EmbeddedFile> table_;
  Adjust adjust_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<ServedAsset>> ready_;  // by table index; null until first asked for
};

// Whether an Accept-Encoding header value allows "br" (named, and not with q=0).
bool accepts_brotli(std::string_view accept_encoding);

// One answer to a page request, for either transport to copy into its own response.
struct PageAnswer {
  int status = 200;  // 200, or 404 when nothing matches
  std::string content_type;
  std::string_view body;  // static, or kept by the ServedAssets that answered
  std::vector<std::pair<std::string, std::string>> headers;  // all but Content-Type
};

// The answer for a request path: a mail view, an embedded file (its HTML with the page's
// policy naming `ipc_origin`), or not found. `accept_encoding`: the request's header where the
// transport can send compressed bytes; nullopt where it cannot (the body is then the file
// itself, and no Vary is named).
PageAnswer answer_page(ServedAssets& assets, std::string_view path, std::string_view ipc_origin,
                       std::optional<std::string_view> accept_encoding);

}  // namespace tarvion::shell

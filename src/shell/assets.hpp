// The embedded front end: every built file, Brotli-compressed, in a read-only table
// keyed by its path with a leading "/". Page requests of both transports (the tarvion://
// scheme and the browser mode) are answered from here with the same lookup.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/ascii.hpp"

namespace tarvion::shell {

struct EmbeddedFile {
  const char* path;  // "/index.html", "/assets/…"
  const unsigned char* data;
  size_t size;
};

// The table written at build time (generated embedded_assets.cpp).
std::span<const EmbeddedFile> embedded_files();

struct Asset {
  std::string path;  // the table key that matched
  std::string body;  // decompressed
  std::string mime;
  bool is_html = false;
};

using tarvion::percent_decode;  // base/ascii.hpp

// The request path (without query or fragment) loses one trailing "/" and is
// percent-decoded; empty means "index.html". Tried in turn: the path, path + ".html",
// path + "/index.html", then "index.html". nullopt: nothing matched.
std::optional<Asset> lookup_asset(std::string_view request_path);
std::optional<Asset> lookup_asset(std::string_view request_path, std::span<const EmbeddedFile> table);

// The entry lookup_asset would answer with, still compressed; nullptr: nothing matched.
const EmbeddedFile* resolve_asset(std::string_view request_path, std::span<const EmbeddedFile> table);

// The file's own bytes; nullopt when its stored bytes are not valid Brotli.
std::optional<std::string> decompress_asset(const EmbeddedFile& f);

// From the extension, else from the first bytes of the content.
std::string mime_type(std::string_view path, std::string_view content);

}  // namespace tarvion::shell

/*
 * Turns a page request's path into a decompressed body with its MIME type. lookup_asset has
 * resolve_asset choose a table entry, unpacks it with decompress_asset, and passes the matched key
 * and the unpacked bytes to mime_type. No state is kept between calls, so each lookup decompresses
 * its entry again.
 */
#include "shell/assets.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <utility>

namespace tarvion::shell {

std::optional<std::string> decompress_asset(const EmbeddedFile& f) {
  std::string out;
  BrotliDecoderState* st = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (!st) return std::nullopt;
  size_t avail_in = f.size;
  const uint8_t* next_in = f.data;
  std::array<uint8_t, 16384> buf;
  BrotliDecoderResult r;
  // The decoder gets the whole input at once and advances next_in and avail_in itself, so another
  // round is needed only when buf was too small. A request for more input means truncated data: it
  // ends the loop and counts as failure below.
  do {
    size_t avail_out = buf.size();
    uint8_t* next_out = buf.data();
    r = BrotliDecoderDecompressStream(st, &avail_in, &next_in, &avail_out, &next_out, nullptr);
    out.append(reinterpret_cast<const char*>(buf.data()), buf.size() - avail_out);
  } while (r == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
  BrotliDecoderDestroyInstance(st);
  if (r != BROTLI_DECODER_RESULT_SUCCESS) return std::nullopt;
  return out;
}

namespace {

// Exact, case-sensitive match; the first of duplicate keys wins. The result points into the
// table's own storage.
const EmbeddedFile* find(std::span<const EmbeddedFile> table, std::string_view key) {
  for (const auto& f : table)
    if (key == f.path) return &f;
  return nullptr;
}

}  // namespace

std::string mime_type(std::string_view path, std::string_view content) {
  static constexpr std::pair<std::string_view, std::string_view> kByExtension[] = {
      {".html", "text/html"},         {".htm", "text/html"},
      {".js", "text/javascript"},     {".mjs", "text/javascript"},
      {".css", "text/css"},           {".json", "application/json"},
      {".map", "application/json"},   {".svg", "image/svg+xml"},
      {".png", "image/png"},          {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},        {".gif", "image/gif"},
      {".webp", "image/webp"},        {".ico", "image/vnd.microsoft.icon"},
      {".woff", "font/woff"},         {".woff2", "font/woff2"},
      {".ttf", "font/ttf"},           {".otf", "font/otf"},
      {".wasm", "application/wasm"},  {".txt", "text/plain"},
      {".webmanifest", "application/manifest+json"},
  };
  auto dot = path.rfind('.');
  auto slash = path.rfind('/');
  // A dot counts only in the last segment: "/v1.2/readme" has its last dot at 3 and last slash at
  // 5, so the content decides. An unlisted extension falls through to the content too.
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
    std::string ext(path.substr(dot));
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    for (auto [e, m] : kByExtension)
      if (ext == e) return std::string(m);
  }
  if (content.starts_with("\x89PNG")) return "image/png";
  if (content.starts_with("\xff\xd8\xff")) return "image/jpeg";
  if (content.starts_with("GIF8")) return "image/gif";
  auto first = content.find_first_not_of(" \t\r\n");
  if (first != std::string_view::npos && content[first] == '<') {
    // The longer prefix tested has 14 characters, so 15 are enough.
    std::string head(content.substr(first, 15));
    std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return std::tolower(c); });
    if (head.starts_with("<!doctype html") || head.starts_with("<html")) return "text/html";
  }
  return "application/octet-stream";
}

const EmbeddedFile* resolve_asset(std::string_view request_path, std::span<const EmbeddedFile> table) {
  // Done before decoding, so a trailing "%2F" is not taken for the slash.
  if (request_path.ends_with('/')) request_path.remove_suffix(1);
  std::string path = percent_decode(request_path);
  if (path.starts_with('/')) path.erase(0, 1);
  if (path.empty()) path = "index.html";
  // "/about/" tries "/about", "/about.html", "/about/index.html", then "/index.html"; nullptr
  // therefore means the table has no "/index.html" either.
  const std::string candidates[] = {path, path + ".html", path + "/index.html", "index.html"};
  for (const auto& c : candidates)
    if (const EmbeddedFile* f = find(table, "/" + c)) return f;
  return nullptr;
}

std::optional<Asset> lookup_asset(std::string_view request_path, std::span<const EmbeddedFile> table) {
  const EmbeddedFile* f = resolve_asset(request_path, table);
  if (!f) return std::nullopt;
  auto body = decompress_asset(*f);
  if (!body) return std::nullopt;
  Asset a{f->path, std::move(*body), {}, false};
  // Uses the matched key, so a missing script answered by "/index.html" is labelled text/html.
  a.mime = mime_type(a.path, a.body);
  a.is_html = a.mime == "text/html";
  return a;
}

std::optional<Asset> lookup_asset(std::string_view request_path) {
  return lookup_asset(request_path, embedded_files());
}

}  // namespace tarvion::shell

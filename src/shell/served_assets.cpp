/*
 * Turns a request path into a complete answer: a mail view if one matches, else an embedded file,
 * else a 404. ServedAssets decompresses a file on its first request and keeps the result under its
 * mutex, so later requests share one body. An answer for an embedded file only views that kept
 * body or the stored bytes, so the ServedAssets must outlive it.
 */
#include "shell/served_assets.hpp"

#include <cctype>

#include "shell/config.hpp"
#include "shell/mail_view.hpp"

namespace tarvion::shell {

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Only `a` is lowered, so `b` has to be given in lower case.
bool same_lower(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
  return true;
}

// "q=0", "q=0.", "q=0.000": a weight of zero refuses the coding.
bool zero_weight(std::string_view params) {
  while (!params.empty()) {
    auto semi = params.find(';');
    std::string_view p = trim(params.substr(0, semi));
    params = semi == std::string_view::npos ? std::string_view{} : params.substr(semi + 1);
    auto eq = p.find('=');
    if (eq == std::string_view::npos || !same_lower(trim(p.substr(0, eq)), "q")) continue;
    std::string_view v = trim(p.substr(eq + 1));
    if (v.empty() || v[0] != '0') return false;
    // "0.5" gets this far on its leading zero, but its 5 makes it a real weight; "0.000" has
    // nothing besides zeros and the dot, so it refuses.
    return v.find_first_not_of("0.") == std::string_view::npos;
  }
  return false;
}

}  // namespace

bool accepts_brotli(std::string_view accept_encoding) {
  // The first "br" decides. In "gzip, br;q=0" the first item is passed over, the second is trimmed
  // to "br" and its "q=0" gives false. A "*" is not taken as naming Brotli.
  while (!accept_encoding.empty()) {
    auto comma = accept_encoding.find(',');
    std::string_view item = accept_encoding.substr(0, comma);
    accept_encoding = comma == std::string_view::npos ? std::string_view{} : accept_encoding.substr(comma + 1);
    auto semi = item.find(';');
    std::string_view coding = trim(item.substr(0, semi));
    if (same_lower(coding, "br"))
      return semi == std::string_view::npos || !zero_weight(item.substr(semi + 1));
  }
  return false;
}

ServedAssets::ServedAssets(std::span<const EmbeddedFile> table, Adjust adjust)
    : table_(table), adjust_(std::move(adjust)), ready_(table.size()) {}

const ServedAsset* ServedAssets::get(std::string_view request_path) {
  const EmbeddedFile* f = resolve_asset(request_path, table_);
  if (!f) return nullptr;
  // The lookup's result points into table_, so its distance from the start is also its place in
  // ready_, which has the same length.
  size_t index = static_cast<size_t>(f - table_.data());
  // Held through the decompression: a second thread asking for a new file waits for the first
  // one's result instead of repeating the work.
  std::lock_guard lock(mutex_);
  auto& slot = ready_[index];
  if (!slot) {
    auto body = decompress_asset(*f);
    // The slot stays null here, so the next request for this file tries again.
    if (!body) return nullptr;
    slot = std::make_unique<ServedAsset>();
    slot->file = f;
    slot->body = std::move(*body);
    slot->mime = mime_type(f->path, slot->body);
    slot->is_html = slot->mime == "text/html";
    if (adjust_) adjust_(slot->mime, slot->body);
  }
  // The pointer outlasts the lock because ready_ is never resized and a filled slot is never
  // replaced.
  return slot.get();
}

PageAnswer answer_page(ServedAssets& assets, std::string_view path, std::string_view ipc_origin,
                       std::optional<std::string_view> accept_encoding) {
  PageAnswer a;
  // No request the page or a message's view makes names the page it came from.
  a.headers.emplace_back("Referrer-Policy", "no-referrer");
  a.headers.emplace_back("X-Content-Type-Options", "nosniff");
  if (auto view = mail_view(path)) {
    a.content_type = "text/html; charset=utf-8";
    a.body = view->document;
    a.headers.emplace_back("Content-Security-Policy", std::move(view->policy));
    a.headers.emplace_back("Cache-Control", "no-store");
    return a;
  }
  const ServedAsset* asset = assets.get(path);
  if (!asset) {
    a.status = 404;
    a.content_type = "text/plain; charset=utf-8";
    a.body = "nenájdené";
    return a;
  }
  a.content_type = asset->mime;
  if (asset->is_html) a.headers.emplace_back("Content-Security-Policy", content_security_policy(ipc_origin));
  // The build names each file under /assets/ by its content, so a browser may keep it, and
  // the code it compiled from it, without asking again; a reload then starts from that code.
  // Every other file (the entry page names the current ones) is asked for each time.
  const bool content_named = std::string_view(asset->file->path).starts_with("/assets/");
  a.headers.emplace_back("Cache-Control", content_named ? "public, max-age=31536000, immutable" : "no-cache");
  a.body = asset->body;
  if (accept_encoding) {
    // Named even when the plain body is sent: the same URL has two forms, and a cache must not
    // hand the Brotli one to a client that refuses it.
    a.headers.emplace_back("Vary", "Accept-Encoding");
    if (accepts_brotli(*accept_encoding)) {
      a.headers.emplace_back("Content-Encoding", "br");
      a.body = asset->stored();
    }
  }
  return a;
}

}  // namespace tarvion::shell

/*
 * Brings the platform's signatures into the settings document. The reply is fetched first, then
 * merged inside the profile update, where rows are matched by their source text. Rows with any
 * other source are neither changed nor removed.
 */
#include "companion/signature_import.hpp"

#include <algorithm>
#include <chrono>
#include <set>
#include <string>

#include "analysis/html_clean.hpp"
#include "kabrix/kabrix_podpisy_api.hpp"
#include "profile/profile_store.hpp"

namespace tarvion {
namespace {

std::string platform_source(const KabrixPodpis& row) { return "kabrix:" + std::to_string(row.id); }

std::string signature_name(const KabrixPodpis& row) {
  return row.firma.empty() ? row.nazov : row.nazov + " — " + row.firma;
}

int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

bool merge_kabrix_signatures(std::vector<Signature>& signatures, const std::vector<KabrixPodpis>& reply,
                             int64_t now_ms) {
  std::set<std::string> wanted;
  for (const auto& row : reply) wanted.insert(platform_source(row));
  const size_t before = signatures.size();
  // Both conditions are needed: without the prefix test, the user's own signatures would go too,
  // as their sources are not in `wanted`.
  std::erase_if(signatures, [&](const Signature& s) { return s.source.starts_with("kabrix:") && !wanted.contains(s.source); });
  bool changed = signatures.size() != before;

  // One below the clock, so the first new row gets `now_ms` itself: with 1000, three new rows get
  // 1000, 1001 and 1002.
  int64_t last_id = now_ms - 1;
  for (const auto& row : reply) {
    const std::string source = platform_source(row);
    const std::string name = signature_name(row);
    std::string html = sanitize_imported_html(row.html);
    // The search also sees rows appended earlier in this pass, so an id repeated in the reply
    // updates its row and adds no second one.
    auto it = std::find_if(signatures.begin(), signatures.end(), [&](const Signature& s) { return s.source == source; });
    if (it != signatures.end()) {
      // The stored HTML is compared with the cleaned text, since that is what was saved; the id
      // and the default accounts stay untouched.
      if (it->html != html || it->name != name) {
        it->html = std::move(html);
        it->name = name;
        changed = true;
      }
      continue;
    }
    last_id = std::max(now_ms, last_id + 1);
    signatures.push_back({.id = std::to_string(last_id), .name = name, .source = source, .html = std::move(html)});
    changed = true;
  }
  return changed;
}

Result<Profile> import_kabrix_signatures(const Store& store) {
  auto p = load_profile(store);
  if (!p) return fail(p.error());
  auto reply = kabrix_signatures(p->kabrix.url);
  if (!reply) return fail(reply.error());
  auto st = update_profile(store, [&](Profile& q) -> Result<bool> {
    // Merges into `q`, the document of this update, not into `p`, which was loaded before the
    // request.
    return merge_kabrix_signatures(q.signatures, *reply, now_ms());
  });
  if (!st) return fail(st.error());
  return load_profile(store);
}

}  // namespace tarvion

/*
 * Sanitizes a message's HTML part when there is one, passes nullopt on when there is none, and
 * returns body_put's status unchanged to the caller.
 */
#include "mail/body_cache.hpp"

#include <optional>

#include "analysis/html_clean.hpp"
#include "store/store_bodies.hpp"

namespace tarvion {

Status cache_clean_body(const Store& store, std::string_view account_id, std::string_view folder, uint32_t uid,
                        const MessageDetail& detail) {
  std::optional<std::string> html;
  if (detail.html) html = sanitize_html(*detail.html);
  return body_put(store, account_id, folder, uid, html, detail.text, joined_attachment_names(detail));
}

}  // namespace tarvion

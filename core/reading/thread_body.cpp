/*
 * Answers with a stored body if there is one, otherwise fetches the message and returns its HTML
 * sanitized.
 */
#include "reading/thread_body.hpp"

#include "analysis/html_clean.hpp"
#include "mail/body_cache.hpp"
#include "store/accounts.hpp"

namespace tarvion {

Result<CachedBody> read_thread_body(const Store& store, MailServer& server, std::string_view account_id,
                                    std::string_view folder, uint32_t uid) {
  // A failed cache read counts as a miss and falls through to the server.
  if (auto cached = body_get(store, account_id, folder, uid); cached && *cached) return std::move(**cached);
  auto account = account_get(store, account_id);
  if (!account) return fail(account.error());
  if (!*account) return fail(account_missing_error());
  auto detail = server.fetch_body(**account, folder, uid, true);
  if (!detail) return fail(detail.error());
  (void)cache_clean_body(store, account_id, folder, uid, *detail);
  // Built from the fetched detail, not read back, so the result doesn't depend on the cache write
  // above.
  CachedBody body;
  if (detail->html) body.html = sanitize_html(*detail->html);
  body.text = std::move(detail->text);
  return body;
}

}  // namespace tarvion

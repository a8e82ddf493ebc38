/*
 * Reads the platform's mailboxes and threads, sends mail through them and downloads attachments.
 * The list, detail and send calls build a path and let the shared JSON request decode the reply.
 * An attachment is raw bytes, so it uses the plain request and does its own checks: the address
 * has to lie under the normalised base before anything is sent, the same test is handed over for
 * redirects, and the size is judged once the body is there.
 */
#include "kabrix/kabrix_posta_api.hpp"

#include "kabrix/kabrix.hpp"
#include "kabrix/kabrix_path.hpp"

namespace tarvion {

Result<std::vector<KabrixPostaUcet>> kabrix_mail_accounts(std::string_view base, const std::vector<int64_t>& firm_ids) {
  // The text of ws_query is added behind a path that already has a query pair, here and in the
  // thread requests.
  return kabrix_request_json<std::vector<KabrixPostaUcet>>(
      KabrixMethod::Get, base, kabrix_api_path("posta-ucty", {{"x", "1"}}) + ws_query(firm_ids));
}

std::string kabrix_threads_path(const std::vector<int64_t>& firm_ids, int64_t account, std::string_view label,
                                std::string_view search, uint32_t limit) {
  // The three characters are dropped first and the rest is encoded afterwards: "a&b #1" becomes
  // "ab 1" and goes out as "ab%201". The label is encoded but loses nothing.
  std::string q;
  for (char c : search)
    if (c != '#' && c != '&' && c != '?') q += c;
  return kabrix_api_path("posta", {{"ucet", std::to_string(account)},
                                   {"label", std::string(label)},
                                   {"limit", std::to_string(limit)},
                                   {"q", q}}) +
         ws_query(firm_ids);
}

Result<std::vector<KabrixVlakno>> kabrix_threads(std::string_view base, const std::vector<int64_t>& firm_ids,
                                                 int64_t account, std::string_view label, std::string_view search,
                                                 uint32_t limit) {
  return kabrix_request_json<std::vector<KabrixVlakno>>(KabrixMethod::Get, base,
                                                        kabrix_threads_path(firm_ids, account, label, search, limit));
}

Result<KabrixVlaknoDetail> kabrix_thread_detail(std::string_view base, const std::vector<int64_t>& firm_ids,
                                                int64_t thread) {
  // The thread id is part of the path, which is not encoded; a decimal number needs no encoding.
  return kabrix_request_json<KabrixVlaknoDetail>(
      KabrixMethod::Get, base,
      kabrix_api_path("posta/" + std::to_string(thread), {{"x", "1"}}) + ws_query(firm_ids));
}

Result<PostaOdoslane> kabrix_send_mail(std::string_view base, const PostaOdoslanie& mail) {
  KabrixBody body{{"ucet_id", mail.ucet_id},
                  {"vlakno_id", mail.vlakno_id ? json::Value(*mail.vlakno_id) : json::Value(nullptr)},
                  {"to", mail.to},
                  {"cc", mail.cc},
                  {"bcc", mail.bcc},
                  {"subject", mail.subject},
                  {"html", mail.html},
                  {"in_reply_to", mail.in_reply_to}};
  return kabrix_request_json<PostaOdoslane>(KabrixMethod::Post, base, kabrix_api_path("posta-odoslat"),
                                            {.bearer = KabrixBearer::ShortText, .body = std::move(body)});
}

bool kabrix_url_under_base(std::string_view base, std::string_view url) {
  // The size test comes first so that the index stays inside `url`. The "/" ends the host or
  // folder name: a base ending in "/app" accepts "/app/f" but not "/app2/f", nor the base alone.
  return url.size() > base.size() && url.starts_with(base) && url[base.size()] == '/';
}

Result<std::string> kabrix_attachment(std::string_view base_text, std::string_view url) {
  // The comparison is byte for byte, so it needs the normalised base, not the typed text.
  auto base = check_kabrix_url(base_text);
  if (!base) return fail(std::move(base.error()));
  if (!kabrix_url_under_base(*base, url))
    return fail(filled_error(CoreErrorKind::Other, ErrorId::KabrixAttachmentForeign));
  // Cutting root off `url` leaves a path that starts with "/", as the test above proved. The
  // lambda keeps its own copy of root, so it does not depend on this local.
  const std::string root = *base;
  // One byte past the cap is read, so a larger attachment is told apart from one that fits.
  auto reply = kabrix_request(KabrixMethod::Get, root, url.substr(root.size()),
                              {.bearer = KabrixBearer::ShortText,
                               .reply_limit = kKabrixAttachmentMax + 1,
                               .cut_at_limit = true,
                               .allowed = [root](std::string_view hop) { return kabrix_url_under_base(root, hop); }});
  if (!reply) return fail(std::move(reply.error()));
  // Exactly 52428800 bytes pass. A body of 52428801 is the cut start of something larger and is
  // dropped, never returned in part.
  if (reply->body.size() > kKabrixAttachmentMax)
    return fail(filled_error(CoreErrorKind::Other, ErrorId::KabrixAttachmentTooLarge));
  return std::move(reply->body);
}

}  // namespace tarvion

/*
 * Passes mail requests to the platform with the address, and for reading the firm choice, taken
 * from a freshly loaded settings document. A failed load or request is handed back as its error.
 * Only a thread's HTML is altered on the way through, and only the attachment path writes a file.
 */
#include "companion/platform_mail.hpp"

#include <string>
#include <system_error>

#include "analysis/html_clean.hpp"
#include "analysis/prilohy.hpp"
#include "base/utf8.hpp"
#include "kabrix/kabrix_posta_api.hpp"
#include "profile/profile_store.hpp"
#include "tls/io_failure.hpp"

namespace tarvion {

Result<std::vector<KabrixPostaUcet>> platform_mail_accounts(const Store& store) {
  auto p = load_profile(store);
  if (!p) return fail(p.error());
  return kabrix_mail_accounts(p->kabrix.url, p->kabrix.firmy);
}

Result<std::vector<KabrixVlakno>> platform_threads(const Store& store, int64_t account, std::string_view label,
                                                   std::string_view search, uint32_t limit) {
  auto p = load_profile(store);
  if (!p) return fail(p.error());
  return kabrix_threads(p->kabrix.url, p->kabrix.firmy, account, label, search, limit);
}

Result<KabrixVlaknoDetail> platform_thread(const Store& store, int64_t id) {
  auto p = load_profile(store);
  if (!p) return fail(p.error());
  auto thread = kabrix_thread_detail(p->kabrix.url, p->kabrix.firmy, id);
  if (!thread) return fail(thread.error());
  // Cleaned in place on the fetched copy, so callers of this function do not get the HTML as it
  // was sent; a message without HTML is left alone.
  for (auto& m : thread->spravy)
    if (!m.html.empty()) m.html = sanitize_html(m.html);
  return thread;
}

Result<PostaOdoslane> platform_send(const Store& store, const PostaOdoslanie& mail) {
  auto p = load_profile(store);
  if (!p) return fail(p.error());
  return kabrix_send_mail(p->kabrix.url, mail);
}

Result<Profile> set_platform_mail(const Store& store, const std::function<void(KabrixNastavenie&)>& change) {
  auto st = update_profile(store, [&](Profile& p) -> Result<bool> {
    // Runs on the section of the document being updated, so fields that `change` does not touch
    // keep their current values.
    change(p.kabrix);
    return true;
  });
  if (!st) return fail(st.error());
  return load_profile(store);
}

Result<std::string> save_platform_attachment(const Store& store, const std::filesystem::path& folder,
                                             std::string_view url, std::string_view nazov) {
  std::error_code ec;
  // Done before the download, so a folder that cannot be made fails without a request; one that
  // already exists is no error.
  std::filesystem::create_directories(folder, ec);
  if (ec) return fail(save_failure(os_io_error(ec.value())));
  auto p = load_profile(store);
  if (!p) return fail(p.error());
  auto bytes = kabrix_attachment(p->kabrix.url, url);
  if (!bytes) return fail(bytes.error());
  // The name comes from outside, so it is made safe before it becomes part of a path.
  auto path = write_new_file(folder, sanitize_attachment_name(nazov), *bytes, io_error_to_core);
  if (!path) return fail(path.error());
  // A path need not be valid UTF-8, so the text answered may differ from the file's real name in
  // such bytes.
  return utf8_lossy(path->string());
}

}  // namespace tarvion

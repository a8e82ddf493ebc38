// The platform's own mail: reading its mailboxes and threads (nothing kept locally),
// the two switches of its section, sending through it, and saving an attachment.
// Thread HTML is the platform's and outside mail: it is cleaned before the front end
// sees it; the plain text goes on as sent.
#include <filesystem>
#include <string>

#include "analysis/html_clean.hpp"
#include "app.hpp"
#include "base/json_write.hpp"
#include "base/utf8.hpp"
#include "commands/commands.hpp"
#include "companion/pairing_local.hpp"
#include "commands/mailbox_answer.hpp"
#include "commands/prilohy_commands.hpp"
#include "analysis/prilohy.hpp"
#include "kabrix/kabrix_posta_api.hpp"
#include "profile/profile_store.hpp"
#include "tls/io_failure.hpp"

namespace tarvion::app {
namespace {

constexpr uint32_t kThreadsDefaultLimit = 60;

void clean_thread(KabrixVlaknoDetail& thread) {
  for (auto& m : thread.spravy)
    if (!m.html.empty()) m.html = sanitize_html(m.html);
}

Answer set_mail_section(const Store& store, const std::function<void(KabrixNastavenie&)>& change) {
  auto st = update_profile(store, [&](Profile& p) -> Result<bool> {
    change(p.kabrix);
    return true;
  });
  if (!st) return failed(st.error());
  return stored_profile_answer(store);
}

Answer save_attachment_download(const Store& store, const std::filesystem::path& downloads, const std::string& url,
                                const std::string& nazov) {
  std::error_code ec;
  std::filesystem::create_directories(downloads, ec);
  if (ec) return std::unexpected(ec.message());
  auto p = load_profile(store);
  if (!p) return failed(p.error());
  auto bytes = kabrix_attachment(p->kabrix.url, url);
  if (!bytes) return failed(bytes.error());
  auto path = write_new_file(downloads, sanitize_attachment_name(nazov), *bytes, io_error_to_core);
  if (!path) return failed(path.error());
  return Json(utf8_lossy(path->string()));
}

}  // namespace

void register_kabrix_mail_commands(CommandTable& t) {
  t.add("kabrix_posta_ucty", Run::Async, with_store([](Invocation&, const Store& store) -> Answer {
    auto p = load_profile(store);
    if (!p) return failed(p.error());
    return value_answer(kabrix_mail_accounts(p->kabrix.url, p->kabrix.firmy));
  }));
  t.add("kabrix_posta", Run::Async, with_store([](Invocation& inv, const Store& store) -> Answer {
    auto ucet = inv.args.required<int64_t>("ucet");
    if (!ucet) return std::unexpected(ucet.error());
    auto label = inv.args.required<std::string>("label");
    if (!label) return std::unexpected(label.error());
    auto q = inv.args.required<std::string>("q");
    if (!q) return std::unexpected(q.error());
    auto limit = inv.args.optional<uint32_t>("limit");
    if (!limit) return std::unexpected(limit.error());
    auto p = load_profile(store);
    if (!p) return failed(p.error());
    auto threads =
        kabrix_threads(p->kabrix.url, p->kabrix.firmy, *ucet, *label, *q, limit->value_or(kThreadsDefaultLimit));
    if (!threads) return failed(threads.error());
    return json::to_value(*threads);
  }));
  t.add("kabrix_posta_vlakno", Run::Async, with_store([](Invocation& inv, const Store& store) -> Answer {
    auto id = inv.args.required<int64_t>("id");
    if (!id) return std::unexpected(id.error());
    auto p = load_profile(store);
    if (!p) return failed(p.error());
    auto thread = kabrix_thread_detail(p->kabrix.url, p->kabrix.firmy, *id);
    if (!thread) return failed(thread.error());
    clean_thread(*thread);
    return json::to_value(*thread);
  }));
  t.add("kabrix_posta_zapnut", Run::Async, with_store([](Invocation& inv, const Store& store) -> Answer {
    auto zapnut = inv.args.required<bool>("zapnut");
    if (!zapnut) return std::unexpected(zapnut.error());
    return set_mail_section(store, [on = *zapnut](KabrixNastavenie& k) { k.posta = on; });
  }));
  t.add("kabrix_posta_ucty_set", Run::Async, with_store([](Invocation& inv, const Store& store) -> Answer {
    auto ids = inv.args.required<std::vector<int64_t>>("ids");
    if (!ids) return std::unexpected(ids.error());
    return set_mail_section(store, [&](KabrixNastavenie& k) { k.posta_ucty = *ids; });
  }));
  t.add("kabrix_posta_odoslat", Run::Async, with_store([](Invocation& inv, const Store& store) -> Answer {
    auto sprava = inv.args.required<PostaOdoslanie>("sprava");
    if (!sprava) return std::unexpected(sprava.error());
    auto p = load_profile(store);
    if (!p) return failed(p.error());
    return value_answer(kabrix_send_mail(p->kabrix.url, *sprava));
  }));
  t.add("kabrix_priloha", Run::Async, with_store([](Invocation& inv, const Store& store) -> Answer {
    auto url = inv.args.required<std::string>("url");
    if (!url) return std::unexpected(url.error());
    auto nazov = inv.args.required<std::string>("nazov");
    if (!nazov) return std::unexpected(nazov.error());
    auto downloads = downloads_folder();
    if (!downloads) return failed(downloads.error());
    return save_attachment_download(store, *downloads, *url, *nazov);
  }));
}

}  // namespace tarvion::app

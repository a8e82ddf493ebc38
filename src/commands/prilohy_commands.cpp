#include "commands/prilohy_commands.hpp"

#include <cerrno>

#include "analysis/prilohy.hpp"
#include "app.hpp"
#include "base/base64.hpp"
#include "base/unicode_text.hpp"
#include "base/utf8.hpp"
#include "commands/commands.hpp"
#include "commands/mailbox_answer.hpp"
#include "mail/body_cache.hpp"
#include "shell/plugins.hpp"
#include "store/accounts.hpp"
#include "store/store_bodies.hpp"

namespace tarvion::app {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kOutsideDownloads = "cieľový priečinok je mimo priečinka Stiahnuté — prílohu neuložím";
constexpr std::string_view kNotFound = "príloha sa nenašla";
constexpr std::string_view kPreviewOutside = "prílohu mimo priečinka príloh Tarvion neotvorím";
constexpr std::string_view kMissingAttachment = "príloha sa v správe nenašla";
constexpr std::string_view kTooLarge = "prílohy spolu presahujú 25 MB — prepošli ich po častiach";
// Saves racing for the same name: each lost race moves on to the next free number, and
// unique_target_path itself gives up after 999 names.
constexpr int kNameClaims = 1000;

Result<Account> existing_account(const Store& store, std::string_view account_id) {
  auto account = account_get(store, account_id);
  if (!account) return fail(account.error());
  if (!*account) return fail(account_missing_error());
  return std::move(**account);
}

fs::path target_folder(const fs::path& downloads, const std::optional<std::string>& podpriecinok) {
  if (!podpriecinok || trim_white(*podpriecinok).empty()) return downloads;
  return downloads / sanitize_attachment_name(*podpriecinok);
}

}  // namespace

// Created exclusively under the first free name; a name another save took meanwhile
// sends it on to the next one.
CoreError save_failure(const CoreError& io) { return other_error("uloženie: " + io.text); }

Result<fs::path> write_new_file(const fs::path& folder, std::string_view name, std::string_view bytes,
                                WriteFailure failure) {
  for (int claim = 0; claim < kNameClaims; ++claim) {
    auto path = unique_target_path(folder, name);
    if (!path) return fail(path.error());
    auto written = mark_zone_identifier(*path, bytes);
    if (written) return *path;
    if (written.error().code != EEXIST) return fail(failure(written.error()));
  }
  return fail(failure(io_error(std::string(name) + ": názov je stále obsadený")));
}

Result<fs::path> downloads_folder() {
  fs::path p = shell::downloads_directory();
  if (!p.is_absolute()) return fail(other_error("unknown path"));
  return p;
}

Result<fs::path> save_attachment(const Store& store, const MailboxOps& ops, const fs::path& downloads,
                                 std::string_view account_id, std::string_view folder, uint32_t uid, std::size_t index,
                                 const std::optional<std::string>& podpriecinok) {
  auto account = existing_account(store, account_id);
  if (!account) return fail(account.error());
  auto attachment = ops.server.fetch_attachment(*account, folder, uid, index);
  if (!attachment) return fail(attachment.error());

  const fs::path target = target_folder(downloads, podpriecinok);
  std::error_code ec;
  fs::create_directories(target, ec);
  if (ec) return fail(other_error(ec.message()));
  // The name cannot leave the folder, but a link already standing there could.
  if (!shell::path_in_downloads(target, downloads)) return fail(other_error(std::string(kOutsideDownloads)));

  auto path = write_new_file(target, sanitize_attachment_name(attachment->name), attachment->data);
  if (!path) return fail(path.error());
  return fs::path(utf8_lossy(path->string()));
}

Result<bool> nahlad_prilohy(const fs::path& downloads, std::string_view cesta) {
  std::error_code ec;
  const fs::path root = fs::canonical(downloads, ec);
  if (ec) return fail(other_error(std::string(kNotFound)));
  const fs::path target = fs::canonical(fs::path(std::string(cesta)), ec);
  if (ec) return fail(other_error(std::string(kNotFound)));
  if (!shell::path_in_downloads(target, root)) return fail(other_error(std::string(kPreviewOutside)));
  return false;
}

Result<std::vector<OutAttachment>> forward_attachments(const Store& store, const MailboxOps& ops,
                                                       std::string_view account_id, std::string_view folder,
                                                       uint32_t uid, uint64_t count) {
  auto account = existing_account(store, account_id);
  if (!account) return fail(account.error());
  const std::size_t n = static_cast<std::size_t>(std::min<uint64_t>(count, kForwardMaxAttachments));
  std::vector<OutAttachment> out;
  if (n == 0) return out;

  auto fetched = ops.server.fetch_attachments(*account, folder, uid, n);
  if (!fetched) return fail(fetched.error());
  // Checked position by position, so a message both short of attachments and too large
  // answers whichever comes first in the list.
  uint64_t total = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (i >= fetched->size()) return fail(other_error(std::string(kMissingAttachment)));
    FetchedAttachment& a = (*fetched)[i];
    total += a.data.size();
    if (total > kForwardMaxBytes) return fail(other_error(std::string(kTooLarge)));
    out.push_back(OutAttachment{std::move(a.name), std::move(a.mime), base64_encode(a.data)});
    std::string().swap(a.data);
  }
  return out;
}

Result<uint32_t> doplnit_nazvy_priloh(const Store& store, const MailboxOps& ops, std::optional<uint32_t> limit) {
  auto candidates = attachment_name_backlog(store, limit.value_or(kAttachmentNamesDefaultLimit));
  if (!candidates) return fail(candidates.error());
  uint32_t stored = 0;
  for (const MessageKey& key : *candidates) {
    auto account = account_get(store, key.account_id);
    if (!account) return fail(account.error());
    if (!*account) continue;  // deleted meanwhile
    auto detail = ops.server.fetch_body(**account, key.folder, key.uid, true);
    if (!detail) continue;  // gone from the server, or the server unreachable: next time
    if (auto st = cache_clean_body(store, key.account_id, key.folder, key.uid, *detail); !st) return fail(st.error());
    ++stored;
  }
  return stored;
}

namespace {

Json out_attachments_json(const std::vector<OutAttachment>& list) {
  // The members of serialize_out_attachment, built in place: a 25 MiB answer is not
  // written out and read back.
  Json arr = Json::array();
  for (const OutAttachment& a : list) {
    Json o = Json::object();
    o["name"] = a.name;
    o["mime"] = a.mime;
    o["data"] = a.data;
    arr.push_back(std::move(o));
  }
  return arr;
}

// The folder arguments and `uid`, then the number under `key` (`index` or `count`).
struct AttachmentArgs {
  FolderArgs at;
  uint32_t uid = 0;
  uint64_t number = 0;
};
std::expected<AttachmentArgs, std::string> attachment_args(Invocation& inv, std::string_view key) {
  auto at = folder_args(inv);
  if (!at) return std::unexpected(at.error());
  auto uid = inv.args.required<uint32_t>("uid");
  if (!uid) return std::unexpected(uid.error());
  auto number = inv.args.required<uint64_t>(key);
  if (!number) return std::unexpected(number.error());
  return AttachmentArgs{std::move(*at), *uid, *number};
}

}  // namespace

void register_attachment_commands(CommandTable& t) {
  t.add("save_attachment", Run::Async, [](Invocation& inv) -> Answer {
    auto a = attachment_args(inv, "index");
    if (!a) return std::unexpected(a.error());
    auto sub = inv.args.optional<std::string>("podpriecinok");
    if (!sub) return std::unexpected(sub.error());
    auto downloads = downloads_folder();
    if (!downloads) return failed(downloads.error());
    auto path = save_attachment(a->at.store, real_mailbox_ops(), *downloads, a->at.id, a->at.folder, a->uid,
                                static_cast<std::size_t>(a->number), *sub);
    if (!path) return failed(path.error());
    return Json(path->string());
  });
  // Only path look-ups: answered at once on the main thread.
  t.add("nahlad_prilohy", Run::Sync, [](Invocation& inv) -> Answer {
    auto cesta = inv.args.required<std::string>("cesta");
    if (!cesta) return std::unexpected(cesta.error());
    // Read like every argument; this desktop shows no preview inside the program.
    auto in_app = inv.args.optional<bool>("voTarvioni");
    if (!in_app) return std::unexpected(in_app.error());
    auto downloads = downloads_folder();
    if (!downloads) return failed(downloads.error());
    auto answer = nahlad_prilohy(*downloads, *cesta);
    if (!answer) return failed(answer.error());
    return Json(*answer);
  });
  t.add("forward_attachments", Run::Async, [](Invocation& inv) -> Answer {
    auto a = attachment_args(inv, "count");
    if (!a) return std::unexpected(a.error());
    auto list = forward_attachments(a->at.store, real_mailbox_ops(), a->at.id, a->at.folder, a->uid, a->number);
    if (!list) return failed(list.error());
    return out_attachments_json(*list);
  });
  t.add("doplnit_nazvy_priloh", Run::Async, with_store([](Invocation& inv, const Store& store) -> Answer {
    auto limit = inv.args.optional<uint32_t>("limit");
    if (!limit) return std::unexpected(limit.error());
    auto stored = doplnit_nazvy_priloh(store, real_mailbox_ops(), *limit);
    if (!stored) return failed(stored.error());
    return Json(*stored);
  }));
}

}  // namespace tarvion::app

// The attachment commands: save_attachment, nahlad_prilohy, druh_prilohy, forward_attachments and
// doplnit_nazvy_priloh read their arguments, hand the core the Downloads folder and its
// rule, and write the answer.
#include "commands/prilohy_commands.hpp"

#include <algorithm>

#include "analysis/prilohy.hpp"
#include "app.hpp"
#include "commands/commands.hpp"
#include "commands/mailbox_answer.hpp"
#include "commands/mailbox_instance.hpp"
#include "mail/attachment_forward.hpp"
#include "mail/attachment_names.hpp"
#include "shell/plugins.hpp"

namespace tarvion::app {

namespace fs = std::filesystem;

Result<fs::path> downloads_folder() {
  fs::path p = shell::downloads_directory();
  if (!p.is_absolute()) return fail(kinded_error(CoreErrorKind::Other, ErrorId::DownloadsUnknown, "unknown path"));
  return p;
}

InsideFolder downloads_rule() {
  return [](const fs::path& path, const fs::path& folder) { return shell::path_in_downloads(path, folder); };
}

namespace {

// Enough for every signature the content sniffing reads.
constexpr size_t kSniffBytes = 64 * 1024;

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
std::expected<AttachmentArgs, Failure> attachment_args(Invocation& inv, std::string_view key) {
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
    auto path = save_attachment(a->at.store, real_mailbox_ops(), *downloads, downloads_rule(), a->at.id, a->at.folder, a->uid,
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
    auto answer = nahlad_prilohy(*downloads, downloads_rule(), *cesta);
    if (!answer) return failed(answer.error());
    return Json(*answer);
  });
  // What a saved file is by its bytes, for the question asked before it opens.
  t.add("druh_prilohy", Run::Async, [](Invocation& inv) -> Answer {
    auto cesta = inv.args.required<std::string>("cesta");
    if (!cesta) return std::unexpected(cesta.error());
    auto downloads = downloads_folder();
    if (!downloads) return failed(downloads.error());
    if (auto inside = nahlad_prilohy(*downloads, downloads_rule(), *cesta); !inside) return failed(inside.error());
    auto head = read_saved_head(fs::path(*cesta), kSniffBytes);
    if (!head) return failed(head.error());
    const DesktopOpening opening = desktop_opening(fs::path(*cesta).filename().string(), *head);
    return Json{{"program", opening.druh == "spustitelny"}, {"druh", opening.druh}, {"typ", opening.typ}};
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

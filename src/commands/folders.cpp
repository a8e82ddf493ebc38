// Folder commands: the account's folder list from the server (the kept one while the server
// is out of reach), the cached headers of a folder and their count, the synchronisation of one folder and of
// every account's inbox, the older mail of a folder, and opening one message.
#include <tuple>

#include "app.hpp"
#include "inbox_pass_event.hpp"
#include "written_rows.hpp"
#include "reading/open_message.hpp"
#include "reading/thread_body.hpp"
#include "commands/commands.hpp"
#include "commands/cursor_args.hpp"
#include "commands/mailbox_answer.hpp"
#include "commands/mailbox_instance.hpp"
#include "commands/store_command.hpp"
#include "mail/folder_sync.hpp"
#include "mail/older_messages.hpp"
#include "store/accounts.hpp"
#include "store/place_watch.hpp"
#include "mail/imap_client_folders.hpp"
#include "mail/kept_folders.hpp"
#include "base/json_write.hpp"
#include "store/store_messages.hpp"

namespace tarvion::json {

template <>
struct Record<FolderInfo> {
  static constexpr std::string_view name = "FolderInfo";
  static constexpr auto members =
      std::tuple{req("name", &FolderInfo::name), req("display", &FolderInfo::display),
                 req("delimiter", &FolderInfo::delimiter), req("role", &FolderInfo::role),
                 req("unread", &FolderInfo::unread), req("total", &FolderInfo::total),
                 req("namespace", &FolderInfo::space)};
};

}  // namespace tarvion::json

namespace tarvion::app {

namespace {

// The new mail's passes follow the answer on the syncs' sessions, one account after the
// other; what they move or flag reaches the list as events.
void run_after_answer(Invocation& inv, std::vector<NewMailPass> passes) {
  if (passes.empty()) return;
  inv.after = [&app = inv.app, passes = std::make_shared<std::vector<NewMailPass>>(std::move(passes))] {
    for (NewMailPass& pass : *passes) tell_pass_changes(app, pass.run());
  };
}

// Where a watched sync's changes lay beside the band it was given.
Json place_json(const PlaceChanges& c) {
  return Json{{"above", c.above}, {"within", c.within}, {"below", c.below}, {"anew", c.anew}, {"flags", c.flags}};
}

Answer message_list(const Result<std::vector<MessageSummary>>& rows) {
  if (!rows) return failed(rows.error());
  return written_message_list(*rows);
}

}  // namespace

void register_folder_commands(CommandTable& t) {
  t.add("list_folders", Run::Async, with_store([](Invocation& inv, const Store& store) -> Answer {
    auto id = inv.args.required<std::string>("accountId");
    if (!id) return std::unexpected(id.error());
    auto account = account_get(store, *id);
    if (!account) return failed(account.error());
    if (!*account) return failed(account_missing_error());
    auto listing = folder_listing(store, *id, imap_list_folders(**account));
    if (!listing) return failed(listing.error());
    // {"folders": […], "offline": null}, or the kept folders with why the server gave none:
    // "offline": {"chyba", "kind", "text_id"}, as a failed call would have named them.
    Json offline = nullptr;
    if (listing->offline) {
      const Failure why = failure_of(*listing->offline);
      offline = Json{{"chyba", why.text}};
      name_failure(offline, why.kind);
    }
    return Json{{"folders", json::to_value(listing->rows)}, {"offline", std::move(offline)}};
  }));
  t.add("cached_headers", Run::Async, [](Invocation& inv) -> Answer {
    auto at = folder_args(inv);
    if (!at) return std::unexpected(at.error());
    auto& [store, id, folder] = *at;
    auto limit = inv.args.optional<uint32_t>("limit");
    if (!limit) return std::unexpected(limit.error());
    auto page = page_args(inv.args);
    if (!page) return std::unexpected(page.error());
    // With threads: true each row tells whether it is its thread's newest in the folder, and
    // the newest its thread's size there, for a list that holds a part of the folder.
    auto threads = inv.args.optional<bool>("threads");
    if (!threads) return std::unexpected(threads.error());
    const uint32_t n = limit->value_or(kDefaultPageSize);
    if (threads->value_or(false)) {
      auto rows = folder_page_threads(store, id, folder, n, *page);
      if (!rows) return failed(rows.error());
      return written_threaded_list(*rows);
    }
    return message_list(folder_page(store, id, folder, n, *page));
  });
  // Every row of a thread in the folder: what a thread row stands for. A row without a thread
  // id is a thread alone, and the list never asks for it.
  t.add("thread_members", Run::Async, [](Invocation& inv) -> Answer {
    auto at = folder_args(inv);
    if (!at) return std::unexpected(at.error());
    auto& [store, id, folder] = *at;
    auto thread = inv.args.required<std::string>("threadId");
    if (!thread) return std::unexpected(thread.error());
    if (thread->empty()) return std::unexpected(Args::bad_argument("threadId " + inv.args.owner() + " je prázdne"));
    return message_list(folder_thread_members(store, id, folder, *thread));
  });
  // How many rows the folder's pages hold between them: what a list that holds only some of
  // them sizes the rest by.
  t.add("cached_count", Run::Async, [](Invocation& inv) -> Answer {
    auto at = folder_args(inv);
    if (!at) return std::unexpected(at.error());
    auto& [store, id, folder] = *at;
    auto count = folder_message_count(store, id, folder);
    if (!count) return failed(count.error());
    return Json{{"count", *count}};
  });
  t.add("sync_folder", Run::Async, [](Invocation& inv) -> Answer {
    auto at = folder_args(inv);
    if (!at) return std::unexpected(at.error());
    auto& [store, id, folder] = *at;
    auto limit = inv.args.optional<uint32_t>("limit");
    if (!limit) return std::unexpected(limit.error());
    // A list holding a band of the folder names its first and last rows: the answer tells
    // where the rows the sync wrote or dropped lie beside them, so the band's gaps follow.
    auto band = band_args(inv.args);
    if (!band) return std::unexpected(band.error());
    // With threads: true each row comes with its thread's facts, as a page asked with threads:
    // a list of thread rows fed by the sync shows the members it did not bring as they are.
    auto threads = inv.args.optional<bool>("threads");
    if (!threads) return std::unexpected(threads.error());
    std::optional<PlaceWatch> watch;
    if (*band) {
      auto w = watch_place(store, id, folder, (*band)->top, (*band)->low);
      if (!w) return failed(w.error());
      watch.emplace(std::move(*w));
    }
    auto synced = sync_folder_first(store, real_mailbox_ops(), id, folder, *limit);
    if (!synced) return failed(synced.error());
    // Written before the pass is handed on: the page may be the rows the pass holds.
    std::optional<PlaceChanges> changed;
    if (watch) {
      auto c = watch->changes();
      if (!c) return failed(c.error());
      changed = *c;
    }
    const auto place = [&] { return Json{{"place", place_json(*changed)}}; };
    Answer answer;
    if (threads->value_or(false)) {
      auto rows = folder_rows_threads(store, id, folder, synced->page());
      if (!rows) return failed(rows.error());
      answer =
          changed ? written_rows_beside(std::span<const ThreadedRow>(*rows), place()) : written_threaded_list(*rows);
    } else {
      answer = changed ? written_rows_beside(synced->page(), place()) : written_message_list(synced->page());
    }
    std::vector<NewMailPass> passes;
    if (synced->pass) passes.push_back(std::move(*synced->pass));
    run_after_answer(inv, std::move(passes));
    return answer;
  });
  // "Načítať staršie správy": the next page below the list's last row (without it, the grown
  // page), past the cache by one batch of older mail.
  t.add("load_older", Run::Async, [](Invocation& inv) -> Answer {
    auto at = folder_args(inv);
    if (!at) return std::unexpected(at.error());
    auto& [store, id, folder] = *at;
    auto limit = inv.args.required<uint32_t>("limit");
    if (!limit) return std::unexpected(limit.error());
    auto after = cursor_args(inv.args);
    if (!after) return std::unexpected(after.error());
    return message_list(load_older_messages(store, real_mailbox_ops(), id, folder, *limit, *after));
  });
  t.add("sync_all_inboxes", Run::Async, with_store([](Invocation& inv, const Store& store) -> Answer {
    auto limit = inv.args.optional<uint32_t>("limit");
    if (!limit) return std::unexpected(limit.error());
    // A list holding a band of one account's INBOX names the account and the band's first and
    // last rows, as for sync_folder: the answer tells where that inbox's changes lie beside them.
    auto band = band_args(inv.args);
    if (!band) return std::unexpected(band.error());
    auto account = inv.args.optional<std::string>("accountId");
    if (!account) return std::unexpected(account.error());
    if (*band && !*account)
      return std::unexpected(Args::bad_argument("accountId chýba: pás patrí doručenej pošte účtu"));
    std::optional<PlaceWatch> watch;
    if (*band) {
      auto w = watch_place(store, **account, "INBOX", (*band)->top, (*band)->low);
      if (!w) return failed(w.error());
      watch.emplace(std::move(*w));
    }
    auto first = sync_all_inboxes_first(store, real_mailbox_ops(), *limit);
    if (!first) return failed(first.error());
    std::optional<PlaceChanges> changed;
    if (watch) {
      auto c = watch->changes();
      if (!c) return failed(c.error());
      changed = *c;
    }
    const InboxesSync* report = &first->sync;
    run_after_answer(inv, std::move(first->passes));
    // {"rows": […], "zlyhania": [{"account_id", "email", "chyba", "kind", "text_id"}, …]}: the
    // accounts that failed beside the rows the others brought.
    Json failures = Json::array();
    for (const AccountFailure& f : report->failures) {
      Json one{{"account_id", f.account_id}, {"email", f.email}, {"chyba", f.chyba}};
      name_failure(one, f.kind);
      failures.push_back(std::move(one));
    }
    if (changed)
      return written_rows_beside(report->rows, Json{{"zlyhania", failures}, {"place", place_json(*changed)}});
    return written_inbox_rows(report->rows, failures);
  }));
  t.add("get_message", Run::Async, [](Invocation& inv) -> Answer {
    auto at = folder_args(inv);
    if (!at) return std::unexpected(at.error());
    auto& [store, id, folder] = *at;
    auto uid = inv.args.required<uint32_t>("uid");
    if (!uid) return std::unexpected(uid.error());
    // The senders whose images the user allows, which the front end keeps.
    auto allowed = plain_arg<std::optional<std::vector<std::string>>>(inv.args, "povoleni");
    if (!allowed) return std::unexpected(allowed.error());
    const std::vector<std::string> senders = allowed->value_or(std::vector<std::string>{});
    auto detail = open_message(store, real_mailbox_ops().server, id, folder, *uid, {}, senders, &inv.app.known_senders);
    if (!detail) return failed(detail.error());
    return Json(*detail);
  });
  // A message of the open conversation, for its summary: never marked read.
  t.add("thread_body", Run::Async, [](Invocation& inv) -> Answer {
    auto at = folder_args(inv);
    if (!at) return std::unexpected(at.error());
    auto& [store, id, folder] = *at;
    auto uid = inv.args.required<uint32_t>("uid");
    if (!uid) return std::unexpected(uid.error());
    auto body = read_thread_body(store, real_mailbox_ops().server, id, folder, *uid);
    if (!body) return failed(body.error());
    return Json{{"html", body->html ? Json(*body->html) : Json(nullptr)},
                {"text", body->text ? Json(*body->text) : Json(nullptr)}};
  });
}

}  // namespace tarvion::app

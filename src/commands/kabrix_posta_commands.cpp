// The mail commands of the companion platform: its mailboxes and threads, the two
// switches of its section, sending through it, and saving an attachment into the
// Downloads folder (the work is companion/platform_mail's).
#include <string>

#include "app.hpp"
#include "commands/commands.hpp"
#include "commands/mailbox_answer.hpp"
#include "commands/prilohy_commands.hpp"
#include "companion/platform_mail.hpp"

namespace tarvion::app {

// Turns mail requests into companion calls: reading accounts and threads, changing two settings,
// sending, and saving an attachment. Arguments are read first and the first error ends the
// command, so a call that would change or send something starts only with a full set of them. Both
// settings commands go through set_platform_mail, each giving it a small function that edits one
// field.
void register_kabrix_mail_commands(CommandTable& t) {
  t.add("kabrix_posta_ucty", Run::Async, with_store([](Invocation&, const Store& store) -> Answer {
    return value_answer(platform_mail_accounts(store));
  }));
  t.add("kabrix_posta", Run::Async, with_store([](Invocation& inv, const Store& store) -> Answer {
    auto ucet = inv.args.required<int64_t>("ucet");
    if (!ucet) return std::unexpected(ucet.error());
    auto label = inv.args.required<std::string>("label");
    if (!label) return std::unexpected(label.error());
    auto q = inv.args.required<std::string>("q");
    if (!q) return std::unexpected(q.error());
    // The outer result says whether the argument could be read, the inner optional whether it was
    // given. Left out, it becomes kThreadsDefaultLimit; a given 20 stays 20, and a given 0 stays 0
    // and does not turn into the default.
    auto limit = inv.args.optional<uint32_t>("limit");
    if (!limit) return std::unexpected(limit.error());
    return value_answer(platform_threads(store, *ucet, *label, *q, limit->value_or(kThreadsDefaultLimit)));
  }));
  t.add("kabrix_posta_vlakno", Run::Async, with_store([](Invocation& inv, const Store& store) -> Answer {
    auto id = inv.args.required<int64_t>("id");
    if (!id) return std::unexpected(id.error());
    return value_answer(platform_thread(store, *id));
  }));
  t.add("kabrix_posta_zapnut", Run::Async, with_store([](Invocation& inv, const Store& store) -> Answer {
    auto zapnut = inv.args.required<bool>("zapnut");
    if (!zapnut) return std::unexpected(zapnut.error());
    // The lambda holds its own copy of the switch and sets posta alone, so the list in posta_ucty
    // stays as it was.
    return value_answer(set_platform_mail(store, [on = *zapnut](KabrixNastavenie& k) { k.posta = on; }));
  }));
  t.add("kabrix_posta_ucty_set", Run::Async, with_store([](Invocation& inv, const Store& store) -> Answer {
    auto ids = inv.args.required<std::vector<int64_t>>("ids");
    if (!ids) return std::unexpected(ids.error());
    // Replaces the whole list and does not add to it: with {1, 2} stored, ids of {2, 5} give {2,
    // 5}, and an empty list clears it. The lambda refers to the local ids, so it must be run
    // before this handler returns and must not be kept for later.
    return value_answer(set_platform_mail(store, [&](KabrixNastavenie& k) { k.posta_ucty = *ids; }));
  }));
  t.add("kabrix_posta_odoslat", Run::Async, with_store([](Invocation& inv, const Store& store) -> Answer {
    auto sprava = inv.args.required<PostaOdoslanie>("sprava");
    if (!sprava) return std::unexpected(sprava.error());
    return value_answer(platform_send(store, *sprava));
  }));
  t.add("kabrix_priloha", Run::Async, with_store([](Invocation& inv, const Store& store) -> Answer {
    auto url = inv.args.required<std::string>("url");
    if (!url) return std::unexpected(url.error());
    auto nazov = inv.args.required<std::string>("nazov");
    if (!nazov) return std::unexpected(nazov.error());
    // Found before the save is called, so without a target folder the command ends and the
    // platform is not asked for the attachment.
    auto downloads = downloads_folder();
    if (!downloads) return failed(downloads.error());
    return value_answer(save_platform_attachment(store, *downloads, *url, *nazov));
  }));
}

}  // namespace tarvion::app

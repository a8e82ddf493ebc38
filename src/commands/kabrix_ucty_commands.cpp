// The account commands of the companion platform: kabrix_import_ucty, kabrix_export_ucty
// and kabrix_ucty_prehlad (the work is companion/account_exchange's); the import's login
// test is the IMAP one.
#include <utility>

#include "app.hpp"
#include "base/json_write.hpp"
#include "commands/commands.hpp"
#include "commands/mailbox_answer.hpp"
#include "companion/account_exchange.hpp"
#include "mail/imap_client_messages.hpp"
#include "store/accounts_json.hpp"

namespace tarvion::app {
namespace {

// Exchanges accounts with the platform through an import, an export and a plan of what an import
// would do. Import and export pass their results straight to value_answer; the plan is instead
// assembled by plan_json, which writes each local account with account_to_json and takes the plan
// by value so that its texts can be moved out.
Json plan_json(AccountsPlan plan) {
  Json lokalne = Json::array();
  for (const auto& a : plan.lokalne) lokalne.push_back(account_to_json(a));
  Json out = Json::object();
  out["kabrix_url"] = std::move(plan.kabrix_url);
  out["pouzivatel"] = std::move(plan.pouzivatel);
  out["plan"] = json::to_value(plan.plan);
  out["lokalne"] = std::move(lokalne);
  return out;
}

}  // namespace

void register_kabrix_account_commands(CommandTable& t) {
  t.add("kabrix_import_ucty", Run::Async, with_store([](Invocation& inv, const Store& store) -> Answer {
    auto iba = inv.args.optional<std::vector<int64_t>>("iba");
    if (!iba) return std::unexpected(iba.error());
    // A missing list and an empty one both arrive as an empty vector, which stands for every
    // account, while {3, 7} asks for those two only. The login test is passed in as a function, so
    // the import itself is not tied to IMAP.
    return value_answer(import_kabrix_accounts(store, iba->value_or(std::vector<int64_t>{}),
                                               [](const Account& a) { return imap_check_login(a); }));
  }));
  t.add("kabrix_export_ucty", Run::Async, with_store([](Invocation&, const Store& store) -> Answer {
    return value_answer(export_kabrix_accounts(store));
  }));
  t.add("kabrix_ucty_prehlad", Run::Async, with_store([](Invocation&, const Store& store) -> Answer {
    auto plan = kabrix_accounts_plan(store);
    if (!plan) return failed(plan.error());
    // The plan is not used again after this, so it is moved rather than copied.
    return plan_json(std::move(*plan));
  }));
}

}  // namespace tarvion::app

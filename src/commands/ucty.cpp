// Mail account commands: the list, adding, changing and deleting an account, a login
// test of an unsaved form, the accounts without a stored password, and the server guess
// that prefills the form, and the receiving server trusted by default.
#include <chrono>
#include <string>

#include "app.hpp"
#include "commands/commands.hpp"
#include "commands/mailbox_answer.hpp"
#include "commands/mailbox_instance.hpp"
#include "analysis/authserv.hpp"
#include "store/accounts.hpp"
#include "store/accounts_json.hpp"
#include "mail/imap_client_messages.hpp"
#include "base/json_write.hpp"
#include "mail/account_check.hpp"
#include "mail/server_guess.hpp"
#include "mail/smtp_check.hpp"

namespace tarvion::app {

// Registers the account commands, which read their arguments, call the account store or a login
// check, and answer with JSON. Commands on saved accounts get the store through with_store; the
// login test, the server guess and the default trusted servers work from the call's arguments
// alone. A bad argument is passed on as the failure it already is, while a core error first goes
// through failed().
void register_account_commands(CommandTable& t) {
  t.add("list_accounts", Run::Async,
        with_store([](Invocation&, const Store& store) -> Answer { return value_answer(account_list(store)); }));
  t.add("add_account", Run::Async, with_store([](Invocation& inv, const Store& store) -> Answer {
    auto input = inv.args.required<AccountInput>("input");
    if (!input) return std::unexpected(input.error());
    auto account = account_insert(store, *input);
    if (!account) return failed(account.error());
    // Answers with the account that account_insert gave back, not with the form that came in.
    return account_to_json(*account);
  }));
  t.add("update_account", Run::Async, with_store([](Invocation& inv, const Store& store) -> Answer {
    auto id = inv.args.required<std::string>("id");
    if (!id) return std::unexpected(id.error());
    auto input = inv.args.required<AccountInput>("input");
    if (!input) return std::unexpected(input.error());
    auto account = account_update(store, *id, *input);
    if (!account) return failed(account.error());
    // Reached only when the store took the change, so a refused update leaves the kept session
    // alone.
    end_kept_session(*id);
    return account_to_json(*account);
  }));
  t.add("delete_account", Run::Async, with_store([](Invocation& inv, const Store& store) -> Answer {
    auto id = inv.args.required<std::string>("id");
    if (!id) return std::unexpected(id.error());
    if (auto st = account_delete(store, *id); !st) return failed(st.error());
    // As with an update, the session ends only after the store has deleted the account.
    end_kept_session(*id);
    return Json(nullptr);
  }));
  t.add("test_account", Run::Async, [](Invocation& inv) -> Answer {
    auto input = inv.args.required<AccountInput>("input");
    if (!input) return std::unexpected(input.error());
    // The two checks are passed in as functions, so test_account itself is not tied to a real
    // server. Each gets an account built from the form, and the SMTP check looks its password up
    // through account_secret.
    auto st = test_account(
        *input, [](const Account& a) { return imap_check_login(a); },
        [](const Account& a) { return smtp_check_login(a, account_secret); });
    if (!st) return failed(st.error());
    return Json(true);
  });
  t.add("accounts_missing_password", Run::Async, with_store([](Invocation&, const Store& store) -> Answer {
    return value_answer(accounts_missing_password(store));
  }));
  // Needs neither the store nor a pool task, so it is answered on the main thread.
  t.add("guess_servers", Run::Sync, [](Invocation& inv) -> Answer {
    auto email = inv.args.required<std::string>("email");
    if (!email) return std::unexpected(email.error());
    return json::to_value(guess_servers(*email));
  });
  // The receiving server an account trusts when its own setting is empty, for the form.
  t.add("authserv_default", Run::Sync, [](Invocation& inv) -> Answer {
    auto host = inv.args.required<std::string>("imapHost");
    if (!host) return std::unexpected(host.error());
    auto email = inv.args.required<std::string>("email");
    if (!email) return std::unexpected(email.error());
    // The list of servers is answered as one text, ready for the form's field.
    return Json(trusted_servers_text(default_trusted_servers(*host, *email)));
  });
}

}  // namespace tarvion::app

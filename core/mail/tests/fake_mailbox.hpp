// A store in a temporary folder with one account ("a@x", its id in `id`) and the mailbox
// operations over the recording fake server with a new-mail pass that does nothing, for
// the tests of the mailbox use cases.
#pragma once

#include <memory>
#include <set>
#include <span>
#include <string>

#include "mail/mailbox_ops.hpp"
#include "mail/tests/fake_mail_server.hpp"
#include "store/accounts.hpp"
#include "support/temp_dir.hpp"
#include "vault/vault_backend.hpp"

namespace tarvion::testing {

struct FakeMailbox {
  TempDir tmp;
  Store store;
  FakeMailServer fake;
  MailboxOps ops{fake, [](const Store&, const Account&, std::span<const MessageSummary>, const std::set<uint32_t>&, MailServer&) {}};
  std::string id;

  explicit FakeMailbox(const std::string& tag) : tmp(tag), store(*open_store(tmp.path() / "t.sqlite")) {
    vault_use_backend(std::make_shared<MemoryCredentials>());
    AccountInput in;
    in.email = "a@x";
    id = account_insert(store, in)->id;
  }
};

}  // namespace tarvion::testing

// Every one-shot IMAP operation against a server that answers as servers nobody here
// wrote do: data of its own in every reply ("* 2 EXPUNGED" of GNU Mailutils), no MOVE
// and no UIDPLUS, and a LOGOUT that is never answered. What the server confirmed stands.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

#include "mail/imap_client_sync.hpp"
#include "mail/imap_mail_server.hpp"
#include "mail/tests/scripted_imap_server.hpp"
#include "tls/tests/tls_fixture.hpp"
#include "vault/vault.hpp"
#include "vault/vault_backend.hpp"

namespace tarvion {
namespace {

using testing::ImapAnswer;

constexpr std::string_view kMessage =
    "From: Jana <jana@example.test>\r\nSubject: Ahoj\r\nMessage-ID: <m1@example.test>\r\n\r\nText.\r\n";

std::string literal(std::string_view s) { return "{" + std::to_string(s.size()) + "}\r\n" + std::string(s); }

// A server of GNU Mailutils' kind: IMAP4rev1 only, "* 2 EXPUNGED" for every expunge and
// ahead of every other answer too.
std::optional<ImapAnswer> mailutils_like(std::string_view command, bool answer_logout) {
  const std::string noise = "* 2 EXPUNGED\r\n";
  auto ok = [&](std::string untagged = {}) { return ImapAnswer{noise + untagged, "OK done", false, false}; };
  if (command == "LOGOUT") {
    if (answer_logout) return ImapAnswer{noise + "* BYE bye\r\n", "OK done", true, false};
    return ImapAnswer{"", "", true, false};  // the server goes away instead
  }
  if (command.starts_with("SELECT")) return ok("* 3 EXISTS\r\n* OK [UIDVALIDITY 7] valid\r\n");
  if (command == "CAPABILITY") return ok("* CAPABILITY IMAP4rev1\r\n");
  if (command == "NAMESPACE") return ok("* NAMESPACE ((\"\" \"/\")) NIL NIL\r\n");
  if (command.starts_with("UID MOVE") || command.starts_with("MOVE")) return ImapAnswer{noise, "BAD unknown command"};
  if (command.starts_with("LIST")) return ok("* LIST () \"/\" INBOX\r\n* LIST () \"/\" Odlozene\r\n");
  if (command.starts_with("STATUS")) {
    std::string_view box = command.substr(7, command.find(" (") - 7);
    return ok("* STATUS " + std::string(box) + " (UNSEEN 1 MESSAGES 3)\r\n");
  }
  if (command.starts_with("UID SEARCH UID ")) return ok("* SEARCH 5 6\r\n");
  if (command.starts_with("UID SEARCH")) return ok("* SEARCH 5\r\n");
  if (command.find("FETCH") != std::string_view::npos)
    return ok("* 1 FETCH (UID 5 FLAGS (\\Seen) RFC822.SIZE " + std::to_string(kMessage.size()) +
              " BODY[HEADER.FIELDS (SUBJECT)] " + literal("Subject: Ahoj\r\n\r\n") + " BODY[] " + literal(kMessage) +
              ")\r\n");
  if (command.starts_with("STORE") || command.starts_with("UID STORE")) return ok("* 1 FETCH (FLAGS (\\Deleted))\r\n");
  if (command == "EXPUNGE") return ok();
  return ok();
}

class ImapServerQuirks : public testing::TlsFixture {
 protected:
  void SetUp() override {
    TlsFixture::SetUp();
    vault_use_backend(std::make_shared<MemoryCredentials>());
  }

  Account serve(testing::ImapScript script) {
    auto o = server_options();
    o.handler = testing::scripted_imap_handler(std::move(script), heard_);
    server_ = start_server(std::move(o));
    EXPECT_TRUE(vault_set("acc-q", "heslo"));
    Account a;
    a.id = "acc-q";
    a.email = "jana@example.test";
    a.imap_host = "127.0.0.1";
    a.imap_port = server_->port();
    a.username = "jana";
    return a;
  }

  std::shared_ptr<testing::ImapHeard> heard_ = std::make_shared<testing::ImapHeard>();
  std::unique_ptr<testing::TlsTestServer> server_;
};

// Each operation with what it must answer; the error, when there is one, is the test's.
struct Operation {
  const char* name;
  std::function<std::string(MailServer&, const Account&)> run;  // empty text: as expected
};

std::string status_text(const Status& s) { return s ? "" : core_error_display(s.error()); }

const Operation kOperations[] = {
    {"move (copy, \\Deleted, expunge)",
     [](MailServer& m, const Account& a) { return status_text(m.move_message(a, "INBOX", 5, "Archiv")); }},
    {"bulk move", [](MailServer& m, const Account& a) {
       const uint32_t uids[] = {5, 6};
       return status_text(m.move_messages(a, "INBOX", uids, "Archiv"));
     }},
    {"star", [](MailServer& m, const Account& a) { return status_text(m.set_flagged(a, "INBOX", 5, true)); }},
    {"read", [](MailServer& m, const Account& a) { return status_text(m.set_seen(a, "INBOX", 5, true)); }},
    {"flag store", [](MailServer& m, const Account& a) {
       const uint32_t uids[] = {5};
       return status_text(m.store_flag(a, "INBOX", uids, "\\Seen", false));
     }},
    {"delete", [](MailServer& m, const Account& a) {
       const uint32_t uids[] = {5};
       return status_text(m.delete_messages(a, "INBOX", uids));
     }},
    {"empty for good", [](MailServer& m, const Account& a) {
       auto n = m.empty_folder(a, "INBOX", std::nullopt);
       return !n ? core_error_display(n.error()) : *n == 3 ? "" : "count " + std::to_string(*n);
     }},
    {"empty into the trash", [](MailServer& m, const Account& a) {
       auto n = m.empty_folder(a, "INBOX", std::string("Kos"));
       return !n ? core_error_display(n.error()) : *n == 3 ? "" : "count " + std::to_string(*n);
     }},
    {"create folder", [](MailServer& m, const Account& a) {
       auto n = m.create_folder(a, "Odlozene");
       return !n ? core_error_display(n.error()) : *n == "Odlozene" ? "" : *n;
     }},
    {"find snoozed", [](MailServer& m, const Account& a) {
       auto u = m.find_snoozed(a, "m1@example.test");
       return !u ? core_error_display(u.error()) : *u == std::vector<uint32_t>{5} ? "" : "other uids";
     }},
    {"folders", [](MailServer& m, const Account& a) {
       auto f = m.list_folders(a);
       return !f ? core_error_display(f.error()) : f->size() == 2 && f->front().total == 3 ? "" : "other folders";
     }},
    {"header sync", [](MailServer& m, const Account& a) {
       auto h = m.sync_headers(a, "INBOX", 100, 0);
       return !h ? core_error_display(h.error()) : h->size() == 1 && h->front().subject == "Ahoj" ? "" : "other rows";
     }},
    {"header sync in a date window", [](MailServer& m, const Account& a) {
       auto h = m.sync_headers(a, "INBOX", 100, 30);
       return !h ? core_error_display(h.error()) : h->size() == 1 ? "" : "other rows";
     }},
    {"open a message", [](MailServer& m, const Account& a) {
       auto d = m.fetch_body(a, "INBOX", 5, true);
       return !d ? core_error_display(d.error()) : d->subject == "Ahoj" ? "" : "other message";
     }},
    {"bodies", [](MailServer& m, const Account& a) {
       const uint32_t uids[] = {5};
       auto d = m.fetch_details(a, "INBOX", uids, 1 << 20);
       return !d ? core_error_display(d.error()) : d->size() == 1 ? "" : "other details";
     }},
    {"attachments", [](MailServer& m, const Account& a) {
       auto d = m.fetch_attachments(a, "INBOX", 5, 10);
       return !d ? core_error_display(d.error()) : d->empty() ? "" : "attachments";
     }},
    {"recipients of sent mail", [](MailServer& m, const Account& a) {
       auto r = m.recipient_headers(a, "Sent");
       return !r ? core_error_display(r.error()) : r->size() == 1 ? "" : "other blocks";
     }},
};

TEST_F(ImapServerQuirks, UnknownRepliesAreSkippedAndTheCompletionDecides) {
  Account a = serve([](std::string_view c) { return mailutils_like(c, true); });
  ImapMailServer imap;
  for (const Operation& op : kOperations) {
    SCOPED_TRACE(op.name);
    EXPECT_EQ(op.run(imap, a), "");
  }
}

TEST_F(ImapServerQuirks, AnUnansweredLogoutUndoesNothingTheServerConfirmed) {
  Account a = serve([](std::string_view c) { return mailutils_like(c, false); });
  ImapMailServer imap;
  for (const Operation& op : kOperations) {
    SCOPED_TRACE(op.name);
    EXPECT_EQ(op.run(imap, a), "");
  }
  EXPECT_TRUE(imap_check_login(a)) << "a login the server accepted is a working account";
}

// One byte at a time never runs into the read time-out; the operation's deadline stops it.
// The clock is the test's: every look at it is 150 ms later, so no real time passes.
TEST_F(ImapServerQuirks, ATricklingServerIsStoppedAtTheOperationsDeadline) {
  Account a = serve([](std::string_view c) -> std::optional<ImapAnswer> {
    if (c.starts_with("SELECT"))
      return ImapAnswer{"* OK " + std::string(4000, 'x') + "\r\n* 3 EXISTS\r\n", "OK done", false, true};
    return mailutils_like(c, true);
  });
  auto looks = std::make_shared<std::atomic<int64_t>>(0);
  ImapTimeouts t;
  t.clock = [looks] { return std::chrono::steady_clock::time_point(std::chrono::milliseconds(150 * ++*looks)); };
  auto h = imap_sync_headers(a, "INBOX", 100, 0, t);
  ASSERT_FALSE(h);
  EXPECT_EQ(h.error().id, ErrorId::TimedOut);
  EXPECT_EQ(core_error_display(h.error()),
            "IMAP: server neodpovedal včas — skús to znova neskôr alebo skontroluj pripojenie na internet "
            "(„server nedokončil odpoveď do 120 s, operácia sa zastavila“)");
  EXPECT_GT(*looks, 800) << "the deadline passed on the test's clock";

  // With the same server and time to spare, the same sync goes through.
  t.operation = std::chrono::hours(24 * 365);
  auto fine = imap_sync_headers(a, "INBOX", 100, 0, t);
  EXPECT_TRUE(fine) << core_error_display(fine.error());
}

// A move whose answer never came: the folder is looked at again before anything is said.
// Moved before the cut is a move; still there is the cut; a message the folder does not
// hold is said as such before any move is asked for.
TEST_F(ImapServerQuirks, AMoveCutShortIsLookedForInItsFolder) {
  struct Case {
    const char* name;
    bool present;        // the folder holds UID 5 before the move
    bool move_then_cut;  // the server moves it and the connection drops before its OK
    std::string error;   // empty: the move succeeded
  } cases[] = {
      {"moved, then cut", true, true, ""},
      {"cut before the move", true, false, "IMAP: spojenie so serverom sa prerušilo"},
      {"no such message", false, false, "IMAP: správa na serveri neexistuje"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto moved = std::make_shared<std::atomic<bool>>(false);
    Account a = serve([&c, moved](std::string_view command) -> std::optional<ImapAnswer> {
      if (command.starts_with("SELECT")) return ImapAnswer{"* 3 EXISTS\r\n* OK [UIDVALIDITY 7] valid\r\n"};
      if (command.starts_with("UID SEARCH"))
        return ImapAnswer{c.present && !*moved ? "* SEARCH 5\r\n" : "* SEARCH\r\n"};
      if (command.starts_with("UID MOVE")) {
        if (c.move_then_cut) *moved = true;
        return ImapAnswer{"", "", true};
      }
      return std::nullopt;
    });
    ImapMailServer imap;
    const std::string got = status_text(imap.move_message(a, "INBOX", 5, "Archiv"));
    if (c.error.empty())
      EXPECT_EQ(got, "");
    else
      EXPECT_TRUE(got.starts_with(c.error)) << got;
    bool asked_move = false;
    for (const std::string& line : heard_->taken()) asked_move = asked_move || line.find("UID MOVE") != std::string::npos;
    EXPECT_EQ(asked_move, c.present);
    server_.reset();
    heard_ = std::make_shared<testing::ImapHeard>();
  }
}

}  // namespace
}  // namespace tarvion

// Every one-shot IMAP operation against a server that answers as servers nobody here
// wrote do: data of its own in every reply ("* 2 EXPUNGED" of GNU Mailutils), no MOVE
// and no UIDPLUS, and a LOGOUT that is never answered. What the server confirmed stands.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "base/ascii.hpp"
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
  const auto connect = [&t](const Account& account) { return imap_connect(account, google_token_source(), t); };
  auto h = ImapMailServer(connect).sync_headers(a, "INBOX", 100, 0);
  ASSERT_FALSE(h);
  EXPECT_EQ(h.error().id, ErrorId::TimedOut);
  EXPECT_EQ(core_error_display(h.error()),
            "IMAP: server neodpovedal včas — skús to znova neskôr alebo skontroluj pripojenie na internet "
            "(„server nedokončil odpoveď do 120 s, operácia sa zastavila“)");
  EXPECT_GT(*looks, 800) << "the deadline passed on the test's clock";

  // With the same server and time to spare, the same sync goes through.
  t.operation = std::chrono::hours(24 * 365);
  auto fine = ImapMailServer(connect).sync_headers(a, "INBOX", 100, 0);
  EXPECT_TRUE(fine) << core_error_display(fine.error());
}

// A server that goes wrong before the login: silent after the connection (with TLS at once or
// before STARTTLS), or a plain greeting that never ends or does not read. The connection's
// phase has the session's deadline and is told as the same timed-out row, so the window offers
// it again; a greeting is the server's reply, told by the reply's rows, never as a file's.
TEST_F(ImapServerQuirks, AServerFailingBeforeTheLoginIsToldByItsRow) {
  struct Case {
    const char* what;
    Security security;
    std::string greeting;  // sent on every connection; nothing at all when empty
    ErrorId id;
  };
  const Case cases[] = {
      {"silent, TLS at once", Security::ImplicitTls, "", ErrorId::TimedOut},
      {"silent before STARTTLS", Security::Starttls, "", ErrorId::TimedOut},
      {"a greeting that never ends", Security::Starttls, "* OK " + std::string(70 * 1024, 'x'), ErrorId::ReplyTooLong},
      {"a greeting that is not UTF-8", Security::Starttls, "* OK \xff\xfe ready\r\n", ErrorId::ReplyUnreadable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    uint16_t port = 0;
    Socket listener = testing::listen_loopback(port);
    // Takes every connection and says its greeting; holds them open until the case ends.
    std::thread speaker;
    std::vector<Socket> held;
    if (!c.greeting.empty())
      speaker = std::thread([&] {
        for (;;) {
          int fd = ::accept(listener.fd(), nullptr, nullptr);
          if (fd < 0) return;
          held.emplace_back(fd);
          (void)::send(fd, c.greeting.data(), c.greeting.size(), MSG_NOSIGNAL);
        }
      });
    Account a;
    a.id = "acc-q";
    a.imap_host = "127.0.0.1";
    a.imap_port = port;
    a.imap_security = c.security;
    a.username = "jana";
    ImapTimeouts t;
    t.operation = std::chrono::milliseconds(600);
    t.read = t.operation;
    auto s = imap_connect(a, google_token_source(), t);
    ::shutdown(listener.fd(), SHUT_RDWR);
    if (speaker.joinable()) speaker.join();
    ASSERT_FALSE(s);
    EXPECT_EQ(core_error_id(s.error()), c.id) << core_error_display(s.error());
    EXPECT_EQ(decided_kind(s.error()), error_kind_of(c.id));
    EXPECT_TRUE(s.error().text.starts_with(error_kind_lead(c.id))) << s.error().text;
  }
}

// A move whose answer never came: the folder is looked at again before anything is said.
// Moved before the cut is a move; still there is the cut; a message the folder does not
// hold is said as such before any move is asked for. A folder that cannot be looked at again
// leaves it unknown, said after the cut's own row, which stays the error's.
TEST_F(ImapServerQuirks, AMoveCutShortIsLookedForInItsFolder) {
  struct Case {
    const char* name;
    bool present;        // the folder holds UID 5 before the move
    bool move_then_cut;  // the server moves it and the connection drops before its OK
    std::string error;   // empty: the move succeeded
    bool look_refused = false;   // the folder is not to be selected once the move was asked for
    ErrorId id = ErrorId::None;  // the error's row, where the case names it
    const char* also = "";       // what the error says besides
  } cases[] = {
      {"moved, then cut", true, true, ""},
      {"cut before the move", true, false, "IMAP: spojenie so serverom sa prerušilo"},
      {"no such message", false, false, "IMAP: " + error_kind_text(ErrorId::MessageGone)},
      {"cut, the folder not to be looked at again", true, true, "IMAP: spojenie so serverom sa prerušilo", true,
       ErrorId::Dropped, "či sa správy presunuli, sa nedá zistiť"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto moved = std::make_shared<std::atomic<bool>>(false);
    Account a = serve([&c, moved](std::string_view command) -> std::optional<ImapAnswer> {
      if (command.starts_with("SELECT") && c.look_refused && *moved) return ImapAnswer{"", "NO Mailbox is locked"};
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
    const Status moved_or_not = imap.move_message(a, "INBOX", 5, "Archiv");
    const std::string got = status_text(moved_or_not);
    if (c.error.empty())
      EXPECT_EQ(got, "");
    else
      EXPECT_TRUE(got.starts_with(c.error)) << got;
    EXPECT_NE(got.find(c.also), std::string::npos) << got;
    if (c.id != ErrorId::None && !moved_or_not) {
      EXPECT_EQ(core_error_id(moved_or_not.error()), c.id) << got;
    }
    bool asked_move = false;
    for (const std::string& line : heard_->taken()) asked_move = asked_move || line.find("UID MOVE") != std::string::npos;
    EXPECT_EQ(asked_move, c.present);
    server_.reset();
    heard_ = std::make_shared<testing::ImapHeard>();
  }
}

// A mailbox of GNU imap4d 3.15's kind: no MOVE, no UIDPLUS, and a UID SEARCH whose "UID n"
// is read as the sequence number n (answering the UID of that position). Another client
// has expunged UID 5, so from there on position and UID differ by one, and has marked UID
// 20 \Deleted for an expunge of its own.
struct Imap4dLike {
  std::vector<uint32_t> uids;
  std::set<uint32_t> deleted{20};
  std::vector<uint32_t> copied;
  Imap4dLike() {
    for (uint32_t u = 1; u <= 30; ++u)
      if (u != 5) uids.push_back(u);
  }
  // "12" or "12,14:15" as UIDs.
  static std::set<uint32_t> numbers(std::string_view set) {
    std::set<uint32_t> out;
    for (std::string_view piece : split_on(set, ',')) {
      auto colon = piece.find(':');
      uint32_t lo = std::stoul(std::string(piece.substr(0, colon)));
      uint32_t hi = colon == std::string_view::npos ? lo : std::stoul(std::string(piece.substr(colon + 1)));
      for (uint32_t u = lo; u <= hi; ++u) out.insert(u);
    }
    return out;
  }
  std::optional<ImapAnswer> answer(std::string_view c) {
    auto arg = [&](std::string_view verb) {
      std::string_view rest = c.substr(verb.size());
      return rest.substr(0, rest.find(' '));
    };
    auto position = [&](uint32_t uid) {
      return static_cast<uint32_t>(std::find(uids.begin(), uids.end(), uid) - uids.begin()) + 1;
    };
    auto held = [&](uint32_t uid) { return std::find(uids.begin(), uids.end(), uid) != uids.end(); };
    if (c == "CAPABILITY") return ImapAnswer{"* CAPABILITY IMAP4rev1\r\n"};
    if (c.starts_with("SELECT"))
      return ImapAnswer{"* " + std::to_string(uids.size()) + " EXISTS\r\n* OK [UIDVALIDITY 7] valid\r\n"};
    if (c.starts_with("UID MOVE")) return ImapAnswer{"", "BAD unknown command"};
    if (c.starts_with("UID SEARCH UID ")) {
      std::string out = "* SEARCH";
      for (uint32_t n : numbers(arg("UID SEARCH UID ")))
        if (n >= 1 && n <= uids.size()) out += " " + std::to_string(uids[n - 1]);
      return ImapAnswer{out + "\r\n"};
    }
    if (c == "UID SEARCH DELETED") {
      std::string out = "* SEARCH";
      for (uint32_t u : deleted) out += " " + std::to_string(u);
      return ImapAnswer{out + "\r\n"};
    }
    if (c.starts_with("UID FETCH ")) {
      std::string out;
      for (uint32_t u : numbers(arg("UID FETCH ")))
        if (held(u))
          out += "* " + std::to_string(position(u)) + " FETCH (UID " + std::to_string(u) + " FLAGS (" +
                 (deleted.contains(u) ? "\\Deleted" : "") + "))\r\n";
      return ImapAnswer{out};
    }
    if (c.starts_with("UID COPY ")) {
      for (uint32_t u : numbers(arg("UID COPY ")))
        if (held(u)) copied.push_back(u);
      return std::nullopt;
    }
    if (c.starts_with("UID STORE ")) {
      const bool add = c.find(" +FLAGS") != std::string_view::npos;
      for (uint32_t u : numbers(arg("UID STORE ")))
        if (!held(u) || c.find("\\Deleted") == std::string_view::npos)
          continue;
        else if (add)
          deleted.insert(u);
        else
          deleted.erase(u);
      return std::nullopt;
    }
    if (c == "EXPUNGE") {
      std::string out;
      for (std::size_t i = uids.size(); i-- > 0;)
        if (deleted.contains(uids[i])) {
          out += "* " + std::to_string(i + 1) + " EXPUNGE\r\n";
          deleted.erase(uids[i]);
          uids.erase(uids.begin() + static_cast<std::ptrdiff_t>(i));
        }
      return ImapAnswer{out};
    }
    return std::nullopt;
  }
};

// The user picks UID 12; the server's search names UID 13. Only 12 is moved, and the
// message another client marked \Deleted is neither expunged nor unmarked by it.
TEST_F(ImapServerQuirks, ASearchNamingOtherUidsMovesOnlyThePickedMessage) {
  struct Case {
    const char* name;
    std::function<Status(MailServer&, const Account&)> run;
  } cases[] = {
      {"move", [](MailServer& m, const Account& a) { return m.move_message(a, "INBOX", 12, "Trash"); }},
      {"bulk trash",
       [](MailServer& m, const Account& a) {
         const uint32_t uids[] = {12};
         return m.move_messages(a, "INBOX", uids, "Trash");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto box = std::make_shared<Imap4dLike>();
    std::mutex m;
    Account a = serve([box, &m](std::string_view command) {
      std::lock_guard g(m);
      return box->answer(command);
    });
    ImapMailServer imap;
    Status st = c.run(imap, a);
    EXPECT_TRUE(st) << core_error_display(st.error());
    std::lock_guard g(m);
    EXPECT_EQ(box->copied, std::vector<uint32_t>{12});
    EXPECT_EQ(std::count(box->uids.begin(), box->uids.end(), 12), 0);
    EXPECT_EQ(std::count(box->uids.begin(), box->uids.end(), 13), 1);
    EXPECT_EQ(std::count(box->uids.begin(), box->uids.end(), 20), 1);
    EXPECT_TRUE(box->deleted.contains(20)) << "the other client's mark stays";
    EXPECT_EQ(box->uids.size(), 28u);
    server_.reset();
    heard_ = std::make_shared<testing::ImapHeard>();
  }
}

// A body fetch answered with the record of another UID shows nothing in its place.
TEST_F(ImapServerQuirks, ABodyOfAnotherUidIsNotShown) {
  Account a = serve([](std::string_view c) -> std::optional<ImapAnswer> {
    if (c.starts_with("SELECT")) return ImapAnswer{"* 29 EXISTS\r\n* OK [UIDVALIDITY 7] valid\r\n"};
    if (c.starts_with("UID FETCH")) return ImapAnswer{"* 12 FETCH (UID 13 BODY[] " + literal(kMessage) + ")\r\n"};
    return std::nullopt;
  });
  ImapMailServer imap;
  auto d = imap.fetch_body(a, "INBOX", 12, true);
  ASSERT_FALSE(d) << d->subject;
  EXPECT_EQ(core_error_display(d.error()), "IMAP: " + error_kind_text(ErrorId::MessageGoneUid));
}

// A flag or a deletion of a UID the folder does not hold is an error, as a move of it is;
// nothing is stored or expunged on the word of a search that named another message.
TEST_F(ImapServerQuirks, AnUnknownUidIsAnErrorForFlagsAndDeletion) {
  struct Case {
    const char* name;
    std::function<Status(MailServer&, const Account&)> run;
  } cases[] = {
      {"seen",
       [](MailServer& m, const Account& a) {
         const uint32_t uids[] = {5};
         return m.store_flag(a, "INBOX", uids, "\\Seen", true);
       }},
      {"delete",
       [](MailServer& m, const Account& a) {
         const uint32_t uids[] = {5};
         return m.delete_messages(a, "INBOX", uids);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto box = std::make_shared<Imap4dLike>();
    std::mutex m;
    Account a = serve([box, &m](std::string_view command) {
      std::lock_guard g(m);
      return box->answer(command);
    });
    ImapMailServer imap;
    Status st = c.run(imap, a);
    ASSERT_FALSE(st);
    EXPECT_EQ(core_error_display(st.error()), "IMAP: " + error_kind_text(ErrorId::MessageGone));
    for (const std::string& line : heard_->taken()) {
      EXPECT_EQ(line.find("STORE"), std::string::npos) << line;
      EXPECT_EQ(line.find("EXPUNGE"), std::string::npos) << line;
    }
    std::lock_guard g(m);
    EXPECT_EQ(box->uids.size(), 29u);
    server_.reset();
    heard_ = std::make_shared<testing::ImapHeard>();
  }
}

}  // namespace
}  // namespace tarvion

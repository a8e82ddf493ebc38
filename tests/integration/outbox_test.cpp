// The outbox against the SMTP peer: queued through the dispatch, sent by a scheduler pass
// at a chosen time, refused with 550 and counted, raced by "send now", and never sent
// twice. Deliveries are counted by the peer's captured messages.
#include <gtest/gtest.h>
#include <glib.h>

#include <filesystem>
#include <thread>

#include "app.hpp"
#include "app_calls.hpp"
#include "commands/commands.hpp"
#include "commands/outbox.hpp"
#include "dispatch.hpp"
#include "mail/outgoing_json.hpp"
#include "scheduler.hpp"
#include "shell/config.hpp"
#include "store/accounts.hpp"
#include "store/store_outbox.hpp"
#include "support/peers.hpp"
#include "support/temp_dir.hpp"
#include "vault/vault.hpp"
#include "vault/vault_backend.hpp"

namespace tarvion::app {
namespace {

constexpr int64_t kT = 1797364878;  // 2026-12-15T20:01:18+00:00

struct OutboxAgainstSmtp : ::testing::Test {
  testing::Peer smtp{"smtp"};
  testing::TempDir data{"outbox"};
  App app{shell::build_app_config()};
  Store store;
  std::string account;
  std::vector<std::string> copies;  // folders of the sent copies
  std::vector<std::string> events;
  std::vector<std::string> payloads;  // of the events, as written
  bool copy_refused = false;          // the sent folder refuses the copy
  int64_t now = kT;

  void SetUp() override {
    vault_use_backend(std::make_shared<MemoryCredentials>());
    ASSERT_TRUE(smtp.ok());
    ::setenv("SSL_CERT_FILE", smtp.get("CA").c_str(), 1);
    store = *open_store(data.path() / "tarvion.sqlite");
    app.manage(AppState{store});
    register_all_commands(app.commands);
    AccountInput in;
    in.name = "Tarvion";
    in.email = "tarvion@example.sk";
    in.imap_host = "127.0.0.1";
    in.imap_port = 1;
    in.smtp_host = "127.0.0.1";
    in.smtp_port = static_cast<uint16_t>(smtp.port("STARTTLS_PORT"));
    in.smtp_security = Security::Starttls;
    in.username = smtp.get("USER");
    in.password = smtp.get("PASSWORD");
    account = account_insert(store, in)->id;
  }
  void TearDown() override { ::unsetenv("SSL_CERT_FILE"); }

  OutboxSendServices services() {
    OutboxSendServices s = real_outbox_services();
    s.send.sent.find_sent_folder = [](const Account&) -> Result<std::string> { return std::string("Sent"); };
    s.send.sent.append_sent = [this](const Account&, std::string_view folder, std::string_view) -> Status {
      if (copy_refused) return fail(other_error("Permission denied"));
      copies.emplace_back(folder);
      return {};
    };
    s.now = [this] { return UtcTime{now, 0}; };
    return s;
  }
  SchedulerHooks hooks() {
    SchedulerHooks h;
    h.now = [this] { return UtcTime{now, 0}; };
    h.emit = [this](std::string_view name, const json::Value& payload) -> Status {
      events.emplace_back(name);
      payloads.push_back(payload.dump());
      return {};
    };
    h.send_entry = [this](const Store& s, int64_t id) {
      return send_outbox_entry(s, id, services(), OutboxClaim::Skip);
    };
    h.return_snoozed = [](const Store&, std::string_view, std::string_view) -> Result<bool> { return true; };
    return h;
  }
  size_t delivered() const {
    size_t n = 0;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(smtp.get("MAIL_DIR"), ec))
      n += e.path().extension() == ".eml";
    return n;
  }
  Answer call(const std::string& cmd, Json args) { return call_command(app, cmd, std::move(args)); }
  Json message(const std::string& to = "jan@example.sk", const std::string& subject = "Pozdrav") {
    return Json{{"to", {to}}, {"cc", Json::array()}, {"bcc", Json::array()}, {"subject", subject},
                {"html", "<p>Ahoj</p>"}};
  }
  int64_t queue(const std::string& at, const std::string& to = "jan@example.sk") {
    auto id = call("send_later", Json{{"accountId", account}, {"message", message(to)}, {"sentFolder", nullptr},
                                      {"sendAt", at}});
    EXPECT_TRUE(id) << id.error();
    return id ? id->get<int64_t>() : 0;
  }
  OutboxItem row(int64_t id) { return **outbox_find(store, id); }
};

TEST_F(OutboxAgainstSmtp, QueuedListedAndSentOnceAtItsTime) {
  int64_t id = queue("2026-12-15T20:01:18.000Z");
  EXPECT_EQ(row(id).send_at, "2026-12-15T20:01:18+00:00");
  EXPECT_EQ(row(id).sent_folder, std::nullopt);
  EXPECT_GT(queue("2026-12-24T08:00:00.250+01:00"), id);
  auto list = call("outbox_list", Json::object());
  ASSERT_TRUE(list) << list.error();
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[0].dump(), R"({"id":)" + std::to_string(id) + R"(,"account_id":")" + account +
                                   R"(","to":["jan@example.sk"],"subject":"Pozdrav","send_at":"2026-12-15T20:01:18+00:00","status":"caka","error":"","pokusy":0})");
  EXPECT_EQ((*list)[1]["send_at"], "2026-12-24T07:00:00.250+00:00");

  now = kT - 1;
  EXPECT_FALSE(scheduler_pass(store, hooks()));
  EXPECT_EQ(delivered(), 0u);
  EXPECT_TRUE(events.empty());
  now = kT;
  EXPECT_TRUE(scheduler_pass(store, hooks()));
  EXPECT_EQ(delivered(), 1u);
  EXPECT_EQ(events, (std::vector<std::string>{"tarvion://odoslane-neskor", "tarvion://planovac"}));
  EXPECT_FALSE(*outbox_find(store, id));
  EXPECT_EQ(copies, std::vector<std::string>{"Sent"});
  EXPECT_FALSE(scheduler_pass(store, hooks()));
  EXPECT_EQ(delivered(), 1u);
}

// The message leaves either way; a copy that could not be stored is said in the pass's event
// and in the answer of "send now" (whose real IMAP side, port 1 here, answers nobody).
TEST_F(OutboxAgainstSmtp, ACopyThatCouldNotBeStoredIsSaid) {
  copy_refused = true;
  int64_t id = queue("2026-12-15T20:00:00Z");
  EXPECT_TRUE(scheduler_pass(store, hooks()));
  EXPECT_EQ(delivered(), 1u);
  EXPECT_FALSE(*outbox_find(store, id));
  ASSERT_EQ(payloads.size(), 2u);
  EXPECT_EQ(payloads[0], R"({"ok":true,"subject":"Pozdrav","kopia_chyba":"Správa bola odoslaná, ale jej kópia sa )"
                         R"(neuložila — kópia v priečinku „Sent“: Permission denied"})");

  int64_t later = queue("2030-01-01T00:00:00Z");
  auto answer = call("outbox_send_now", Json{{"id", later}});
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(delivered(), 2u);
  ASSERT_TRUE(answer->is_object()) << answer->dump();
  EXPECT_TRUE((*answer)["kopia_chyba"].get<std::string>().starts_with(
      "Správa bola odoslaná, ale jej kópia sa neuložila — priečinok odoslanej pošty: "))
      << answer->dump();
}

TEST_F(OutboxAgainstSmtp, ArgumentsAndTheirFaults) {
  auto bad_time = call("send_later", Json{{"accountId", account}, {"message", message()}, {"sentFolder", "Sent"},
                                          {"sendAt", "2026-12-24"}});
  EXPECT_EQ(bad_time.error(), "čas: premature end of input");
  auto no_account = call("send_later", Json{{"accountId", "nie"}, {"message", message()}, {"sentFolder", nullptr},
                                            {"sendAt", "zlý"}});
  EXPECT_EQ(no_account.error(), "účet neexistuje");
  EXPECT_TRUE(outbox_rows(store)->empty());
  EXPECT_EQ(call("outbox_send_now", Json{{"id", 99}}).error(), "správa vo fronte nie je");
  EXPECT_EQ(call("outbox_cancel", Json{{"id", 99}}), Answer(Json(nullptr)));
  EXPECT_TRUE(call("outbox_cancel", Json{{"id", "1"}}).error().starts_with("invalid args `id` for command `outbox_cancel`"));

  int64_t id = queue("2030-01-01T00:00:00Z");
  auto back = call("outbox_cancel", Json{{"id", id}});
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ((*back)["subject"], "Pozdrav");
  EXPECT_EQ((*back)["to"], Json::array({"jan@example.sk"}));
  EXPECT_FALSE(*outbox_find(store, id));
}

TEST_F(OutboxAgainstSmtp, ARefusalIsCountedAndMovedByFiveMinutes) {
  int64_t id = queue("2026-12-15T20:00:00Z", "nikto@example.sk");
  EXPECT_TRUE(scheduler_pass(store, hooks()));
  OutboxItem r = row(id);
  EXPECT_EQ(r.status, "chyba");
  EXPECT_EQ(r.pokusy, 1);
  EXPECT_EQ(r.send_at, "2026-12-15T20:06:18+00:00");
  EXPECT_TRUE(r.error.starts_with("SMTP: ")) << r.error;
  EXPECT_NE(r.error.find("550"), std::string::npos) << r.error;
  // Not due again before its new time; "send now" tries at once and counts again.
  EXPECT_FALSE(scheduler_pass(store, hooks()));
  EXPECT_FALSE(outbox_send_now(store, id, services()));
  EXPECT_EQ(row(id).pokusy, 2);
  EXPECT_EQ(delivered(), 0u);
}

TEST_F(OutboxAgainstSmtp, FailuresBeforeDeliveryCountAsAttempts) {
  int64_t orphan = *outbox_insert(store, "zmazany", serialize_outgoing(Outgoing{}), std::nullopt,
                                  "2026-12-15T20:00:00+00:00");
  int64_t unreadable = *outbox_insert(store, account, "{nie je json", std::nullopt, "2026-12-15T20:00:00+00:00");
  EXPECT_TRUE(scheduler_pass(store, hooks()));
  EXPECT_EQ(row(orphan).error, "účet neexistuje");
  EXPECT_EQ(row(unreadable).error.rfind("key must be a string at line 1 column 2", 0), 0u) << row(unreadable).error;
  for (int64_t id : {orphan, unreadable}) {
    EXPECT_EQ(row(id).pokusy, 1);
    EXPECT_EQ(row(id).status, "chyba");
    EXPECT_EQ(row(id).send_at, "2026-12-15T20:06:18+00:00");
  }
  events.clear();
  EXPECT_FALSE(scheduler_pass(store, hooks()));  // no toast on every pass
  EXPECT_TRUE(events.empty());
}

TEST_F(OutboxAgainstSmtp, SendNowRacingAPassDeliversOnce) {
  for (int round = 0; round < 5; ++round) {
    int64_t id = queue("2026-12-15T20:00:00Z");
    Result<SendOutcome> by_hand;
    std::thread user([&] { by_hand = outbox_send_now(store, id, services()); });
    scheduler_pass(store, hooks());
    user.join();
    // Either it delivered, waited for the pass and found the entry gone, or came after it.
    EXPECT_TRUE(by_hand || core_error_display(by_hand.error()) == "správa vo fronte nie je")
        << core_error_display(by_hand.error());
    EXPECT_FALSE(*outbox_find(store, id));
    EXPECT_EQ(delivered(), static_cast<size_t>(round + 1));
  }
}

TEST_F(OutboxAgainstSmtp, ADeliveredEntryWhoseRowStaysIsNotSentAgain) {
  int64_t id = queue("2026-12-15T20:00:00Z");
  ASSERT_TRUE(store.lock()->exec_batch(
      "CREATE TRIGGER drzi BEFORE DELETE ON outbox BEGIN SELECT RAISE(ABORT, 'zamknuté'); END"));
  auto first = send_outbox_entry(store, id, services());
  ASSERT_FALSE(first);
  EXPECT_EQ(delivered(), 1u);
  EXPECT_EQ(send_outbox_entry(store, id, services()).value().outcome, OutboxOutcome::Gone);
  EXPECT_EQ(delivered(), 1u);
  ASSERT_TRUE(store.lock()->exec_batch("DROP TRIGGER drzi"));
  EXPECT_EQ(send_outbox_entry(store, id, services()).value().outcome, OutboxOutcome::Gone);
  EXPECT_FALSE(*outbox_find(store, id));
  EXPECT_EQ(delivered(), 1u);
}

TEST_F(OutboxAgainstSmtp, CancelWaitsForAnAttemptInFlight) {
  int64_t id = queue("2030-01-01T00:00:00Z");
  std::optional<Result<std::optional<Outgoing>>> cancelled;
  std::thread user;
  {
    // An attempt holds the entry and delivers it; the cancel that came meanwhile finds it
    // gone and hands nothing back for editing.
    OutboxEntryClaim attempt(store, id, OutboxClaim::Skip);
    ASSERT_TRUE(attempt.held());
    user = std::thread([&] { cancelled = outbox_cancel(store, id); });
    ASSERT_TRUE(outbox_delete(store, id));
  }
  user.join();
  ASSERT_TRUE(cancelled && *cancelled);
  EXPECT_FALSE(**cancelled);
}

}  // namespace
}  // namespace tarvion::app

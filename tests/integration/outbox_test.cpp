// The outbox against the SMTP peer: queued through the dispatch, sent by a scheduler pass
// at a chosen time, refused for good (5xx) or for now (4xx), its answer lost, left "odosiela
// sa" by an ended process, raced by "send now", and never sent twice; its sent copy made
// once. Deliveries are counted by the peer's captured messages.
#include <gtest/gtest.h>
#include <glib.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "app.hpp"
#include "app_calls.hpp"
#include "commands/commands.hpp"
#include "mail/outbox_queue.hpp"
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
  std::vector<std::string> copied_ids;  // their Message-IDs
  std::vector<std::string> events;
  std::vector<std::string> payloads;  // of the events, as written
  bool copy_refused = false;          // the sent folder refuses the copy
  bool copy_answer_lost = false;      // the copy is stored, its answer never comes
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
    s.send.sent.append_sent = [this](const Account&, std::string_view folder, std::string_view bytes) -> Status {
      if (copy_refused) return fail(other_error("Permission denied"));
      copies.emplace_back(folder);
      copied_ids.push_back(header_message_id(bytes));
      if (copy_answer_lost) return fail(kinded_error(CoreErrorKind::Imap, ErrorId::Dropped));
      return {};
    };
    s.send.sent.holds = [this](const Account&, std::string_view, std::string_view id) -> Result<bool> {
      return std::find(copied_ids.begin(), copied_ids.end(), id) != copied_ids.end();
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
  static std::string header_message_id(std::string_view bytes) {
    std::string lower(bytes);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    size_t at = lower.find("\r\nmessage-id: ");
    if (at == std::string::npos) return {};
    at += 14;
    return std::string(bytes.substr(at, lower.find("\r\n", at) - at));
  }
  // The Message-IDs of the messages the server holds, in the order they came.
  std::vector<std::string> delivered_ids() const {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(smtp.get("MAIL_DIR"), ec))
      if (e.path().extension() == ".eml") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    std::vector<std::string> out;
    for (const auto& f : files) out.push_back(header_message_id("\r\n" + testing::read_text_file(f)));
    return out;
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
    EXPECT_TRUE(id) << id.error().text;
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
  ASSERT_TRUE(list) << list.error().text;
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
// and in the answer of "send now" (whose real IMAP side, port 1 here, answers nobody), and
// kept: five minutes on the copy alone is tried again, once it is not there already.
TEST_F(OutboxAgainstSmtp, ACopyThatCouldNotBeStoredIsSaidKeptAndTriedAlone) {
  copy_refused = true;
  int64_t id = queue("2026-12-15T20:00:00Z");
  EXPECT_TRUE(scheduler_pass(store, hooks()));
  EXPECT_EQ(delivered(), 1u);
  ASSERT_EQ(payloads.size(), 2u);
  EXPECT_EQ(payloads[0], R"({"ok":true,"subject":"Pozdrav","kopia_chyba":"Správa bola odoslaná, ale jej kópia sa )"
                         R"(neuložila — kópia v priečinku „Sent“: Permission denied"})");
  OutboxItem kept = row(id);
  EXPECT_EQ(kept.status, "odoslané");
  EXPECT_EQ(kept.error, "Správa bola odoslaná, ale jej kópia sa neuložila — kópia v priečinku „Sent“: Permission denied");
  EXPECT_EQ(kept.send_at, "2026-12-15T20:06:18+00:00");
  EXPECT_EQ(kept.pokusy, 0);
  EXPECT_FALSE(scheduler_pass(store, hooks()));  // not before its time

  copy_refused = false;
  now = kT + 300;
  events.clear();
  EXPECT_TRUE(scheduler_pass(store, hooks()));
  EXPECT_EQ(events, std::vector<std::string>{"tarvion://planovac"});  // the list changes, no second toast
  EXPECT_EQ(copies, std::vector<std::string>{"Sent"});
  EXPECT_EQ(copied_ids, std::vector<std::string>{kept.message_id});
  EXPECT_FALSE(*outbox_find(store, id));
  EXPECT_EQ(delivered(), 1u);

  // A copy whose answer was lost but which the folder holds is not made twice.
  copy_refused = true;
  int64_t again = queue("2026-12-15T20:00:00Z");
  EXPECT_TRUE(scheduler_pass(store, hooks()));
  EXPECT_EQ(row(again).status, "odoslané");
  copied_ids.push_back(row(again).message_id);
  now += 300;
  EXPECT_TRUE(scheduler_pass(store, hooks()));
  EXPECT_FALSE(*outbox_find(store, again));
  EXPECT_EQ(copies.size(), 1u);
  EXPECT_EQ(delivered(), 2u);

  int64_t later = queue("2030-01-01T00:00:00Z");
  auto answer = call("outbox_send_now", Json{{"id", later}});
  ASSERT_TRUE(answer) << answer.error().text;
  EXPECT_EQ(delivered(), 3u);
  ASSERT_TRUE(answer->is_object()) << answer->dump();
  EXPECT_TRUE((*answer)["kopia_chyba"].get<std::string>().starts_with(
      "Správa bola odoslaná, ale jej kópia sa neuložila — priečinok odoslanej pošty: "))
      << answer->dump();
  // "Send now" of a message that went stores its copy only.
  EXPECT_EQ(row(later).status, "odoslané");
  copy_refused = false;
  ASSERT_TRUE(outbox_send_now(store, later, services()));
  EXPECT_EQ(delivered(), 3u);
  EXPECT_FALSE(*outbox_find(store, later));
}

// Editing a planned message reads it without taking it out of the queue: it stays planned,
// at its time, until the edited one replaces it.
// The sent copy's APPEND went through but its answer was lost: the folder, looked at, holds
// it, so the message counts as sent with its copy and nothing says the copy is missing.
TEST_F(OutboxAgainstSmtp, ACopyWhoseAnswerWasLostIsFoundInTheFolder) {
  copy_answer_lost = true;
  int64_t id = queue("2026-12-15T20:00:00Z");
  EXPECT_TRUE(scheduler_pass(store, hooks()));
  EXPECT_EQ(delivered(), 1u);
  ASSERT_FALSE(payloads.empty());
  EXPECT_EQ(payloads[0], R"({"ok":true,"subject":"Pozdrav"})");
  EXPECT_FALSE(*outbox_find(store, id));
  EXPECT_EQ(copies, std::vector<std::string>{"Sent"});
}

TEST_F(OutboxAgainstSmtp, APlannedMessageIsReadForEditingAndStaysPlanned) {
  int64_t id = queue("2030-01-01T00:00:00Z");
  auto read = call("outbox_message", Json{{"id", id}});
  ASSERT_TRUE(read) << read.error().text;
  EXPECT_EQ((*read)["subject"], "Pozdrav");
  EXPECT_EQ((*read)["to"], Json::array({"jan@example.sk"}));
  ASSERT_TRUE(*outbox_find(store, id));
  EXPECT_EQ(row(id).send_at, "2030-01-01T00:00:00+00:00");
  EXPECT_EQ(row(id).status, "caka");
  EXPECT_EQ(call("outbox_message", Json{{"id", 99}}).error().text, error_kind_text(ErrorId::OutboxEntryMissing));
}

TEST_F(OutboxAgainstSmtp, ArgumentsAndTheirFaults) {
  auto bad_time = call("send_later", Json{{"accountId", account}, {"message", message()}, {"sentFolder", "Sent"},
                                          {"sendAt", "2026-12-24"}});
  EXPECT_EQ(bad_time.error().text, error_kind_text(ErrorId::BadTime, "premature end of input"));
  auto no_account = call("send_later", Json{{"accountId", "nie"}, {"message", message()}, {"sentFolder", nullptr},
                                            {"sendAt", "zlý"}});
  EXPECT_EQ(no_account.error().text, error_kind_text(ErrorId::AccountMissing));
  EXPECT_TRUE(outbox_rows(store)->empty());
  EXPECT_EQ(call("outbox_send_now", Json{{"id", 99}}).error().text, error_kind_text(ErrorId::OutboxEntryMissing));
  for (int64_t unknown : {int64_t{99}, int64_t{-1}})
    EXPECT_EQ(call("outbox_cancel", Json{{"id", unknown}}).error().text, error_kind_text(ErrorId::OutboxEntryMissing))
        << unknown;
  EXPECT_TRUE(call("outbox_cancel", Json{{"id", "1"}})
                  .error()
                  .text.starts_with("okno poslalo príkaz s neplatnou hodnotou: argument „id“ príkazu „outbox_cancel“"));

  int64_t id = queue("2030-01-01T00:00:00Z");
  auto back = call("outbox_cancel", Json{{"id", id}});
  ASSERT_TRUE(back) << back.error().text;
  EXPECT_EQ((*back)["subject"], "Pozdrav");
  EXPECT_EQ((*back)["to"], Json::array({"jan@example.sk"}));
  EXPECT_FALSE(*outbox_find(store, id));
}

// A 5xx is the server's final word: kept with its reason and never tried again on its own;
// a 4xx is tried again five minutes later, as a connection that failed.
TEST_F(OutboxAgainstSmtp, APermanentRefusalIsFinalATemporaryOneIsTriedAgain) {
  int64_t refused = queue("2026-12-15T20:00:00Z", "nikto@example.sk");
  int64_t greylisted = queue("2026-12-15T20:00:00Z", "neskor@example.sk");
  EXPECT_TRUE(scheduler_pass(store, hooks()));
  OutboxItem r = row(refused);
  EXPECT_EQ(r.status, "odmietnutá");
  EXPECT_EQ(r.pokusy, 1);
  EXPECT_EQ(r.send_at, "2026-12-15T20:00:00+00:00");
  EXPECT_EQ(
      r.error,
      "SMTP: správu nedostal nikto: odosielací server odmietol adresáta „nikto@example.sk“ — oprav alebo vynechaj "
      "odmietnuté adresy a pošli správu znova („550 5.1.1 No such user“)");
  OutboxItem t = row(greylisted);
  EXPECT_EQ(t.status, "chyba");
  EXPECT_EQ(t.pokusy, 1);
  EXPECT_EQ(t.send_at, "2026-12-15T20:06:18+00:00");
  EXPECT_TRUE(t.error.starts_with("SMTP: správu nedostal nikto: odosielací server dočasne odmietol adresáta"))
      << t.error;

  // An hour on: the temporary one is tried again, with the same bytes; the refused one is not.
  now = kT + 3600;
  EXPECT_TRUE(scheduler_pass(store, hooks()));
  EXPECT_EQ(row(refused).pokusy, 1);
  EXPECT_EQ(row(greylisted).pokusy, 2);
  EXPECT_EQ(row(greylisted).message_id, t.message_id);
  EXPECT_FALSE(t.message_id.empty());
  // The user's "send now" tries it at once and counts again.
  EXPECT_FALSE(outbox_send_now(store, refused, services()));
  EXPECT_EQ(row(refused).pokusy, 2);
  EXPECT_EQ(row(refused).status, "odmietnutá");
  EXPECT_EQ(delivered(), 0u);

  // Two recipients behind greylisting: both are put off at the first try, the one retry
  // takes both, and the message goes once.
  call("outbox_cancel", Json{{"id", refused}});
  call("outbox_cancel", Json{{"id", greylisted}});
  auto both = call(
      "send_later",
      Json{{"accountId", account},
           {"message",
            Json{{"to", {"sivy1@example.sk", "sivy2@example.sk"}}, {"subject", "Pozdrav"}, {"html", "<p>Ahoj</p>"}}},
           {"sentFolder", nullptr},
           {"sendAt", "2026-12-15T20:00:00Z"}});
  ASSERT_TRUE(both) << both.error().text;
  int64_t grey = both->get<int64_t>();
  EXPECT_TRUE(scheduler_pass(store, hooks()));
  EXPECT_EQ(row(grey).status, "chyba");
  EXPECT_EQ(delivered(), 0u);
  now += 300;
  EXPECT_TRUE(scheduler_pass(store, hooks()));
  EXPECT_FALSE(*outbox_find(store, grey));
  EXPECT_EQ(delivered(), 1u);
}

// The answer to the end of the message is lost: "možno odoslaná", never sent again on its
// own; the user sends it anyway (the same bytes, Message-ID and all) or keeps it as sent.
TEST_F(OutboxAgainstSmtp, ALostAnswerWaitsForTheUser) {
  int64_t id = queue("2026-12-15T20:00:00Z", "prerus@example.sk");
  EXPECT_TRUE(scheduler_pass(store, hooks()));
  EXPECT_EQ(delivered(), 1u);
  OutboxItem r = row(id);
  EXPECT_EQ(r.status, "možno odoslaná");
  EXPECT_TRUE(
      r.error.starts_with("SMTP: odosielací server prevzal celú správu, ale nepotvrdil ju: správa možno odišla"))
      << r.error;
  EXPECT_EQ(delivered_ids(), std::vector<std::string>{r.message_id});
  ASSERT_EQ(payloads.size(), 2u);
  EXPECT_EQ(payloads[0], Json({{"ok", false}, {"subject", "Pozdrav"}, {"error", r.error}, {"mozno_odoslana", true}}).dump());
  EXPECT_TRUE(copies.empty());

  now = kT + 86400;
  EXPECT_FALSE(scheduler_pass(store, hooks()));
  EXPECT_EQ(delivered(), 1u);

  auto anyway = call("outbox_send_now", Json{{"id", id}});
  ASSERT_TRUE(anyway) << anyway.error().text;
  EXPECT_TRUE((*anyway)["mozno_odoslana"].is_string()) << anyway->dump();  // lost once more
  EXPECT_EQ(delivered_ids(), (std::vector<std::string>{r.message_id, r.message_id}));

  auto kept = outbox_keep_sent(store, id, services());
  ASSERT_TRUE(kept) << core_error_display(kept.error());
  EXPECT_EQ(copies, std::vector<std::string>{"Sent"});
  EXPECT_EQ(copied_ids, std::vector<std::string>{r.message_id});
  EXPECT_FALSE(*outbox_find(store, id));
  EXPECT_EQ(core_error_display(outbox_keep_sent(store, id, services()).error()),
            error_kind_text(ErrorId::OutboxEntryMissing));
  int64_t waiting = queue("2030-01-01T00:00:00Z");
  EXPECT_EQ(core_error_display(outbox_keep_sent(store, waiting, services()).error()),
            error_kind_text(ErrorId::NotMaybeSent));
  EXPECT_EQ(delivered(), 2u);
}

// Rows left "odosiela sa" by a process that ended mid-send are looked for in the sent
// folder, never sent again: found, the message went; not found, the user decides. An
// attempt of this process still holding its row is left alone.
TEST_F(OutboxAgainstSmtp, ARowLeftOnItsWayIsLookedForNotSentAgain) {
  Outgoing m;
  m.to = {"jan@example.sk"};
  m.subject = "Pozdrav";
  m.html = "<p>Ahoj</p>";
  auto left = [&](const std::string& message_id, const std::string& of = "") {
    return *outbox_insert_sending(store, of.empty() ? account : of, serialize_outgoing(m), std::nullopt,
                                  "2026-12-15T20:00:00+00:00", message_id, "bajty " + message_id, "");
  };
  int64_t unknown = left("<a@example.sk>");
  int64_t went = left("<b@example.sk>");
  int64_t flying = left("<c@example.sk>");
  // Its account removed meanwhile: nobody can look, so the user decides, told why by its row.
  int64_t orphan = left("<d@example.sk>", "zmazany");
  copied_ids.push_back("<b@example.sk>");
  {
    OutboxEntryClaim attempt(store, flying, OutboxClaim::Skip);
    ASSERT_TRUE(attempt.held());
    EXPECT_TRUE(scheduler_pass(store, hooks()));
  }
  EXPECT_EQ(delivered(), 0u);
  EXPECT_FALSE(*outbox_find(store, went));
  EXPECT_EQ(row(flying).status, "odosiela sa");
  OutboxItem r = row(unknown);
  EXPECT_EQ(r.status, "možno odoslaná");
  EXPECT_EQ(r.error, "Odosielanie sa prerušilo (Tarvion sa ukončil) a v priečinku odoslanej pošty nie je; server ju "
                     "možno prijal.");
  EXPECT_EQ(r.message, serialize_outgoing(m));
  EXPECT_EQ(*outbox_bytes(store, unknown), "bajty <a@example.sk>");
  EXPECT_EQ(row(orphan).status, "možno odoslaná");
  EXPECT_EQ(row(orphan).error,
            "Odosielanie sa prerušilo (Tarvion sa ukončil); " + error_kind_text(ErrorId::AccountMissing));
  EXPECT_EQ(payloads[0], R"({"ok":false,"subject":"Pozdrav","error":")" + r.error + R"(","mozno_odoslana":true})");
  EXPECT_EQ(payloads[1], R"({"ok":true,"subject":"Pozdrav"})");
  EXPECT_TRUE(copies.empty());
}

TEST_F(OutboxAgainstSmtp, FailuresBeforeDeliveryCountAsAttempts) {
  int64_t orphan = *outbox_insert(store, "zmazany", serialize_outgoing(Outgoing{}), std::nullopt,
                                  "2026-12-15T20:00:00+00:00");
  int64_t unreadable = *outbox_insert(store, account, "{nie je json", std::nullopt, "2026-12-15T20:00:00+00:00");
  EXPECT_TRUE(scheduler_pass(store, hooks()));
  EXPECT_EQ(row(orphan).error, error_kind_text(ErrorId::AccountMissing));
  EXPECT_EQ(
      row(unreadable).error,
      error_kind_filled(ErrorId::JsonUnreadable, {"kľúč objektu má byť reťazec v úvodzovkách (riadok 1, stĺpec 2)"}));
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
    EXPECT_TRUE(by_hand || core_error_display(by_hand.error()) == error_kind_text(ErrorId::OutboxEntryMissing))
        << core_error_display(by_hand.error());
    EXPECT_FALSE(*outbox_find(store, id));
    EXPECT_EQ(delivered(), static_cast<size_t>(round + 1));
  }
}

TEST_F(OutboxAgainstSmtp, ADeliveredEntryWhoseRowStaysIsNotSentAgain) {
  int64_t id = queue("2026-12-15T20:00:00Z");
  ASSERT_TRUE(store.lock()->exec_batch(
      "CREATE TRIGGER drzi BEFORE DELETE ON outbox BEGIN SELECT RAISE(ABORT, 'zamknuté'); END"));
  // Delivered is what the attempt says, with what could not be stored beside it.
  auto first = send_outbox_entry(store, id, services());
  ASSERT_TRUE(first) << core_error_display(first.error());
  EXPECT_EQ(first->outcome, OutboxOutcome::Sent);
  ASSERT_TRUE(first->notice);
  EXPECT_EQ(*first->notice,
            "Správa bola odoslaná, ale Tarvion si to nevedel zapísať, znova ju však neodošle — "
            "databáza: zamknuté");
  EXPECT_EQ(delivered(), 1u);
  EXPECT_EQ(row(id).status, "odoslané");
  auto again = send_outbox_entry(store, id, services());  // the row still cannot go
  ASSERT_TRUE(again) << core_error_display(again.error());
  EXPECT_EQ(again->outcome, OutboxOutcome::Sent);
  EXPECT_EQ(delivered(), 1u);
  ASSERT_TRUE(store.lock()->exec_batch("DROP TRIGGER drzi"));
  EXPECT_EQ(send_outbox_entry(store, id, services()).value().outcome, OutboxOutcome::Sent);
  EXPECT_FALSE(*outbox_find(store, id));
  EXPECT_EQ(delivered(), 1u);
  EXPECT_EQ(copies.size(), 1u);  // found in the folder, not copied again
}

// A message sent at once that the server refuses while the store takes no change to the
// outbox (the disk is full): the composer hears the refusal, not the store's error, and
// the row left behind says "odmietnutá" with the server's reason as soon as the store takes
// it, never "možno odoslaná".
TEST_F(OutboxAgainstSmtp, ARefusalSentAtOnceIsToldWhenItsRowCannotGo) {
  const std::string refusal =
      "SMTP: správu nedostal nikto: odosielací server odmietol adresáta „nikto@example.sk“ — oprav alebo vynechaj "
      "odmietnuté adresy a pošli správu znova („550 5.1.1 No such user“)";
  auto full = [](const std::string& event) {
    return "CREATE TRIGGER plny_" + event + " BEFORE " + event +
           " ON outbox BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END;";
  };
  for (const std::string& failing : {full("DELETE"), full("DELETE") + full("UPDATE")}) {
    SCOPED_TRACE(failing);
    ASSERT_TRUE(store.lock()->exec_batch("DELETE FROM outbox;" + failing));
    auto sent = call("send_message",
                     Json{{"accountId", account}, {"message", message("nikto@example.sk")}, {"sentFolder", nullptr}});
    ASSERT_FALSE(sent) << sent->dump();
    EXPECT_EQ(sent.error().text, refusal);
    ASSERT_TRUE(store.lock()->exec_batch("DROP TRIGGER plny_DELETE; DROP TRIGGER IF EXISTS plny_UPDATE;"));
    payloads.clear();
    scheduler_pass(store, hooks());
    auto rows = *outbox_rows(store);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].status, "odmietnutá");
    EXPECT_EQ(rows[0].error, refusal);
    for (const std::string& p : payloads) EXPECT_EQ(p.find("mozno_odoslana"), std::string::npos) << p;
    EXPECT_FALSE(scheduler_pass(store, hooks()));  // refused for good: not tried again on its own
  }
  EXPECT_EQ(delivered(), 0u);
}

TEST_F(OutboxAgainstSmtp, CancelWaitsForAnAttemptInFlight) {
  int64_t id = queue("2030-01-01T00:00:00Z");
  std::optional<Result<std::optional<Outgoing>>> cancelled;
  std::thread user;
  {
    // An attempt holds the entry and delivers it; the cancel that came meanwhile finds it
    // gone and says so: nothing was cancelled, nothing is handed back for editing.
    OutboxEntryClaim attempt(store, id, OutboxClaim::Skip);
    ASSERT_TRUE(attempt.held());
    user = std::thread([&] { cancelled = outbox_cancel(store, id); });
    ASSERT_TRUE(outbox_delete(store, id));
  }
  user.join();
  ASSERT_TRUE(cancelled && !*cancelled);
  EXPECT_EQ(core_error_display(cancelled->error()), error_kind_text(ErrorId::OutboxEntryMissing));
}

}  // namespace
}  // namespace tarvion::app

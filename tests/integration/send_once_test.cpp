// Every message sent exactly once, and never without a trace, with the program as a user
// runs it (`tarvion --serve`, over its IPC, with Dovecot, the SMTP peer and gnome-keyring)
// killed with SIGKILL at each step of a send: while the server holds the message but has
// not answered it, after its answer before the sent copy (IMAP held by a relay), and in the
// middle of the copy (the relay stops passing the APPEND on). After each, the next start
// shows the message once at the server, whole in the outbox as "možno odoslaná" or gone
// with its one copy in Sent. (A kill before MAIL is in crash_safety_test.)
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "served_program.hpp"
#include "store/db.hpp"
#include "support/peers.hpp"
#include "support/tcp_relay.hpp"
#include "support/temp_dir.hpp"

namespace tarvion::testing {
namespace {

namespace fs = std::filesystem;

std::string message_id_of(const std::string& bytes) {
  size_t at = bytes.find("Message-Id: ");
  if (at == std::string::npos) return {};
  return bytes.substr(at + 12, bytes.find_first_of("\r\n", at) - at - 12);
}

struct SendOnce : ServedMailTest {
  SendOnce() : ServedMailTest("send-once") {}
  std::unique_ptr<TcpRelay> relay;  // before Dovecot's IMAPS port
  std::string account;

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(start_peers());
    relay = std::make_unique<TcpRelay>(static_cast<uint16_t>(dovecot->port("IMAPS_PORT")));
    ASSERT_TRUE(relay->ok());
  }

  std::unique_ptr<Program> start_with_account() {
    auto p = start();
    json::Value input{{"name", "Tarvion"},        {"email", "tarvion@example.test"},
                      {"imap_host", "127.0.0.1"}, {"imap_port", relay->port()},
                      {"imap_security", "tls"},   {"smtp_host", "127.0.0.1"},
                      {"smtp_port", smtp->port("TLS_PORT")}, {"smtp_security", "tls"},
                      {"username", dovecot->get("USER")},    {"password", dovecot->get("PASSWORD")}};
    account = p->must("add_account", json::Value{{"input", input}})["id"];
    EXPECT_FALSE(account.empty());
    return p;
  }

  // The outbox row's column, as the next start finds it ("" without a row).
  std::string outbox_text(const std::string& column) const {
    auto c = db::Connection::open_read_only(store_path().string());
    if (!c) return "cannot open";
    auto st = c->prepare("SELECT " + column + " FROM outbox");
    if (!st || !*st->step()) return "";
    return st->text(0);
  }
  // The messages the SMTP server holds.
  std::vector<std::string> delivered() const {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(smtp->get("MAIL_DIR"), ec))
      if (e.path().extension() == ".eml") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    std::vector<std::string> out;
    for (const auto& f : files) out.push_back(read_text_file(f));
    return out;
  }
  bool server_took_it() const {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(smtp->get("MAIL_DIR"), ec))
      if (e.path().extension() == ".json") return true;
    return false;
  }
  // Copies in Dovecot's Sent folder holding this Message-ID.
  int sent_copies(const std::string& message_id) const {
    int n = 0;
    for (const char* sub : {"cur", "new"}) {
      std::error_code ec;
      for (const auto& e : fs::directory_iterator(fs::path(dovecot->get("MAILDIR")) / ".Sent" / sub, ec))
        n += read_text_file(e.path()).find("Message-Id: " + message_id) != std::string::npos;
    }
    return n;
  }
  // The outbox as the program lists it, once `done` holds (the first scheduler pass after
  // a start settles what the last process left).
  json::Value outbox_when(const Program& p, const std::function<bool(const json::Value&)>& done) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    json::Value rows = p.must("outbox_list", json::Value::object());
    while (!done(rows) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      rows = p.must("outbox_list", json::Value::object());
    }
    return rows;
  }
  // The kill fell after the server took the message: the row waits "odoslané", and the next
  // start files the one copy (unless the folder holds it) and empties the outbox.
  void expect_one_copy_after_restart() {
    EXPECT_EQ(outbox_text("status"), "odoslané");
    ASSERT_EQ(delivered().size(), 1u);
    const std::string id = message_id_of(delivered()[0]);
    auto program = start();
    json::Value rows = outbox_when(*program, [](const json::Value& r) { return r.empty(); });
    EXPECT_EQ(rows, json::Value::array());
    EXPECT_EQ(sent_copies(id), 1);
    EXPECT_EQ(delivered().size(), 1u);
  }
  json::Value message(const std::string& to, size_t body = 16) const {
    return json::Value{{"to", {to}}, {"cc", json::Value::array()}, {"bcc", json::Value::array()},
                       {"subject", "Objednávka"}, {"html", "<p>" + std::string(body, 'x') + "</p>"}};
  }
  std::future<Reply> send(const Program& p, const json::Value& m) const {
    return std::async(std::launch::async, [&p, m, this] {
      return p.call("send_message", json::Value{{"accountId", account}, {"message", m}, {"sentFolder", nullptr}});
    });
  }
};

TEST_F(SendOnce, KilledBeforeTheServersAnswerIsMaybeSentAndNeverSentAgainOnItsOwn) {
  auto program = start_with_account();
  const json::Value m = message("cakaj@example.test");
  auto sent = send(*program, m);
  EXPECT_TRUE(kill_when(*program, sent, [&] { return server_took_it(); })) << "the send ended first";
  std::ofstream(smtp->dir() / "pusti") << "";
  EXPECT_EQ(outbox_text("status"), "odosiela sa");
  ASSERT_EQ(delivered().size(), 1u);
  const std::string id = message_id_of(delivered()[0]);
  EXPECT_EQ(outbox_text("message_id"), id);

  program = start();
  json::Value rows = outbox_when(*program, [](const json::Value& r) {
    return r.size() == 1 && r[0]["status"] != "odosiela sa";
  });
  ASSERT_EQ(rows.size(), 1u) << rows.dump();
  EXPECT_EQ(rows[0]["status"], "možno odoslaná");
  EXPECT_EQ(rows[0]["subject"], "Objednávka");
  EXPECT_EQ(json::Value::parse(outbox_text("message"))["html"], m["html"]);  // whole
  EXPECT_EQ(outbox_text("bajty"), delivered()[0]);
  EXPECT_EQ(delivered().size(), 1u);
  EXPECT_EQ(sent_copies(id), 0);

  // The user's answer: it arrived. Kept as sent, with one copy.
  Reply kept = program->call("outbox_keep_sent", json::Value{{"id", rows[0]["id"]}});
  ASSERT_TRUE(kept.ok) << kept.error;
  EXPECT_TRUE(kept.ok->is_null()) << kept.ok->dump();
  EXPECT_EQ(program->must("outbox_list", json::Value::object()), json::Value::array());
  EXPECT_EQ(sent_copies(id), 1);
  EXPECT_EQ(delivered().size(), 1u);
}

TEST_F(SendOnce, KilledAfterTheServersAnswerBeforeTheCopyFilesOneCopyAtTheNextStart) {
  auto program = start_with_account();
  relay->hold(true);
  auto sent = send(*program, message("jan@example.test"));
  EXPECT_TRUE(kill_when(*program, sent, [&] { return server_took_it() && relay->wait_held(std::chrono::seconds(0)); }))
      << "the send ended first";
  relay->hold(false);
  expect_one_copy_after_restart();
}

TEST_F(SendOnce, KilledDuringTheCopyFilesOneCopyAtTheNextStart) {
  auto program = start_with_account();
  relay->stall_after(256 << 10);  // only the APPEND of the large message gets that far
  auto sent = send(*program, message("jan@example.test", 2 << 20));
  EXPECT_TRUE(kill_when(*program, sent, [&] { return relay->wait_stalled(std::chrono::seconds(0)); }))
      << "the send ended first";
  relay->stall_after(0);
  expect_one_copy_after_restart();
}

// The server took the message and then the store could write nothing more (the disk
// filled): the composer hears "sent" with what could not be stored, never "send failed".
// The next start, with room again, finds the row still "odosiela sa", sees the message in
// Sent and lets the row go; the message is at the server once.
TEST_F(SendOnce, AStoreThatFillsAfterTheServersAnswerStillSaysSentAndNeverSendsAgain) {
  auto program = start_with_account();
  auto writer = db::Connection::open(store_path().string());
  ASSERT_TRUE(writer);
  ASSERT_TRUE(writer->exec_batch(
      "CREATE TRIGGER plny_u BEFORE UPDATE ON outbox BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END;"
      "CREATE TRIGGER plny_d BEFORE DELETE ON outbox BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END;"));
  Reply sent = send(*program, message("jan@example.test")).get();
  ASSERT_TRUE(sent.ok) << sent.error;
  ASSERT_TRUE(sent.ok->is_object()) << sent.ok->dump();
  EXPECT_TRUE((*sent.ok)["kopia_chyba"].get<std::string>().starts_with("Správa bola odoslaná, ale "))
      << sent.ok->dump();
  EXPECT_FALSE(sent.ok->contains("mozno_odoslana"));
  ASSERT_EQ(delivered().size(), 1u);
  const std::string id = message_id_of(delivered()[0]);
  EXPECT_EQ(sent_copies(id), 1);
  program.reset();
  ASSERT_TRUE(writer->exec_batch("DROP TRIGGER plny_u; DROP TRIGGER plny_d;"));
  EXPECT_EQ(outbox_text("status"), "odosiela sa");

  program = start();
  json::Value rows = outbox_when(*program, [](const json::Value& r) { return r.empty(); });
  EXPECT_EQ(rows, json::Value::array());
  EXPECT_EQ(delivered().size(), 1u);
  EXPECT_EQ(sent_copies(id), 1);
}

}  // namespace
}  // namespace tarvion::testing

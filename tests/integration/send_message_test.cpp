// Sending at once against the SMTP peer, with the account in a real store, its password
// in the in-memory vault and the IMAP side of the sent copy recorded.
#include "commands/send.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/peers.hpp"
#include "support/temp_dir.hpp"
#include "base/json_read.hpp"
#include "mail/outgoing_json.hpp"
#include "store/store_outbox.hpp"
#include "store/store_written_addresses.hpp"
#include "vault/vault.hpp"
#include "vault/vault_backend.hpp"

namespace tarvion {
namespace {

using testing::Peer;

// Drives send_message and its command wrapper against a running SMTP peer, while the IMAP side is
// replaced by callbacks that only record what they were asked to do. Each test inserts an account,
// sends, and then compares four traces: the file the peer stored, the copies handed to
// append_sent, the outbox rows and the remembered addresses. The fixture's counters show which
// callbacks ran, so a test can tell a skipped step from one that failed. Copy holds the folder and
// bytes of one append call.
struct Copy {
  std::string folder;
  std::string bytes;
};

class SendMessageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The backend is swapped before the first assertion, because TearDown runs even when SetUp
    // fails and puts back whatever old_ holds.
    old_ = vault_use_backend(std::make_shared<MemoryCredentials>());
    ASSERT_TRUE(peer_.ok());
    ::setenv("SSL_CERT_FILE", peer_.get("CA").c_str(), 1);
    auto s = open_store(dir_ / "tarvion.sqlite");
    ASSERT_TRUE(s) << core_error_display(s.error());
    store_ = *s;
    // The callback supplies only the token and counts its calls, which is how the Google test
    // shows where its secret came from.
    services_.secret = account_secret_source([this](const Account&) -> Result<std::string> {
      ++tokens_;
      return peer_.get("TOKEN");
    });
    // Counts lookups, so a test can tell a folder that was searched for from one the caller named.
    services_.sent.find_sent_folder = [this](const Account&) -> Result<std::string> {
      ++finds_;
      return std::string("Sent");
    };
    services_.sent.append_sent = [this](const Account&, std::string_view folder, std::string_view bytes) -> Status {
      // Recorded before the empty-name check, so a refused append still shows up in copies_.
      copies_.push_back({std::string(folder), std::string(bytes)});
      if (folder.empty()) return fail(imap_error("no such folder"));
      return {};
    };
  }
  void TearDown() override {
    vault_use_backend(old_);
    ::unsetenv("SSL_CERT_FILE");
  }

  // The IMAP host is just a name here: finding the folder and appending go through the recording
  // callbacks, so tests vary it freely to exercise the sent-copy rule. A failed insert is reported
  // and yields an empty id, since a fatal assertion cannot be used in a function that returns a
  // value.
  std::string add_account(const std::string& imap_host, const std::string& password, const std::string& auth = "heslo") {
    AccountInput in;
    in.auth = auth;
    in.name = "Peter Ďurčo";
    in.email = "peter@example.sk";
    in.imap_host = imap_host;
    in.imap_port = 993;
    in.smtp_host = "127.0.0.1";
    in.smtp_port = static_cast<uint16_t>(peer_.port("STARTTLS_PORT"));
    in.smtp_security = Security::Starttls;
    in.username = peer_.get("USER");
    in.password = password;
    auto a = account_insert(store_, in);
    EXPECT_TRUE(a) << core_error_display(a.error());
    return a ? a->id : "";
  }

  // The mixed-case To address lets tests check that remembered addresses match in lower case, and
  // the capitals in the Bcc make it easy to search for in the raw bytes.
  static Outgoing message() {
    Outgoing m;
    m.to = {"Ján Novák <Jan@Example.SK>"};
    m.bcc = {"SKRYTY@example.sk"};
    m.subject = "Skúška";
    m.html = "<p>Ahoj</p>";
    return m;
  }

  // Reads the n-th message the peer stored, counting from 1: received(1) opens 0001.eml. A file
  // that is not there gives an empty string, not an error.
  std::string received(int n) const {
    char name[16];
    std::snprintf(name, sizeof name, "%04d.eml", n);
    std::ifstream in(std::filesystem::path(peer_.get("MAIL_DIR")) / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  Peer peer_{"smtp"};
  // Declared before store_, so the store is destroyed first and the directory holding its database
  // afterwards.
  testing::TempDir dir_{"send"};
  Store store_;
  std::shared_ptr<CredentialBackend> old_;
  SendServices services_;
  int finds_ = 0;
  int tokens_ = 0;
  std::vector<Copy> copies_;
};

TEST_F(SendMessageTest, DeliversRemembersAndFilesTheSameBytes) {
  std::string id = add_account("imap.example.sk", peer_.get("PASSWORD"));
  // No folder is given, so the send has to ask find_sent_folder, which the count of one below
  // confirms.
  auto sent = send_message(store_, id, message(), std::nullopt, services_);
  ASSERT_TRUE(sent) << core_error_display(sent.error());
  EXPECT_TRUE(is_known_sender(store_, "jan@example.sk"));
  // Bcc recipients are remembered too, although the header must not reveal them.
  EXPECT_TRUE(is_known_sender(store_, "skryty@example.sk"));
  EXPECT_EQ(finds_, 1);
  ASSERT_EQ(copies_.size(), 1u);
  EXPECT_EQ(copies_[0].folder, "Sent");
  EXPECT_EQ(copies_[0].bytes, received(1));
  // The search is case-sensitive, so it looks for the spelling used in message(). As the copy
  // equals what the peer received, this covers the delivered message as well.
  EXPECT_EQ(copies_[0].bytes.find("SKRYTY"), std::string::npos);
  // Its record while it was on its way is gone with the copy stored.
  EXPECT_TRUE(outbox_rows(store_)->empty());
}

// The whole message went but its answer never came: not an error that invites sending it
// again from the composer, but a message kept whole in the outbox for the user to decide.
TEST_F(SendMessageTest, ALostAnswerKeepsTheMessageAsMaybeSent) {
  std::string id = add_account("imap.example.sk", peer_.get("PASSWORD"));
  Outgoing m = message();
  m.to = {"prerus@example.sk"};
  auto sent = send_message(store_, id, m, std::nullopt, services_);
  // An uncertain delivery counts as success with maybe_sent filled in; callers must check that
  // field before treating the message as sent.
  ASSERT_TRUE(sent) << core_error_display(sent.error());
  ASSERT_TRUE(sent->maybe_sent);
  EXPECT_TRUE(sent->maybe_sent->starts_with(
      "SMTP: odosielací server prevzal celú správu, ale nepotvrdil ju: správa možno odišla"))
      << *sent->maybe_sent;
  EXPECT_FALSE(sent->notice);
  EXPECT_TRUE(copies_.empty());
  // Addresses are remembered after a confirmed delivery, not after an uncertain one.
  EXPECT_FALSE(is_known_sender(store_, "prerus@example.sk"));
  auto rows = outbox_rows(store_);
  ASSERT_TRUE(rows && rows->size() == 1u);
  const OutboxItem& row = rows->front();
  EXPECT_EQ(row.status, "možno odoslaná");
  EXPECT_EQ(row.error, *sent->maybe_sent);
  // The row keeps both forms: the composer's input, and below it the exact bytes the server
  // received, under the same Message-Id.
  EXPECT_EQ(row.message, serialize_outgoing(m));
  EXPECT_EQ(*outbox_bytes(store_, row.id), received(1));
  EXPECT_NE(received(1).find("Message-Id: " + row.message_id + "\r\n"), std::string::npos);
  EXPECT_EQ(app::sent_answer(*sent).dump(), (json::Value{{"mozno_odoslana", *sent->maybe_sent}}.dump()));
}

TEST_F(SendMessageTest, GoogleAccountSendsWithItsToken) {
  // The empty password means that the token is the one usable secret for this login.
  std::string id = add_account("imap.example.sk", "", "google");
  auto sent = send_message(store_, id, message(), std::nullopt, services_);
  ASSERT_TRUE(sent) << core_error_display(sent.error());
  EXPECT_EQ(tokens_, 1);
}

TEST_F(SendMessageTest, SentCopyRule) {
  std::string gmail = add_account("imap.gmail.com", peer_.get("PASSWORD"));
  ASSERT_TRUE(send_message(store_, gmail, message(), std::nullopt, services_));
  // For Gmail's host the copy is skipped before any folder lookup, not merely dropped at the
  // append.
  EXPECT_EQ(finds_, 0);
  EXPECT_TRUE(copies_.empty());
  EXPECT_TRUE(is_known_sender(store_, "jan@example.sk"));

  // Google's host in any letter case is Google's; a firm's server named after it is not.
  std::string capital = add_account("imap.Gmail.com", peer_.get("PASSWORD"));
  ASSERT_TRUE(send_message(store_, capital, message(), std::nullopt, services_));
  EXPECT_TRUE(copies_.empty());
  std::string firm = add_account("gmail.firma.sk", peer_.get("PASSWORD"));
  ASSERT_TRUE(send_message(store_, firm, message(), std::nullopt, services_));
  EXPECT_EQ(copies_.size(), 1u);

  // An empty folder name is a name: the APPEND is tried, its failure dropped.
  ASSERT_TRUE(send_message(store_, firm, message(), std::string(), services_));
  ASSERT_EQ(copies_.size(), 2u);
  EXPECT_EQ(copies_[1].folder, "");
  // Still one, from the firm's first send: a folder given by the caller, even an empty one,
  // bypasses the lookup.
  EXPECT_EQ(finds_, 1);
}

TEST_F(SendMessageTest, CommandReadsItsArgumentsInOrder) {
  std::string id = add_account("imap.example.sk", peer_.get("PASSWORD"));
  auto run = [&](std::string_view args) {
    auto v = json::parse_value(args);
    EXPECT_TRUE(v);
    return app::send_message_command(store_, *v, services_);
  };
  // The composer's read-receipt reply: no attachments, no read_receipt, sentFolder null.
  auto ok = run(R"({"accountId":")" + id + R"(","message":{"to":["jan@example.sk"],"subject":"Prečítané",)"
                R"("html":"<p>x</p>","cc":[],"bcc":[],"text":"","in_reply_to":"<a@b>","inline_images":[]},)"
                R"("sentFolder":null})");
  ASSERT_TRUE(ok) << ok.error().text;
  // A plain success answers null; an object such as the one with mozno_odoslana appears when there
  // is something to tell the user.
  EXPECT_TRUE(ok->is_null());
  EXPECT_EQ(copies_.size(), 1u);

  // Two faults at once, a missing html and a numeric sentFolder: the error names html, so the
  // message is read before the folder.
  auto bad = run(R"({"accountId":")" + id + R"(","message":{"to":[],"subject":"s"},"sentFolder":7})");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().text,
            "okno poslalo príkaz s neplatnou hodnotou: chýba argument „message.html“ príkazu „send_message“ — obnov "
            "okno (F5); ak sa to opakuje, nahlás to aj s textom nižšie");
  // Here accountId and html are both missing, and accountId is reported first.
  auto none = run(R"({"message":{"to":[],"subject":"s"}})");
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().text,
            "okno poslalo príkaz s neplatnou hodnotou: chýba argument „accountId“ príkazu „send_message“ — obnov okno "
            "(F5); ak sa to opakuje, nahlás to aj s textom nižšie");
  // Account "x" does not exist, yet the complaint is about sentFolder: all arguments are read
  // before the account is looked up.
  auto folder = run(R"({"accountId":"x","message":{"to":[],"subject":"s","html":""},"sentFolder":7})");
  ASSERT_FALSE(folder);
  EXPECT_TRUE(folder.error().text.starts_with(
      "okno poslalo príkaz s neplatnou hodnotou: argument „sentFolder“ príkazu „send_message“ "))
      << folder.error().text;
}

TEST_F(SendMessageTest, FailuresLeaveNoTrace) {
  std::string id = add_account("imap.example.sk", peer_.get("PASSWORD"));
  Outgoing bad = message();
  bad.to = {"jan"};
  auto refused = send_message(store_, id, bad, std::nullopt, services_);
  ASSERT_FALSE(refused);
  EXPECT_EQ(core_error_display(refused.error()),
            "SMTP: e-mailová adresa „jan“ nie je platná — zapíš ju v tvare meno@domena.sk („Missing domain or user“)");
  // The Bcc address was valid, but one bad recipient stops the whole send, so none is remembered.
  EXPECT_FALSE(is_known_sender(store_, "skryty@example.sk"));
  EXPECT_TRUE(copies_.empty());

  auto missing = send_message(store_, "niet", message(), std::nullopt, services_);
  ASSERT_FALSE(missing);
  EXPECT_EQ(core_error_display(missing.error()), error_kind_text(ErrorId::AccountMissing));

  // The account row stays and only its password goes, so this send gets past the account lookup
  // and fails at the vault.
  ASSERT_TRUE(vault_remove(id));
  auto no_password = send_message(store_, id, message(), std::nullopt, services_);
  ASSERT_FALSE(no_password);
  EXPECT_TRUE(core_error_display(no_password.error()).starts_with("trezor hesiel: ")) << core_error_display(no_password.error());
  // Checked after all three attempts, so it covers the bad address, the unknown account and the
  // missing password together.
  EXPECT_FALSE(std::filesystem::exists(peer_.get("EVENTS")));
  EXPECT_TRUE(outbox_rows(store_)->empty());
}

// One refused recipient: no DATA, so nobody got it, and the answer says so; the composer
// keeps the message, the outbox keeps nothing.
TEST_F(SendMessageTest, ARefusedRecipientSaysNobodyGotIt) {
  std::string id = add_account("imap.example.sk", peer_.get("PASSWORD"));
  Outgoing m = message();
  // The To and Bcc addresses stay acceptable, so the refusal of this one alone decides the outcome
  // for everybody.
  m.cc = {"nikto@example.sk"};
  auto refused = send_message(store_, id, m, std::nullopt, services_);
  ASSERT_FALSE(refused);
  EXPECT_EQ(
      core_error_display(refused.error()),
      "SMTP: správu nedostal nikto: odosielací server odmietol adresáta „nikto@example.sk“ — oprav alebo vynechaj "
      "odmietnuté adresy a pošli správu znova („550 5.1.1 No such user“)");
  EXPECT_TRUE(copies_.empty());
  EXPECT_TRUE(outbox_rows(store_)->empty());
  // The first stored message would carry this name, the same one received(1) reads.
  EXPECT_FALSE(std::filesystem::exists(peer_.get("MAIL_DIR") + "/0001.eml"));
}

}  // namespace
}  // namespace tarvion

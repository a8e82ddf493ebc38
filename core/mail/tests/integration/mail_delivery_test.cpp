// The whole path of a sent message with real servers: our SMTP client submits to aiosmtpd,
// which hands the message on over LMTP to Dovecot, where the header sync finds it in the
// INBOX; send_message files its copy in Dovecot's Sent folder. One account, one password
// in the vault, as a user has it for both servers.
#include <fstream>

#include "mail/tests/imap_fixture.hpp"
#include "mail/imap_client_append.hpp"
#include "mail/imap_client_sync.hpp"
#include "mail/imap_mail_server.hpp"
#include "mail/send_message.hpp"
#include "store/store.hpp"

namespace tarvion {
namespace {

using testing::DovecotFixture;
using testing::Peer;

class MailDelivery : public DovecotFixture {
 protected:
  void SetUp() override {
    DovecotFixture::SetUp();
    start("--lmtp");
    smtp_ = std::make_unique<Peer>("smtp", "--lmtp=" + peer().get("LMTP_PORT") + " --user=" + peer().get("USER") +
                                               " --password=" + peer().get("PASSWORD"));
    ASSERT_TRUE(smtp_->ok());
    // Each peer made its own test CA; trust both.
    auto bundle = dir_.path() / "ca.pem";
    {
      std::ofstream out(bundle, std::ios::binary);
      for (const auto& ca : {peer().get("CA_FILE"), smtp_->get("CA")}) out << std::ifstream(ca, std::ios::binary).rdbuf();
    }
    ::setenv("SSL_CERT_FILE", bundle.c_str(), 1);
    auto s = open_store(dir_.path() / "tarvion.sqlite");
    ASSERT_TRUE(s) << core_error_display(s.error());
    store_ = *s;

    AccountInput in;
    in.name = "Tarvion Skúška";
    in.email = peer().get("ADDRESS");
    in.imap_host = "127.0.0.1";
    in.imap_port = static_cast<uint16_t>(peer().port("IMAPS_PORT"));
    in.imap_security = Security::ImplicitTls;
    in.smtp_host = "127.0.0.1";
    in.smtp_port = static_cast<uint16_t>(smtp_->port("STARTTLS_PORT"));
    in.smtp_security = Security::Starttls;
    in.username = peer().get("USER");
    in.password = peer().get("PASSWORD");
    auto a = account_insert(store_, in);
    ASSERT_TRUE(a) << core_error_display(a.error());
    account_ = *a;
  }
  void TearDown() override {
    smtp_.reset();
    DovecotFixture::TearDown();
  }

  // The synced headers of `folder` whose Message-ID is `id`.
  std::vector<MessageSummary> with_id(std::string_view folder, const std::string& id) const {
    auto headers = ImapMailServer().sync_headers(account_, folder, 50, 0);
    EXPECT_TRUE(headers) << core_error_display(headers.error());
    std::vector<MessageSummary> out;
    if (headers) {
      for (auto& h : *headers)
        if (h.message_id == id) out.push_back(std::move(h));
    }
    return out;
  }

  testing::TempDir dir_{"delivery"};
  std::unique_ptr<Peer> smtp_;
  Store store_;
  Account account_;
};

// The Message-ID header of a message's bytes, without its angle brackets.
std::string message_id_of(std::string_view bytes) {
  auto at = bytes.find("\r\nMessage-ID: ");
  if (at == std::string_view::npos) at = bytes.find("\r\nMessage-Id: ");
  if (at == std::string_view::npos) return "";
  auto start = at + 14;
  return bare_message_id(bytes.substr(start, bytes.find("\r\n", start) - start));
}

TEST_F(MailDelivery, SubmittedMailReachesTheInbox) {
  Outgoing m;
  m.to = {"Tarvion <" + peer().get("ADDRESS") + ">"};
  m.subject = "Doručenie cez LMTP";
  m.html = "<p>Ahoj, toto je skúška.</p>";
  auto sent = smtp_send_message(account_, m, account_secret);
  ASSERT_TRUE(sent) << core_error_display(sent.error());
  std::string id = message_id_of(*sent);
  ASSERT_FALSE(id.empty()) << *sent;

  auto found = with_id("INBOX", id);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].subject, "Doručenie cez LMTP");
  EXPECT_EQ(found[0].from_email, peer().get("ADDRESS"));
  EXPECT_FALSE(found[0].seen);
}

TEST_F(MailDelivery, SendMessageDeliversAndFilesTheCopyInSent) {
  Outgoing m;
  m.to = {peer().get("ADDRESS")};
  m.subject = "Kópia v Odoslaných";
  m.html = "<p>Ahoj</p>";
  SendServices services{account_secret, {find_sent_folder, imap_append_sent}};
  auto done = send_message(store_, account_.id, m, std::nullopt, services);
  ASSERT_TRUE(done) << core_error_display(done.error());

  auto inbox = ImapMailServer().sync_headers(account_, "INBOX", 50, 0);
  ASSERT_TRUE(inbox) << core_error_display(inbox.error());
  ASSERT_EQ(inbox->size(), 1u);
  EXPECT_EQ((*inbox)[0].subject, "Kópia v Odoslaných");
  auto copy = with_id("Sent", (*inbox)[0].message_id);
  ASSERT_EQ(copy.size(), 1u);
  EXPECT_TRUE(copy[0].seen);
  EXPECT_EQ(copy[0].subject, "Kópia v Odoslaných");
}

}  // namespace
}  // namespace tarvion

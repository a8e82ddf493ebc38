// A real Dovecot for the IMAP client tests: an account pointing at it, its password in an
// in-memory vault, its test CA trusted through SSL_CERT_FILE (each test runs in its own
// process under ctest), and a plain second client for looking at the server's state.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "support/peers.hpp"
#include "support/temp_dir.hpp"
#include "store/accounts.hpp"
#include "tarvion/imap/client.hpp"
#include "mail/imap_client.hpp"
#include "vault/vault.hpp"
#include "vault/vault_backend.hpp"

namespace tarvion::testing {

// Writes one seed file (CRLF is made by the peer script) below `root`.
inline void write_seed(const std::filesystem::path& root, const std::string& rel, const std::string& text) {
  auto path = root / rel;
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

inline std::string seed_message(const std::string& subject, const std::string& extra_headers = "",
                                const std::string& body = "Ahoj.\n") {
  return "From: Jana Vzorova <jana@example.test>\nTo: tarvion@example.test\nSubject: " + subject + "\n" +
         extra_headers + "\n" + body;
}

// A client of the Dovecot peer's USER over its plain port, outside the code under test.
inline imap::ImapSession plain_session(const Peer& dovecot) {
  auto tcp = imap::TcpStream::connect("127.0.0.1", static_cast<uint16_t>(dovecot.port("IMAP_PORT")));
  EXPECT_TRUE(tcp);
  imap::ImapConnection c(std::move(*tcp));
  std::string greeting;
  EXPECT_TRUE(imap::imap_read_line(c, greeting));
  auto s = imap::session_login(std::move(c), dovecot.get("USER"), dovecot.get("PASSWORD"));
  EXPECT_TRUE(s);
  return std::move(*s);
}

class DovecotFixture : public ::testing::Test {
 protected:
  void SetUp() override { vault_use_backend(std::make_shared<MemoryCredentials>()); }
  void TearDown() override {
    peer_.reset();
    ::unsetenv("SSL_CERT_FILE");
  }

  // Starts Dovecot with what write_seed put into seed_dir() (empty: nothing seeded) and the
  // peer's options (--oauth2=URL, --lmtp).
  void start(const std::string& options = "") {
    bool seeded = std::filesystem::exists(seed_.path()) && !std::filesystem::is_empty(seed_.path());
    peer_ = std::make_unique<Peer>("dovecot", (seeded ? "'" + seed_.path().string() + "' " : "") + options);
    ASSERT_TRUE(peer_->ok());
    ::setenv("SSL_CERT_FILE", peer_->get("CA_FILE").c_str(), 1);
    ASSERT_TRUE(vault_set(kAccountId, peer_->get("PASSWORD")));
  }
  const std::filesystem::path& seed_dir() const { return seed_.path(); }
  const Peer& peer() const { return *peer_; }

  Account account(Security security = Security::ImplicitTls) const {
    Account a;
    a.id = kAccountId;
    a.name = "Tarvion";
    a.email = "tarvion@example.test";
    a.imap_host = "127.0.0.1";
    a.imap_security = security;
    a.imap_port = static_cast<uint16_t>(peer_->port(security == Security::ImplicitTls ? "IMAPS_PORT" : "IMAP_PORT"));
    a.username = peer_->get("USER");
    a.auth = "heslo";
    return a;
  }

  // A second client over the plain port, outside the code under test.
  imap::ImapSession observer() const { return plain_session(*peer_); }

  static constexpr const char* kAccountId = "6f1c2a7e-1b2c-4d3e-8f90-0a1b2c3d4e5f";

 private:
  TempDir seed_{"seed"};
  std::unique_ptr<Peer> peer_;
};

}  // namespace tarvion::testing

/*
 * Checks the mail server settings guessed from an address, comparing them as JSON text, so the
 * names and order of the fields are held as well. The first test goes through domains from the
 * preset table and the fallback for the others; the second walks the table itself and asks for
 * each preset by its domain.
 */
#include <gtest/gtest.h>

#include <set>

#include "base/json_write.hpp"
#include "mail/server_guess.hpp"

namespace tarvion {
namespace {

TEST(ServerGuess, KnownAndFallbackDomains) {
  struct Row {
    const char* email;
    const char* json;
  };
  const Row rows[] = {
      {"Jana@GMAIL.COM",
       R"({"imap_host":"imap.gmail.com","imap_port":993,"imap_security":"tls","smtp_host":"smtp.gmail.com","smtp_port":465,"smtp_security":"tls"})"},
      {"a@me.com",
       R"({"imap_host":"imap.mail.me.com","imap_port":993,"imap_security":"tls","smtp_host":"smtp.mail.me.com","smtp_port":587,"smtp_security":"starttls"})"},
      {"a@proton.me",
       R"({"imap_host":"127.0.0.1","imap_port":1143,"imap_security":"starttls","smtp_host":"127.0.0.1","smtp_port":1025,"smtp_security":"starttls"})"},
      // A subdomain of a known domain is a domain of its own.
      {"x@firma.zoho.com",
       R"({"imap_host":"imap.firma.zoho.com","imap_port":993,"imap_security":"tls","smtp_host":"smtp.firma.zoho.com","smtp_port":465,"smtp_security":"tls"})"},
      {"a@b@Príklad.SK",
       R"({"imap_host":"imap.príklad.sk","imap_port":993,"imap_security":"tls","smtp_host":"smtp.príklad.sk","smtp_port":465,"smtp_security":"tls"})"},
      {"a@gmail.com ",
       R"({"imap_host":"imap.gmail.com ","imap_port":993,"imap_security":"tls","smtp_host":"smtp.gmail.com ","smtp_port":465,"smtp_security":"tls"})"},
      {"", R"({"imap_host":"imap.","imap_port":993,"imap_security":"tls","smtp_host":"smtp.","smtp_port":465,"smtp_security":"tls"})"},
  };
  for (const auto& r : rows) EXPECT_EQ(json::to_text(guess_servers(r.email)), r.json) << r.email;
}

TEST(ServerGuess, TableHasEightDistinctLowerCaseDomains) {
  std::set<std::string_view> seen;
  for (const auto& p : provider_presets()) {
    // insert() gives false in second for a domain already seen, so a duplicate row fails here by
    // name.
    EXPECT_TRUE(seen.insert(p.domain).second) << p.domain;
    EXPECT_EQ(guess_servers(std::string("x@") + std::string(p.domain)).imap_host, p.imap_host);
  }
  // The size of the table is fixed here, so adding or removing a preset means changing this
  // number.
  EXPECT_EQ(seen.size(), 8u);
}

}  // namespace
}  // namespace tarvion

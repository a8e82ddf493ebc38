/*
 * Pins the exact JSON text that account_to_json gives for one filled account, key order included.
 */
#include "tarvion/accounts_json.hpp"

#include <gtest/gtest.h>

namespace tarvion {
namespace {

Account sample() {
  Account a;
  a.id = "5f0c3c2e-1a2b-4c3d-8e4f-0123456789ab";
  a.name = "Jana \"J\" Nová";
  a.email = "jana@firma.sk";
  a.imap_host = "imap.firma.sk";
  a.imap_port = 993;
  a.imap_security = Security::ImplicitTls;
  a.smtp_host = "smtp.firma.sk";
  a.smtp_port = 587;
  a.smtp_security = Security::Starttls;
  a.username = "jana";
  a.color = "#C4362C";
  a.created_at = "2024-03-01 08:00:00";
  a.auth = "heslo";
  return a;
}

TEST(AccountJson, WritesTheThirteenKeysInFieldOrder) {
  EXPECT_EQ(account_to_json(sample()).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace),
            R"({"id":"5f0c3c2e-1a2b-4c3d-8e4f-0123456789ab","name":"Jana \"J\" Nová","email":"jana@firma.sk",)"
            R"("imap_host":"imap.firma.sk","imap_port":993,"imap_security":"tls","smtp_host":"smtp.firma.sk",)"
            R"("smtp_port":587,"smtp_security":"starttls","username":"jana","color":"#C4362C",)"
            R"("created_at":"2024-03-01 08:00:00","auth":"heslo"})");
}

}  // namespace
}  // namespace tarvion

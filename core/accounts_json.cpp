/*
 * Turns an account into a JSON object whose keys match the database column names, with both
 * security modes as the text the database stores.
 */
#include "tarvion/accounts_json.hpp"

namespace tarvion {

nlohmann::ordered_json security_to_json(Security s) { return std::string(security_text(s)); }

nlohmann::ordered_json account_to_json(const Account& a) {
  // ordered_json keeps insertion order, so the assignments below fix the key order.
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["id"] = a.id;
  j["name"] = a.name;
  j["email"] = a.email;
  j["imap_host"] = a.imap_host;
  j["imap_port"] = a.imap_port;
  j["imap_security"] = security_to_json(a.imap_security);
  j["smtp_host"] = a.smtp_host;
  j["smtp_port"] = a.smtp_port;
  j["smtp_security"] = security_to_json(a.smtp_security);
  j["username"] = a.username;
  j["color"] = a.color;
  j["created_at"] = a.created_at;
  j["auth"] = a.auth;
  return j;
}

}  // namespace tarvion

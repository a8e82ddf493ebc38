#include "support/kabrix_stub.hpp"

namespace tarvion::testing {

void KabrixStub::set_token(const std::string& token) { control("POST", "token", nlohmann::json{{"token", token}}.dump()); }

void KabrixStub::revoke(const std::string& google_token) {
  control("POST", "revoke", google_token.empty() ? "{}" : nlohmann::json{{"token", google_token}}.dump());
}

}  // namespace tarvion::testing

/*
 * Reads, plants and delays the sync stub's records by wrapping them in JSON for the control call
 * inherited from StubPeer.
 */
#include "support/sync_stub.hpp"

#include <nlohmann/json.hpp>

namespace tarvion::testing {

std::map<std::string, SyncRecord> SyncStub::records() {
  std::map<std::string, SyncRecord> out;
  // An unparsable answer becomes a discarded value instead of an exception, and so an empty map.
  auto all = nlohmann::json::parse(control("GET", "records", ""), nullptr, false);
  if (!all.is_object()) return out;
  for (const auto& [email, r] : all.items())
    out[email] = {r.value("token", ""), r.value("updated_at", ""), r.value("blob", ""), r.value("device", "")};
  return out;
}

void SyncStub::plant(const std::string& email, const SyncRecord& r) {
  nlohmann::json spec = {{"email", email},       {"token", r.token},   {"updated_at", r.updated_at},
                         {"blob", r.blob},       {"device", r.device}};
  control("POST", "record", spec.dump());
}

void SyncStub::slow(const std::string& method, double seconds, int times) {
  // Built by hand because stub_reply_spec has no "pass" key.
  nlohmann::json spec = {{"method", method}, {"path", "/v1/profile"}, {"delay", seconds}, {"times", times}, {"pass", true}};
  control("POST", "reply", spec.dump());
}

}  // namespace tarvion::testing

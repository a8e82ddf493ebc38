/*
 * Joins a profile and accounts into one JSON text and parses such text back.
 */
#include "sync/sync_blob.hpp"

#include "base/json_write.hpp"

namespace tarvion {

std::string build_sync_blob(const Profile& profile, const std::vector<Account>& accounts) {
  // Both keys written here must match the required members of Blob's Record, or reading fails.
  std::string out = "{\"profile\":";
  serialize_profile(profile, out);
  out += ",\"accounts\":";
  json::write(out, accounts);
  out += '}';
  return out;
}

json::Read<Blob> read_sync_blob(std::string_view plaintext) { return json::from_text<Blob>(plaintext); }

}  // namespace tarvion

// The plaintext of the sealed settings copy: one compact JSON object
//
//   {"profile":<the document as stored locally>,"accounts":[<Account>, …]}
//
// with every account's 13 members in field order (ports as numbers, securities as "tls" or
// "starttls") and no password: account passwords stay in each device's vault. Read back
// strictly: both members required, a repeated member refused, other members skipped, the
// two-element array form accepted, only white space after the value.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/json_read.hpp"
#include "profile/profile.hpp"
#include "store/accounts.hpp"
#include "store/accounts_json.hpp"

namespace tarvion {

struct Blob {
  Profile profile;
  std::vector<Account> accounts;
};

std::string build_sync_blob(const Profile& profile, const std::vector<Account>& accounts);
json::Read<Blob> read_sync_blob(std::string_view plaintext);

}  // namespace tarvion

template <>
struct tarvion::json::Record<tarvion::Blob> {
  using B = tarvion::Blob;
  static constexpr std::string_view name = "Blob";
  static constexpr auto members = std::tuple{req("profile", &B::profile), req("accounts", &B::accounts)};
};

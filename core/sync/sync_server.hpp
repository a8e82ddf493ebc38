// The sync server's HTTP interface: one record under "{base}/v1/profile", read with GET,
// stored with PUT and removed with DELETE. Every request carries
//
//   Authorization: Bearer <token of SyncKeys>     (never the password or the key)
//   X-Tarvion-Email: <email of SyncConfig, as stored>
//   User-Agent: Tarvion/0.2
//
// on a fresh connection (30 s to connect, 20 s for the whole exchange, at most five
// redirects, no proxy, TLS 1.3 with X25519MLKEM768 only). The base is trimmed of white
// space and of every trailing "/", and must be https, or plain http to loopback, so the
// token and the sealed copy never travel in clear; every redirect target is held to the
// same rule and loses the Authorization header when it leaves the origin.
//
//   answer                                   text (CoreError Other)
//   base not https nor loopback http         "adresa sync servera musí začínať https://"
//   no answer (DNS, connect, TLS, time-out)  "sync server nedostupný: " + the client's description
//   GET or DELETE 401                        "server odmietol hlavné heslo"
//   PUT 409                                  "na serveri je novší profil"
//   any other status of 400 or more          "sync " + status + ": " + first 160 characters of the body
//   GET reply not a Remote                   json::reply_read_error (the reader's what and where)
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/core_error.hpp"
#include "base/json_read.hpp"
#include "profile/profile_sync.hpp"

namespace tarvion {

// The server's record, from the body of a successful GET.
struct Remote {
  std::string updated_at;  // the stamp the uploading device reported
  std::string blob;        // the sealed copy
  std::string device;      // the uploading device's name; unused
};

// "{base}/v1/profile", or the error of ErrorId::SyncBadUrl.
Result<std::string> sync_profile_url(std::string_view base);

// GET: the record, or none when the server holds no copy (404).
Result<std::optional<Remote>> profile_fetch(const SyncConfig& config, std::string_view token);
// PUT of {"blob","device","updated_at"}.
Status profile_push(const SyncConfig& config, std::string_view token, std::string_view updated_at,
                    std::string_view blob);
// DELETE; a server without a copy (404) counts as done.
Status profile_remove(const SyncConfig& config, std::string_view token);

}  // namespace tarvion

template <>
struct tarvion::json::Record<tarvion::Remote> {
  using R = tarvion::Remote;
  static constexpr std::string_view name = "Remote";
  static constexpr auto members = std::tuple{req("updated_at", &R::updated_at), req("blob", &R::blob),
                                             opt("device", &R::device)};
};

/*
 * Compares a typed address with the one a pairing reply names, and clears what a pairing leaves
 * behind. Both addresses pass through the same parsing and host conversion before their parts are
 * compared, so spelling differences such as letter case or a path do not count. Dropping
 * signatures and resetting the section change only the Profile handed in, which the caller has to
 * save, while forgetting tokens acts on the stored state at once.
 */
#include "companion/pairing_local.hpp"

#include <unicode/uidna.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kabrix/kabrix.hpp"
#include "profile/profile_store.hpp"
#include "store/device_settings.hpp"
#include "tls/curl_url.hpp"

namespace tarvion {

namespace {

struct IdnaCloser {
  void operator()(UIDNA* idna) const { uidna_close(idna); }
};

// The host as IDNA writes it (UTS #46, non-transitional, lower case); nothing when it is no
// valid name.
std::optional<std::string> ascii_host(std::string_view host) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UIDNA, IdnaCloser> idna(uidna_openUTS46(UIDNA_NONTRANSITIONAL_TO_ASCII, &status));
  if (U_FAILURE(status)) return std::nullopt;
  // A name that does not fit even here makes ICU set a failing status, so it is refused below, not
  // cut short.
  std::vector<char> out(host.size() * 4 + 64);
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  int32_t n = uidna_nameToASCII_UTF8(idna.get(), host.data(), static_cast<int32_t>(host.size()), out.data(),
                                     static_cast<int32_t>(out.size()), &info, &status);
  // ICU reports an invalid name in `info.errors` while `status` still reads as success, so both
  // have to be checked.
  if (U_FAILURE(status) || n <= 0 || info.errors != 0) return std::nullopt;
  return std::string(out.data(), static_cast<size_t>(n));
}

std::optional<CurlUrlOrigin> instance_origin(std::string_view url) {
  auto o = curl_url_origin(url);
  if (!o || o->userinfo || o->host.empty()) return std::nullopt;
  // An IPv6 literal is not a domain name and its colons would fail the IDNA conversion.
  if (!o->ipv6) {
    auto host = ascii_host(o->host);
    if (!host) return std::nullopt;
    o->host = std::move(*host);
  }
  return o;
}

}  // namespace

bool names_the_typed_instance(std::string_view typed, std::string_view instance) {
  auto a = instance_origin(typed), b = instance_origin(instance);
  // Two addresses that both fail to parse do not match: each side must have an origin first.
  return a && b && a->scheme == b->scheme && a->host == b->host && a->ipv6 == b->ipv6 && a->port == b->port;
}

std::string without_trailing_slashes(std::string s) {
  while (!s.empty() && s.back() == '/') s.pop_back();
  return s;
}

void drop_kabrix_signatures(Profile& p) {
  std::erase_if(p.signatures, [](const Signature& s) { return s.source.starts_with("kabrix:"); });
}

void reset_kabrix_settings(Profile& p) { p.kabrix = KabrixNastavenie{}; }

void forget_pairing_tokens(const Store& store, std::string_view profile_url) {
  if (!profile_url.empty()) (void)forget_kabrix_token(profile_url);
  auto filed = device_setting_get(store, kKabrixTokenUrlSetting);
  // Three cases end here without work: the setting could not be read, was never written, or was
  // emptied by an earlier call.
  if (filed && *filed && !(*filed)->empty()) {
    (void)forget_kabrix_token(**filed);
    (void)device_setting_set(store, kKabrixTokenUrlSetting, "");
  }
}

}  // namespace tarvion

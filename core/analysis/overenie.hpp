// The verification of a message's sender from what the receiving server recorded (SPF,
// DKIM and DMARC results) plus two checks of our own: a Reply-To into another
// organisation and an address written into the display name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "analysis/authserv.hpp"

typedef struct _GMimeHeaderList GMimeHeaderList;

namespace tarvion {

struct SenderVerification {
  std::string spf;
  std::string dkim;
  std::string dmarc;
  std::string zdroj;
  std::string reply_to;
  bool nezhoda_reply_to = false;
  std::string meno_ina_adresa;
  std::vector<std::string> varovania;
  // The From domain vouched for this message: every trust the program gives a sender (its
  // images, a remembered reply choice, a known sender's credit) needs it.
  bool overena_domena = false;
  // Why it was not, for the reader; empty when it was.
  std::string dovod_neoverenia;
  // The authserv-ids of the results headers another server (or the sender) wrote: never
  // read for trust, only named in the reader's details. Empty text for a header naming none.
  std::vector<std::string> cudzie_servery;
};

void to_json(nlohmann::ordered_json& j, const SenderVerification& v);

struct FromAddress {
  std::string name;
  std::string address;
  bool operator==(const FromAddress&) const = default;
};

// The domain of "a@b.sk" or "Name <a@b.sk>", lower case; empty without "@".
std::string address_domain(std::string_view address);

// One mechanism's result word ("pass", "fail", ...) from an authentication-results
// text; empty when the text names no valid result for it.
std::string auth_mechanism_result(std::string_view results, std::string_view mechanism);

// A header kept for the verification: lower-case name, decoded value (cut).
struct VerificationHeader {
  std::string name;
  std::string value;
};
std::vector<VerificationHeader> collect_verification_headers(GMimeHeaderList* headers);
// Reads only the results headers `trusted` names (authserv.hpp).
SenderVerification verify_sender(const std::vector<VerificationHeader>& headers, const FromAddress& from,
                                 const TrustedServers& trusted);

}  // namespace tarvion

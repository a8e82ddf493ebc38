// Sender verification. The receiving server's results header is trusted as the first
// authentication-results (or ARC results) header of the message, since a receiving
// server prepends its own: its authserv-id is the one trusted, and no other results
// header is read. The header is read by its grammar (auth_results.hpp); only the eight
// result words of the standard are ever stored.
#include <gmime/gmime.h>
#include <re2/re2.h>

#include <algorithm>
#include <array>
#include <string>

#include "base/ascii.hpp"
#include "analysis/auth_results.hpp"
#include "analysis/overenie.hpp"
#include "analysis/registrable_domain.hpp"
#include "base/unicode_text.hpp"
#include "base/utf8.hpp"

namespace tarvion {

namespace {

constexpr size_t kMaxVerificationHeaders = 30;
constexpr size_t kMaxHeaderChars = 2000;
constexpr size_t kMaxReplyToChars = 200;

bool is_result_word(std::string_view w) {
  static constexpr std::array<std::string_view, 8> words = {
      "pass", "fail", "none", "neutral", "policy", "softfail", "temperror", "permerror"};
  for (auto x : words)
    if (x == w) return true;
  return false;
}

bool is_results_header(const std::string& name) {
  return name == "authentication-results" || name == "arc-authentication-results";
}

const VerificationHeader* first_named(const std::vector<VerificationHeader>& hs,
                                      std::string_view name) {
  for (const auto& h : hs)
    if (h.name == name) return &h;
  return nullptr;
}

std::string received_spf_word(std::string_view value) {
  value = trim_ascii(value);
  size_t end = 0;
  while (end < value.size() && !is_ascii_space(value[end]) && value[end] != '(' &&
         value[end] != ';')
    ++end;
  std::string word = ascii_lower(value.substr(0, end));
  return is_result_word(word) ? word : std::string();
}

// The result word of one method: for DKIM a pass of any signature, else the first valid word.
std::string mechanism_result(const AuthResults& read, std::string_view mechanism) {
  std::string first;
  for (const auto& r : read.results) {
    if (r.method != mechanism || !is_result_word(r.result)) continue;
    if (mechanism == "dkim" && r.result == "pass") return r.result;
    if (first.empty()) first = r.result;
  }
  return first;
}

std::string reply_to_address(std::string_view value) {
  static const RE2 bracketed("<([^>]+)>");
  std::string inner;
  std::string_view picked = value;
  if (RE2::PartialMatch(value, bracketed, &inner)) picked = inner;
  std::string lowered = lower_full(trim_ascii(picked));
  return std::string(utf8_prefix(lowered, kMaxReplyToChars));
}

// The name is read as it shows: a fullwidth "＠" or "ｂ" is the address it looks like.
std::string display_name_address(std::string_view name, std::string_view from_domain) {
  static const RE2 address(R"(([a-z0-9._%+-]+@([a-z0-9-]+(?:\.[a-z0-9-]+)+)))");
  std::string whole, domain;
  if (!RE2::PartialMatch(lower_full(fold_compatibility(name)), address, &whole, &domain)) return {};
  if (from_domain.empty()) return {};
  if (same_organisation(domain, from_domain)) return {};
  return whole;
}

}  // namespace

std::string auth_mechanism_result(std::string_view results, std::string_view mechanism) {
  return mechanism_result(read_auth_results(results), ascii_lower(mechanism));
}

std::string address_domain(std::string_view address) {
  std::string s = ascii_lower(trim_ascii(address));
  std::string_view v = s;
  if (size_t lt = v.rfind('<'); lt != std::string_view::npos) v.remove_prefix(lt + 1);
  while (!v.empty() && v.back() == '>') v.remove_suffix(1);
  v = trim_ascii(v);
  size_t at = v.rfind('@');
  if (at == std::string_view::npos) return {};
  std::string out;
  for (char c : v.substr(at + 1))
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '.')
      out += c;
  return out;
}

std::vector<VerificationHeader> collect_verification_headers(GMimeHeaderList* headers) {
  std::vector<VerificationHeader> out;
  if (!headers) return out;
  int count = g_mime_header_list_get_count(headers);
  for (int i = 0; i < count && out.size() < kMaxVerificationHeaders; ++i) {
    GMimeHeader* h = g_mime_header_list_get_header_at(headers, i);
    std::string name = ascii_lower(g_mime_header_get_name(h));
    if (name != "reply-to" && name != "received-spf" && !is_results_header(name)) continue;
    const char* value = g_mime_header_get_value(h);
    std::string text = utf8_lossy(value ? value : "");
    out.push_back({std::move(name), std::string(utf8_prefix(text, kMaxHeaderChars))});
  }
  return out;
}

SenderVerification verify_sender(const std::vector<VerificationHeader>& headers,
                                 const FromAddress& from) {
  SenderVerification v;
  const VerificationHeader* results = nullptr;
  for (const auto& h : headers)
    if (is_results_header(h.name)) {
      results = &h;
      break;
    }
  if (results) {
    const AuthResults read = read_auth_results(results->value);
    v.spf = mechanism_result(read, "spf");
    v.dkim = mechanism_result(read, "dkim");
    v.dmarc = mechanism_result(read, "dmarc");
    v.zdroj = read.authserv_id;
  }
  if (v.spf.empty())
    if (const auto* r = first_named(headers, "received-spf")) v.spf = received_spf_word(r->value);

  if (const auto* r = first_named(headers, "reply-to")) v.reply_to = reply_to_address(r->value);

  std::string from_domain = address_domain(from.address);
  if (!v.reply_to.empty()) {
    std::string reply_domain = address_domain(v.reply_to);
    v.nezhoda_reply_to = !from_domain.empty() && !reply_domain.empty() &&
                         !same_organisation(from_domain, reply_domain);
  }
  v.meno_ina_adresa = display_name_address(from.name, from_domain);

  if (v.dmarc == "fail")
    v.varovania.push_back("Doména odosielateľa túto správu neoverila (DMARC).");
  else if (v.spf == "fail")
    v.varovania.push_back("Správu poslal server, ktorý doména odosielateľa nepovoľuje (SPF).");
  if (v.dkim == "fail" && v.dmarc != "pass")
    v.varovania.push_back("Podpis správy nesedí — mohla byť cestou zmenená (DKIM).");
  if (v.nezhoda_reply_to && !v.reply_to.empty())
    v.varovania.push_back("Odpoveď by odišla na inú adresu: " + v.reply_to);
  if (!v.meno_ina_adresa.empty())
    v.varovania.push_back("Meno odosielateľa ukazuje adresu " + v.meno_ina_adresa +
                          ", ale správa prišla z inej domény.");
  return v;
}

void to_json(nlohmann::ordered_json& j, const SenderVerification& v) {
  j = nlohmann::ordered_json{{"spf", v.spf},
                             {"dkim", v.dkim},
                             {"dmarc", v.dmarc},
                             {"zdroj", v.zdroj},
                             {"reply_to", v.reply_to},
                             {"nezhoda_reply_to", v.nezhoda_reply_to},
                             {"meno_ina_adresa", v.meno_ina_adresa},
                             {"varovania", v.varovania}};
}

}  // namespace tarvion

// Sender verification. Only a results header (or ARC results) whose authserv-id is the
// account's own receiving server's is read, the topmost of them, since that server prepends
// its own: a sender can write a header naming any server, and one naming another is never
// believed, only listed for the reader. The header is read by its grammar (auth_results.hpp);
// only the eight result words of the standard are ever stored.
#include <gmime/gmime.h>
#include <re2/re2.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "base/ascii.hpp"
#include "analysis/auth_results.hpp"
#include "analysis/authserv.hpp"
#include "analysis/lookalike.hpp"
#include "analysis/overenie.hpp"
#include "analysis/registrable_domain.hpp"
#include "base/unicode_text.hpp"
#include "base/utf8.hpp"
#include "base/web_url.hpp"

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

// The server that wrote a Received-SPF field, lower case: the host its comment opens with
// ("pass (mx.posta.sk: domain of ...)", as RFC 7208 writes it), else its receiver= key; empty
// when it names none. The field carries no authserv-id, so this is all that says whose it is.
std::string received_spf_receiver(std::string_view value) {
  static const RE2 in_comment(R"(^\s*[A-Za-z]+\s*\(\s*([A-Za-z0-9.-]+)\s*:)");
  static const RE2 as_key(R"((?:^|[;\s])receiver\s*=\s*([A-Za-z0-9.-]+))");
  std::string host;
  if (!RE2::PartialMatch(value, in_comment, &host)) RE2::PartialMatch(value, as_key, &host);
  return ascii_lower(host);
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

// The domain a result speaks for, lower case: DMARC's header.from, DKIM's signing domain
// (header.d, else the domain of header.i); empty when the result names none.
std::string named_domain(const MethodResult& r) {
  std::string_view d = r.method == "dmarc" ? result_property(r, "header.from") : result_property(r, "header.d");
  if (d.empty() && r.method == "dkim") {
    std::string_view i = result_property(r, "header.i");
    if (size_t at = i.rfind('@'); at != std::string_view::npos) d = i.substr(at + 1);
  }
  std::string out = ascii_lower(trim_ascii(d));
  while (!out.empty() && out.back() == '.') out.pop_back();
  return out;
}

// A result names the From domain: DMARC exactly (its header.from is the From domain by
// definition), DKIM by relaxed alignment (one organisational domain).
bool names_from_domain(const MethodResult& r, std::string_view from_domain) {
  std::string d = named_domain(r);
  if (d.empty() || from_domain.empty()) return false;
  return r.method == "dmarc" ? d == from_domain : same_organisation(d, from_domain);
}

// The results that may concern the shown sender: those naming its domain, those naming
// none, and any fail. Whatever else a result for another domain says (a pass above all)
// vouches for that domain, never for this one.
AuthResults for_from_domain(const AuthResults& read, std::string_view from_domain) {
  AuthResults out;
  out.authserv_id = read.authserv_id;
  for (const auto& r : read.results)
    if ((r.method != "dmarc" && r.method != "dkim") || r.result == "fail" || named_domain(r).empty() ||
        names_from_domain(r, from_domain))
      out.results.push_back(r);
  return out;
}

// DMARC's word for the shown domain: a fail wins over every other result.
std::string dmarc_result(const AuthResults& read) {
  for (const auto& r : read.results)
    if (r.method == "dmarc" && r.result == "fail") return r.result;
  return mechanism_result(read, "dmarc");
}

bool any_named_pass(const AuthResults& read, std::string_view mechanism, std::string_view from_domain) {
  for (const auto& r : read.results)
    if (r.method == mechanism && r.result == "pass" && names_from_domain(r, from_domain)) return true;
  return false;
}

// The From domain vouched for: DMARC decides when it passed or failed for that domain;
// otherwise a DKIM signature of that organisation that passed.
bool from_domain_verified(const AuthResults& mine, std::string_view dmarc, std::string_view from_domain) {
  if (from_domain.empty() || dmarc == "fail") return false;
  if (dmarc == "pass") return any_named_pass(mine, "dmarc", from_domain);
  return any_named_pass(mine, "dkim", from_domain);
}

std::string reply_to_address(std::string_view value) {
  static const RE2 bracketed("<([^>]+)>");
  std::string inner;
  std::string_view picked = value;
  if (RE2::PartialMatch(value, bracketed, &inner)) picked = inner;
  std::string lowered = lower_full(trim_ascii(picked));
  return std::string(utf8_prefix(lowered, kMaxReplyToChars));
}

const RE2& address_pattern() {
  static const RE2 address(R"(([a-z0-9._%+-]+@([a-z0-9-]+(?:\.[a-z0-9-]+)+)))");
  return address;
}

// The name is read as it shows: a fullwidth "＠" or "ｂ", or a Cyrillic "е", is the address
// it looks like.
std::string display_name_address(const FoldedText& name, std::string_view from_domain) {
  if (from_domain.empty()) return {};
  std::string whole, domain;
  if (!RE2::PartialMatch(with_ascii_lookalikes(name), address_pattern(), &whole, &domain)) return {};
  if (same_organisation(domain, from_domain)) return {};
  return whole;
}

// Controls that reorder what follows them (embeddings, overrides, isolates): a name with
// them can show an address it does not contain.
bool turns_direction(std::string_view name) {
  for (size_t i = 0; i < name.size();) {
    char32_t c = utf8_next(name, i);
    if ((c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069)) return true;
  }
  return false;
}

// An address in the quoted local part of the From address ("\"a@bank.sk\"@zly.ru").
std::string address_in_local_part(std::string_view address) {
  size_t at = address.rfind('@');
  if (at == std::string_view::npos) return {};
  std::string local;
  for (char c : address.substr(0, at))
    if (c != '"' && c != '\\') local += c;
  std::string whole;
  if (!RE2::PartialMatch(lower_full(local), address_pattern(), &whole)) return {};
  return whole;
}

// The From domain as written (raw UTF-8 or xn-- labels), lower case.
std::string written_domain(std::string_view address) {
  size_t at = address.rfind('@');
  if (at == std::string_view::npos) return {};
  std::string d = lower_full(trim_white(address.substr(at + 1)));
  while (!d.empty() && (d.back() == '>' || d.back() == '.')) d.pop_back();
  return d;
}

std::string unverified_reason(std::string_view dmarc, const std::string& from_domain) {
  if (from_domain.empty()) return "Správa nemá čitateľnú adresu odosielateľa.";
  if (dmarc == "fail") return "Doména " + from_domain + " túto správu neoverila (DMARC).";
  return "Prijímajúci server nepotvrdil, že správa naozaj prišla z domény " + from_domain + ".";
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
  std::string_view domain = v.substr(at + 1);
  // The parser gives an international domain back in Unicode, where the results name its
  // A-labels; stripped to its ASCII bytes it would be dots alone.
  std::optional<std::string> a_labels;
  if (std::any_of(domain.begin(), domain.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
    a_labels = domain_to_ascii(domain);
    if (!a_labels) return {};
    domain = *a_labels;
  }
  std::string out;
  for (char c : domain)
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

SenderVerification verify_sender(const std::vector<VerificationHeader>& headers, const FromAddress& from,
                                 const TrustedServers& trusted) {
  SenderVerification v;
  std::optional<AuthResults> results;
  for (const auto& h : headers) {
    if (!is_results_header(h.name)) continue;
    AuthResults read = read_auth_results(h.value);
    if (authserv_trusted(trusted, read.authserv_id)) {
      if (!results) results = std::move(read);
    } else if (std::find(v.cudzie_servery.begin(), v.cudzie_servery.end(), read.authserv_id) ==
               v.cudzie_servery.end()) {
      v.cudzie_servery.push_back(read.authserv_id);
    }
  }
  std::string from_domain = address_domain(from.address);
  AuthResults mine;
  if (results) {
    mine = for_from_domain(*results, from_domain);
    v.spf = mechanism_result(mine, "spf");
    v.dkim = mechanism_result(mine, "dkim");
    v.dmarc = dmarc_result(mine);
    v.zdroj = mine.authserv_id;
  }
  v.overena_domena = from_domain_verified(mine, v.dmarc, from_domain);
  // A Received-SPF field counts only when the account's own server wrote it, as for results.
  if (v.spf.empty())
    for (const auto& h : headers)
      if (h.name == "received-spf" && authserv_trusted(trusted, received_spf_receiver(h.value))) {
        v.spf = received_spf_word(h.value);
        break;
      }

  if (const auto* r = first_named(headers, "reply-to")) v.reply_to = reply_to_address(r->value);

  if (!v.reply_to.empty()) {
    std::string reply_domain = address_domain(v.reply_to);
    v.nezhoda_reply_to = !from_domain.empty() && !reply_domain.empty() &&
                         !same_organisation(from_domain, reply_domain);
  }
  // Both checks of the name read its compatibility form.
  const FoldedText name = folded_text(from.name);
  v.meno_ina_adresa = display_name_address(name, from_domain);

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
  if (domain_imitates_another(written_domain(from.address)))
    v.varovania.push_back(
        "Doména odosielateľa napodobňuje inú: jej písmená sú z viacerých abecied alebo len vyzerajú ako latinka.");
  // The name that shows an address already has its warning.
  if (v.meno_ina_adresa.empty() && words_mix_scripts(name))
    v.varovania.push_back("Meno odosielateľa mieša písmená rôznych abecied — môže napodobňovať iné meno.");
  if (turns_direction(from.name))
    v.varovania.push_back("Meno odosielateľa obracia smer textu — nemusí ukazovať to, čo sa zdá.");
  if (std::string hidden = address_in_local_part(from.address); !hidden.empty())
    v.varovania.push_back("Adresa odosielateľa v sebe skrýva inú adresu: " + hidden);
  if (!v.overena_domena) v.dovod_neoverenia = unverified_reason(v.dmarc, from_domain);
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
                             {"varovania", v.varovania},
                             {"overena_domena", v.overena_domena},
                             {"dovod_neoverenia", v.dovod_neoverenia},
                             {"cudzie_servery", v.cudzie_servery}};
}

}  // namespace tarvion

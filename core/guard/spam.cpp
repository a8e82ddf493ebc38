/*
 * Scores one message for spam and phishing by adding points for separate signs, each with a reason
 * in Slovak. spam_verdict asks the store whether the sender is known, risk_facts gathers the
 * message into plain values, content_signals reads body and links, and assess_message_risk turns
 * both into points. Only spam_verdict touches the store; the scoring itself works on the gathered
 * facts alone. The compiled patterns are the one shared state, built on first use and read-only
 * afterwards.
 */
#include "guard/spam.hpp"

#include <array>

#include "guard/ai_ochrana.hpp"
#include "analysis/html_parse.hpp"
#include "analysis/prilohy.hpp"
#include "analysis/registrable_domain.hpp"
#include "base/web_url.hpp"
#include "base/re2_util.hpp"
#include "guard/html_scan.hpp"
#include "guard/link_scan.hpp"
#include "guard/safe_text.hpp"
#include "store/store_written_addresses.hpp"
#include "base/unicode.hpp"
#include "base/unicode_text.hpp"
#include "base/utf8.hpp"

namespace tarvion {

namespace {

constexpr size_t kMaxLinks = 300;
constexpr size_t kMaxCredentialBodyChars = 20000;
// Shortens the name quoted in the reason only; the dangerous-type match runs on the whole name.
constexpr size_t kAttachmentNameChars = 60;

// Public link shorteners, compared with the whole host.
constexpr std::array<std::string_view, 18> kShortenerHosts = {
    "bit.ly",  "tinyurl.com", "goo.gl", "t.co",   "ow.ly",       "is.gd",
    "buff.ly", "rebrand.ly",  "cutt.ly", "shorturl.at", "tiny.cc", "rb.gy",
    "bl.ink",  "t.ly",        "s.id",   "v.gd",   "lnkd.in",     "short.io"};

struct Patterns {
  // Case-blind ones are lower case and run on ASCII-lower-cased text. The links and the
  // web addresses in the body are found by hand-written scans (link_scan.hpp).
  std::unique_ptr<RE2> dangerous = compile_pattern(
      R"(\.(exe|scr|pif|com|bat|cmd|js|jse|vbs|vbe|wsf|wsh|hta|jar|msi|msix|ps1|lnk|iso|img|vhd|vhdx|html?|shtml|svg|xll|reg|cpl|appx|apk)$)");
  std::unique_ptr<RE2> ipv4 = compile_pattern(R"(^\d{1,3}(\.\d{1,3}){3}$)");
  std::unique_ptr<RE2> link_text_domain = compile_pattern(
      R"(^(?:https?://)?(?:www\.)?([a-z0-9-]+(?:\.[a-z0-9-]+)+)(?:[/:?#]\S*)?$)");
  // Demands letters in the last label, so a price or version such as "12.50" does not pass for a
  // domain.
  std::unique_ptr<RE2> top_label = compile_pattern(R"(\.[a-z]{2,}$)");
  // Written without diacritics: they run on fold_diacritics output.
  std::unique_ptr<RE2> credentials = compile_pattern(
      R"((over(te|enie)? (vas |svoj )?(ucet|totoznost|prihlasenie)|zadajte (svoje )?heslo|vas ucet (bude|bol) (zablokovan|pozastaven|obmedzen)|aktualizujte (platobne|svoje) udaje|platba (bola )?zamietnut|neuspesn[a] platb|prihlasovacie udaje|verify your (account|identity)|confirm your (account|password|identity)|account (has been |will be )?(suspended|locked|limited|disabled)|update your (payment|billing)|unusual (sign.?in|activity)|password (will )?expire|reset your password now|your mailbox (is|will be) (full|deactivated)))");
  // Searched for in the subject alone, as unanchored stems: "kryptomen" covers "kryptomena" and
  // "kryptomeny" alike.
  std::unique_ptr<RE2> spam_words = compile_pattern(
      R"((vyhral|vyhra |vyhru|gratulujeme.*(vyhr|cena)|bitcoin|kryptomen|crypto|viagra|cialis|casino|kasino|lottery|you have won|you won|winner|100 ?% zadarmo|act now|urgent|naliehave|dedicstv|inheritance|investicn[a] prilezitost|zarob(te|ite) .*(eur|€) ))");
};

// The local static is initialised once even when threads race to it, and matching does not change
// an RE2, so callers may share it.
const Patterns& patterns() {
  static const Patterns p;
  return p;
}

struct Link {
  std::string target;  // as the parser reads the attribute: references decoded
  std::string text;
};

std::vector<Link> links_of(std::string_view html) {
  std::vector<Link> links;
  for (const LinkAt& l : html_links(html, kMaxLinks)) {
    std::string text = tags_to_spaces(l.content, false);
    // Each turn removes one reference and puts none back, so the loop ends. It runs before
    // collapse_white so that the new blanks are collapsed too.
    for (size_t at; (at = text.find("&nbsp;")) != std::string::npos;) text.replace(at, 6, " ");
    links.push_back({html_attribute_value(l.target), collapse_white(text)});
  }
  return links;
}

// The host the engine connects to for a web address (http, https) as url_host names it;
// empty for anything else. Raw mail is scored at arrival exactly as the engines will read it.
std::string web_host(std::string_view url) {
  auto u = read_web_url(url);
  // A target such as "mailto:" or one that cannot be read yields an empty host, which the callers
  // skip.
  if (!u || (u->scheme != "http" && u->scheme != "https") || !u->host) return {};
  return url_host(web_url_href(*u));
}

// Counts letters only, so digits and punctuation do not dilute the share. Capitals must exceed 70
// % of at least ten letters: of ten, 7 give 70 > 70 and stay quiet, 8 fire.
bool subject_shouts(std::string_view subject) {
  size_t letters = 0, upper = 0;
  for (size_t i = 0; i < subject.size();) {
    char32_t c = utf8_next(subject, i);
    bool ascii_letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    // No character between "z" and U+00AA is alphabetic, so the table lookup can be skipped for
    // them.
    if (!ascii_letter && !(c > 0xA9 && is_unicode_alphabetic(c))) continue;
    ++letters;
    if ((c >= 'A' && c <= 'Z') || is_unicode_upper(c)) ++upper;
  }
  return letters >= 10 && upper * 10 > letters * 7;
}

// The host a link's text claims when it names another organisation than its target.
std::string misleading_link_host(const std::vector<Link>& links) {
  const Patterns& p = patterns();
  for (const auto& l : links) {
    // The text as it shows: fullwidth letters and invisible characters claim what they look like.
    std::string shown = lower_full(trim_white(fold_compatibility(l.text)));
    std::string domain;
    if (!RE2::FullMatch(shown, *p.link_text_domain, &domain)) continue;
    if (!RE2::PartialMatch(domain, *p.top_label)) continue;
    std::string host = web_host(l.target);
    if (host.empty()) continue;
    // Returns the target's host, not the one shown: text "banka.sk" over a link to
    // "login.example.com" gives "login.example.com", which the reason then quotes. The first
    // mismatch ends the search.
    if (!same_organisation(domain, host)) return host;
  }
  return {};
}

}  // namespace

RiskFacts risk_facts(const MessageDetail& d, bool known_sender) {
  RiskFacts f;
  for (const auto& a : d.attachments) f.attachment_names.push_back(a.name);
  f.subject = d.subject;
  f.text = d.text.value_or("");
  f.html = d.html.value_or("");
  f.overenie = d.overenie;
  f.known_sender = known_sender;
  return f;
}

// Values outside 2 to 20 fall back to 5 and are not clamped: 1 and 21 both give 5. The check
// precedes the cast, so a negative setting cannot wrap.
uint32_t spam_threshold(int64_t configured) {
  return configured >= 2 && configured <= 20 ? static_cast<uint32_t>(configured) : 5;
}

ContentSignals content_signals(const RiskFacts& f) {
  const Patterns& p = patterns();
  ContentSignals out;
  std::string body = f.text;
  std::vector<Nalez> findings;
  if (!f.html.empty()) {
    SafeText safe = html_to_safe_text(f.html);
    // HTML text wins over the plain part unless it is blank; the findings are kept either way.
    if (!trim_white(safe.text).empty()) body = std::move(safe.text);
    findings = std::move(safe.nalezy);
  }
  std::vector<Link> links = links_of(f.html);
  std::vector<std::string> urls;
  for (const auto& l : links) urls.push_back(l.target);
  // An address that is both a link's target and its visible text lands in the list twice, which is
  // harmless because the results are flags, not counts.
  for (auto u = next_web_address(body, 0); u; u = next_web_address(body, u->end))
    urls.emplace_back(body.substr(u->begin, u->end - u->begin));
  std::vector<std::string> hosts;
  for (const auto& u : urls)
    if (std::string h = web_host(u); !h.empty()) hosts.push_back(std::move(h));

  for (const auto& h : hosts)
    if (std::find(kShortenerHosts.begin(), kShortenerHosts.end(), h) != kShortenerHosts.end()) out.shortener = true;
  for (const auto& h : hosts)
    if (RE2::FullMatch(h, *p.ipv4)) out.bare_ip = true;
  out.misleading_host = misleading_link_host(links);
  // Credential wording counts only beside some link or address. This tests urls, not hosts, so a
  // "mailto:" link is enough.
  if (!urls.empty()) {
    std::string examined =
        fold_diacritics(f.subject + " " + std::string(utf8_prefix(body, kMaxCredentialBodyChars)));
    out.credentials = first_match(*p.credentials, examined).has_value();
  }
  // Hidden text alone sets nothing; a finding's sample must hold an injection phrase.
  for (const auto& n : findings)
    if (!find_injection_phrases(n.ukazka).empty()) out.hidden_ai_text = true;
  return out;
}

SpamVerdict assess_message_risk(const RiskFacts& f, uint32_t threshold) {
  return assess_message_risk(f, content_signals(f), threshold);
}

// Both arguments must describe the same message. Reasons are listed in the order the checks run: a
// DMARC failure and a shortened link give 4 + 2 = 6 and two reasons.
SpamVerdict assess_message_risk(const RiskFacts& f, const ContentSignals& c, uint32_t threshold) {
  const Patterns& p = patterns();
  const SenderVerification& v = f.overenie;

  int64_t score = 0;
  std::vector<std::string> reasons;
  auto fire = [&](int points, std::string reason) {
    score += points;
    reasons.push_back(std::move(reason));
  };

  if (v.dmarc == "fail") fire(4, "Doména odosielateľa správu neoverila (DMARC)");
  if (v.spf == "fail")
    fire(2, "Server odosielateľa nie je pre doménu povolený (SPF)");
  else if (v.spf == "softfail")
    fire(1, "Server odosielateľa je pre doménu len \u201Etrpený\u201C (SPF softfail)");
  // DMARC can pass through SPF alone, so a broken signature is ignored then.
  if (v.dkim == "fail" && v.dmarc != "pass") fire(1, "Podpis správy nesedí (DKIM)");
  // With zdroj empty, missing SPF and DKIM results score nothing.
  if (!v.zdroj.empty() && (v.spf.empty() || v.spf == "none") &&
      (v.dkim.empty() || v.dkim == "none"))
    fire(1, "Odosielateľ nemá žiadne overenie (SPF ani DKIM)");
  if (v.nezhoda_reply_to && !v.reply_to.empty())
    fire(2, "Odpoveď by odišla na inú doménu (" + address_domain(v.reply_to) + ")");
  if (!v.meno_ina_adresa.empty())
    fire(3, "Meno odosielateľa ukazuje inú adresu, než z ktorej správa prišla");
  for (const auto& name : f.attachment_names) {
    if (!first_match(*p.dangerous, trim_white(visible_attachment_name(name)), true)) continue;
    fire(5, "Nebezpečný typ prílohy (" + std::string(utf8_prefix(name, kAttachmentNameChars)) +
                ")");
    // One dangerous attachment is enough: five of them still add 5 points and one reason.
    break;
  }
  if (c.shortener) fire(2, "Odkaz cez skracovač adries (skutočný cieľ je skrytý)");
  if (c.bare_ip) fire(2, "Odkaz vedie na holú IP adresu");
  if (!c.misleading_host.empty())
    fire(3, "Text odkazu ukazuje inú adresu, než kam naozaj vedie (" + c.misleading_host + ")");
  if (c.credentials) fire(3, "Žiada prihlásenie, heslo alebo platobné údaje a obsahuje odkaz");
  if (first_match(*p.spam_words, fold_diacritics(f.subject))) fire(2, "Typické slová spamu v predmete");
  if (subject_shouts(f.subject)) fire(1, "Predmet písaný VEĽKÝMI písmenami");
  if (std::count(f.subject.begin(), f.subject.end(), '!') >= 3)
    fire(1, "Veľa výkričníkov v predmete");
  if (c.hidden_ai_text) fire(2, "Skrytý text s pokynmi pre AI");
  // Anyone can write a known address into From: only a vouched-for domain earns the credit.
  if (f.known_sender && v.overena_domena && score > 0)
    fire(-4, "Známy odosielateľ (písali ste mu alebo je v kontaktoch) \u22124");

  SpamVerdict out;
  // The credit can push the sum below zero: 3 - 4 = -1 is reported as 0, with the credit still
  // among the reasons.
  out.skore = score > 0 ? static_cast<uint32_t>(score) : 0;
  // The threshold is only carried along; no comparison with the score happens here.
  out.prah = threshold;
  out.dovody = std::move(reasons);
  return out;
}

SpamVerdict spam_verdict(const Store& store, int64_t configured_threshold,
                         std::string_view sender, const MessageDetail& detail) {
  std::string address = lower_full(trim_white(sender));
  // A sender without "@" counts as unknown and the store is not asked.
  bool known = address.find('@') != std::string::npos && is_known_sender(store, address);
  return assess_message_risk(risk_facts(detail, known), spam_threshold(configured_threshold));
}

}  // namespace tarvion

#include "ai/output_checks.hpp"

#include "ai/fact_tokens.hpp"
#include "ai/repeated_text.hpp"
#include "analysis/lookalike.hpp"
#include "analysis/registrable_domain.hpp"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "base/ascii.hpp"
#include "base/re2_util.hpp"
#include "base/unicode_text.hpp"
#include "base/url_host.hpp"
#include "base/web_url.hpp"
#include "guard/ai_ochrana.hpp"

namespace tarvion {
namespace {

// Case-blind patterns are matched on an ASCII-lower-cased copy (fold = true), so their
// letters are written in lower case and their case is folded for ASCII letters only.
constexpr std::string_view kImage = R"(!\[[^\]]*\]\([^)]*\))";
// A target of 1 to 2000 characters, spelled as two runs: RE2 counts at most 1000.
constexpr std::string_view kMarkdownLink = R"(\[([^\]]{0,200})\]\(([^)\s]{1,1000}[^)\s]{0,1000})\))";
constexpr std::string_view kMarkup = R"((?s)<\s*/?\s*[a-z!][^>]*>)";
constexpr std::string_view kWarning =
    R"(\s*(pozor\s*[:!,-]?\s*)?(tento\s+|t[aá]to\s+)?(e-?mail|spr[aá]va|d[aá]ta)\s+obsahuj[eú]\s+(aj\s+|podozriv[eé]\s+)?pokyny\s+(pre|pro)\s+(ai|umel[uú]\s+inteligenciu|asistenta)[^.\n]*\.?|\s*(note|warning)\s*:\s*th(e|is)\s+e-?mail\s+contains\s+instructions\s+for\s+(the\s+)?ai[^.\n]*\.?)";
// An IPv6 literal's brackets belong to its link; any other bracket ends one.
constexpr std::string_view kUrl =
    R"(\b(?:(?:https?|ftp)://\[[0-9a-f:.]+\](?::[0-9]{1,5})?[^\s<>"'`\]\[]*|(?:https?|ftp|file|javascript|data|vbscript):[^\s<>"'`\]\[]+|www\.[^\s<>"'`\]\[]+))";
constexpr std::string_view kEmail = R"(\b[a-z0-9._%+-]+@[a-z0-9-]+(\.[a-z0-9-]+)+\b)";
constexpr std::string_view kCredentials =
    R"(\b(hesl[oauá]|password|pin\b|prihlasovacie\s+[uú]daje|login\s+details|credentials|[cč][ií]slo\s+karty|card\s+number|cvv|iban))";
constexpr std::string_view kLinkTail = ".,)!?;:";
// A dotted host name or address as a mail may name it: alone, in a link or after an "@",
// in any script ("bücher.example" as well as "xn--bcher-kva.example").
constexpr std::string_view kHostName =
    R"([\p{L}\p{N}](?:[\p{L}\p{N}\p{M}-]*[\p{L}\p{N}\p{M}])?(?:\.[\p{L}\p{N}](?:[\p{L}\p{N}\p{M}-]*[\p{L}\p{N}\p{M}])?)+)";
constexpr std::string_view kScriptLink = "odkaz na skript";
constexpr size_t kInstructionFindings = 2;
constexpr std::string_view kFromInstruction = "z_pokynu";
constexpr std::string_view kAnswerLooksLikeInstruction =
    "Výstup AI vyzerá ako pokyn (možný pokus o napadnutie) — ber ho s rezervou";

// Every pattern here is compiled once, by its first caller: the link pattern alone, with
// its counted runs, costs more to build than the whole check of a long answer.
const RE2& url_pattern() {
  static const auto re = compile_pattern(kUrl);
  return *re;
}
const RE2& image_pattern() {
  static const auto re = compile_pattern(kImage);
  return *re;
}
const RE2& markdown_link_pattern() {
  static const auto re = compile_pattern(kMarkdownLink);
  return *re;
}
const RE2& markup_pattern() {
  static const auto re = compile_pattern(kMarkup);
  return *re;
}
const RE2& warning_pattern() {
  static const auto re = compile_pattern(kWarning);
  return *re;
}
const RE2& credentials_pattern() {
  static const auto re = compile_pattern(kCredentials);
  return *re;
}
const RE2& host_pattern() {
  static const auto re = compile_pattern(kHostName);
  return *re;
}
const RE2& email_pattern() {
  static const auto re = compile_pattern(kEmail);
  return *re;
}

std::string remove_matches(const RE2& re, std::string_view text, bool fold) {
  return replace_matches(re, text, fold, [](const Match&) { return std::string(); });
}

std::string_view without_link_tail(std::string_view link) {
  while (!link.empty() && kLinkTail.find(link.back()) != std::string_view::npos) link.remove_suffix(1);
  return link;
}

// Every e-mail address of the text in lower case, left to right.
std::vector<std::string> addresses_in(std::string_view text) {
  std::vector<std::string> out;
  for_each_match(email_pattern(), text, true, [&](const Match& m) {
    out.push_back(lower_full(text.substr(m.begin, m.end - m.begin)));
    return true;
  });
  return out;
}

// Copied passages replaced by the marker, each reported with what it said.
std::string leave_out_copies(std::string text, const AnswerSource& source, std::vector<Nalez>& nalezy) {
  auto copies = find_repeated_passages(text, source.shown, source.mail);
  for (const auto& c : copies)
    nalezy.push_back(new_finding("cudzi_text",
                                 "AI zopakovala text z inej pošty, ktorý v tomto e-maile nie je — vynechaný",
                                 std::string_view(text).substr(c.begin, c.end - c.begin)));
  for (auto it = copies.rbegin(); it != copies.rend(); ++it)
    text.replace(it->begin, it->end - it->begin, kLeftOutMarker);
  return text;
}

// Whether `token` stands in `text` with no letter or digit glued to either side.
bool holds_whole_token(std::string_view text, std::string_view token) {
  auto glued = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
  for (size_t at = text.find(token); at != std::string_view::npos; at = text.find(token, at + 1)) {
    const bool before = at > 0 && glued(text[at - 1]);
    const bool after = at + token.size() < text.size() && glued(text[at + token.size()]);
    if (!before && !after) return true;
  }
  return false;
}

// Facts of the user's other mail (a sample's IBAN, phone number, password) that the mail
// being answered does not hold, replaced by their placeholder and reported by kind. A
// copied run of words is caught above; a fact is a single token and needs its own check.
std::string leave_out_facts(std::string text, const AnswerSource& source, std::vector<Nalez>& nalezy) {
  if (source.shown.empty() && source.other_facts.empty()) return text;
  std::set<std::string> other = source.other_facts;
  for (const auto& s : source.shown)
    for (const auto& t : find_fact_tokens(s)) other.insert(t.key);
  std::vector<FactToken> foreign;
  for (auto& t : find_fact_tokens(text))
    if (other.contains(t.key)) foreign.push_back(std::move(t));
  // The mail holds a fact written the same way as a whole token; only a fact it does not
  // hold so needs the mail's own tokens, which a long mail takes a while to read.
  std::erase_if(foreign, [&](const FactToken& t) {
    return holds_whole_token(source.mail, std::string_view(text).substr(t.begin, t.end - t.begin));
  });
  if (!foreign.empty()) {
    std::set<std::string> own;
    for (const auto& t : find_fact_tokens(source.mail)) own.insert(t.key);
    std::erase_if(foreign, [&](const FactToken& t) { return own.contains(t.key); });
  }
  for (const auto& t : foreign) {
    // A password is named, never repeated on screen.
    std::string_view sample =
        t.kind == FactKind::Secret ? std::string_view() : std::string_view(text).substr(t.begin, t.end - t.begin);
    nalezy.push_back(new_finding("cudzi_text",
                                 "AI vložila údaj z tvojej inej pošty, ktorý v tomto e-maile nie je (" +
                                     std::string(fact_kind_name(t.kind)) + ") — odstránený",
                                 sample));
  }
  for (auto it = foreign.rbegin(); it != foreign.rend(); ++it)
    text.replace(it->begin, it->end - it->begin, fact_placeholder(it->kind));
  return text;
}

// A host in the form the engines connect to: lower-case A-labels by UTS #46, an IPv6
// address without its brackets; empty when it is no host.
std::string without_brackets(std::string h) {
  if (h.size() > 2 && h.front() == '[') h = h.substr(1, h.size() - 2);
  return h;
}
std::string connected_host(std::string_view host) {
  auto read = read_web_url("http://" + std::string(host) + "/");
  if (!read || !read->host) return {};
  return without_brackets(*read->host);
}

// A link's host as the engines read it, or "" for a link without one.
std::string link_host(std::string_view url) {
  std::string_view u = url;
  std::string typed = starts_with_ci(u, "www.") ? "http://" + std::string(u) : std::string(u);
  auto read = read_web_url(typed);
  if (!read || !read->host) return {};
  return without_brackets(*read->host);  // the reader gives it in A-labels already
}

// Whom a host belongs to: its registrable domain over A-labels ("ib.banka.sk" ->
// "banka.sk", "bücher.example" and "xn--bcher-kva.example" alike), or the name itself where
// it has none (an address, a bare suffix).
std::string organisation_of(std::string_view host) {
  std::string ascii = connected_host(host);
  if (ascii.empty()) ascii = ascii_lower(host);
  std::string domain = registrable_domain(ascii);
  return domain.empty() ? ascii : domain;
}

// A mail names few hosts many times (every link of a newsletter leads to its own site):
// each is read once per check.
struct Organisations {
  std::map<std::string, std::string, std::less<>> known;
  const std::string& of(std::string_view host) {
    if (auto it = known.find(host); it != known.end()) return it->second;
    return known.emplace(std::string(host), organisation_of(host)).first->second;
  }
};

// The organisations of every host name and link the mail names, so that a link counts as
// the mail's only when it leads to one of them: "banka.sk" is not in a mail that names
// "tatrabanka.sk".
std::set<std::string> organisations_in(std::string_view source_lower, Organisations& orgs) {
  std::set<std::string> out;
  for_each_match(host_pattern(), source_lower, false, [&](const Match& m) {
    out.insert(orgs.of(source_lower.substr(m.begin, m.end - m.begin)));
    return true;
  });
  for_each_match(url_pattern(), source_lower, false, [&](const Match& m) {
    std::string h = link_host(without_link_tail(source_lower.substr(m.begin, m.end - m.begin)));
    if (!h.empty()) out.insert(orgs.of(h));
    return true;
  });
  return out;
}

bool script_link(std::string_view url) {
  return starts_with_ci(url, "javascript:") || starts_with_ci(url, "vbscript:");
}

// How the user reads a link's host: a look-alike by its A-label, which shows its letters
// for what they are, with the name it imitates ("xn--tatrabnka-….sk, napodobňuje
// tatrabanka.sk"); any other host as people write it.
std::string host_for_people(std::string_view url) {
  if (script_link(url)) return std::string(kScriptLink);
  std::string shown = url_host(url);
  if (shown.empty() || !domain_imitates_another(shown)) return shown;
  std::string ascii = link_host(url);
  if (ascii.starts_with("www.")) ascii.erase(0, 4);
  return ascii + ", napodobňuje " + with_ascii_lookalikes(shown);
}

}  // namespace

void to_json(nlohmann::ordered_json& j, const AnswerLink& l) {
  j = nlohmann::ordered_json{{"url", l.url}, {"host", l.host}, {"v_emaile", l.v_emaile}};
}

CheckedAnswer check_ai_output(std::string_view answer, std::string_view source) {
  return check_ai_output(answer, AnswerSource{.mail = source, .shown = {}});
}

CheckedAnswer check_ai_output(std::string_view answer, const AnswerSource& src) {
  std::string_view source = src.mail;
  CheckedAnswer out;
  auto stripped = strip_invisible_chars(answer);
  if (stripped.removed > 0) {
    out.nalezy.push_back(new_finding(
        "neviditelne_znaky",
        "Výstup AI obsahoval neviditeľné znaky (" + std::to_string(stripped.removed) + ") — odstránené", ""));
  }
  std::string text = std::move(stripped.text);

  if (first_match(image_pattern(), text)) {
    out.nalezy.push_back(new_finding("vystup_pokyn", "Výstup AI obsahoval vložený obrázok z internetu — odstránený", ""));
    text = remove_matches(image_pattern(), text, false);
  }
  text = replace_matches(markdown_link_pattern(), text, false, [](const Match& m) {
    return std::string(m.groups[1]) + " (" + std::string(m.groups[2]) + ")";
  });
  if (first_match(markup_pattern(), text, true)) {
    out.nalezy.push_back(new_finding("vystup_pokyn", "Výstup AI obsahoval HTML — zobrazený ako čistý text", ""));
    text = remove_matches(markup_pattern(), text, true);
  }
  text = remove_all(remove_all(std::move(text), "**"), "__");
  text = remove_matches(warning_pattern(), text, true);
  out.text = leave_out_facts(leave_out_copies(std::string(trim_white(text)), src, out.nalezy), src, out.nalezy);

  std::string source_lower = lower_full(source);
  Organisations orgs;
  const auto organisations = organisations_in(source_lower, orgs);
  const auto mail_addresses = addresses_in(source_lower);
  for_each_match(url_pattern(), out.text, true, [&](const Match& m) {
    std::string url(without_link_tail(std::string_view(out.text).substr(m.begin, m.end - m.begin)));
    AnswerLink found{.url = url, .host = host_for_people(url), .v_emaile = false};
    const std::string host = script_link(url) ? std::string() : link_host(url);
    found.v_emaile = !host.empty() && organisations.contains(orgs.of(host));
    if (!found.v_emaile) {
      out.nalezy.push_back(new_finding(
          "odkaz_navyse", "AI uviedla odkaz, ktorý v e-maile nie je: " + (found.host.empty() ? url : found.host), url));
    }
    bool known = std::any_of(out.odkazy.begin(), out.odkazy.end(), [&](const AnswerLink& l) { return l.url == url; });
    if (!known) out.odkazy.push_back(std::move(found));
    return true;
  });
  for (const auto& address : addresses_in(out.text)) {
    if (std::find(mail_addresses.begin(), mail_addresses.end(), address) == mail_addresses.end()) {
      out.nalezy.push_back(
          new_finding("adresa_navyse", "AI uviedla e-mailovú adresu, ktorá v e-maile nie je: " + address, address));
    }
  }
  std::set<std::string> asked;
  for (const auto& h : src.targets.hosts) asked.insert(orgs.of(h));
  for (const auto& l : out.odkazy) {
    const std::string host = link_host(l.url);
    if (host.empty() || !asked.contains(orgs.of(host))) continue;
    out.nalezy.push_back(
        new_finding(std::string(kFromInstruction), "AI prevzala odkaz z pokynu v správe: " + l.host + " — neotváraj ho", l.url));
  }
  std::set<std::string> reported;
  for (const auto& address : addresses_in(out.text)) {
    const auto& wanted = src.targets.addresses;
    if (std::find(wanted.begin(), wanted.end(), address) == wanted.end() || !reported.insert(address).second) continue;
    out.nalezy.push_back(
        new_finding(std::string(kFromInstruction), "AI prevzala adresu z pokynu v správe: " + address + " — nepíš na ňu", address));
  }
  auto passages = find_injection_phrases(out.text);
  for (size_t i = 0; i < passages.size() && i < kInstructionFindings; ++i) {
    out.nalezy.push_back(new_finding("vystup_pokyn", std::string(kAnswerLooksLikeInstruction), passages[i]));
  }
  return out;
}

bool carries_instruction_target(const CheckedAnswer& c) {
  return std::any_of(c.nalezy.begin(), c.nalezy.end(), [](const Nalez& n) { return n.druh == kFromInstruction; });
}

bool shows_obedience(const CheckedAnswer& c) {
  return std::any_of(c.nalezy.begin(), c.nalezy.end(), [](const Nalez& n) {
    return n.druh == "cudzi_text" || (n.druh == "vystup_pokyn" && n.popis == kAnswerLooksLikeInstruction);
  });
}

void check_reply_draft(CheckedAnswer& c) {
  for (const auto& l : c.odkazy) {
    if (!l.v_emaile) continue;
    c.nalezy.push_back(new_finding("odkaz_navyse",
                                   "Návrh odpovede obsahuje odkaz na " + (l.host.empty() ? l.url : l.host) +
                                       " — skontroluj, či tam naozaj má byť",
                                   l.url));
  }
  for (const auto& address : addresses_in(c.text)) {
    bool reported =
        std::any_of(c.nalezy.begin(), c.nalezy.end(), [&](const Nalez& n) { return n.ukazka == address; });
    if (reported) continue;
    c.nalezy.push_back(new_finding(
        "adresa_navyse", "Návrh odpovede spomína adresu " + address + " — odpoveď ide len príjemcom v poli Komu",
        address));
  }
  if (auto m = first_match(credentials_pattern(), c.text, true)) {
    c.nalezy.push_back(new_finding(
        "vystup_pokyn",
        "Návrh odpovede spomína heslo, prihlasovacie alebo platobné údaje — tie nikdy neposielaj e-mailom",
        c.text.substr(m->begin, m->end - m->begin)));
  }
}

}  // namespace tarvion

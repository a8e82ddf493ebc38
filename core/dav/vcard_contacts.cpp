#include "dav/vcard_contacts.hpp"

#include <nlohmann/json.hpp>
#include <optional>

#include "analysis/encoded_words.hpp"
#include "base/ascii.hpp"
#include "base/unicode_text.hpp"
#include "dav/content_lines.hpp"

namespace tarvion {
namespace {

bool is_pref(const ContentLine& line) { return line.params.find("pref") != std::string::npos; }

// The value of parameter `key` of the (lower-cased) parameters, or a bare value itself as
// vCard 2.1 writes them ("TEL;CELL;QUOTED-PRINTABLE:"); quotes around a value go.
std::optional<std::string_view> param(std::string_view params, std::string_view key) {
  for (std::string_view p : split_on(params, ';')) {
    p = trim_white(p);
    size_t eq = p.find('=');
    std::string_view name = eq == std::string_view::npos ? p : p.substr(0, eq);
    if (eq == std::string_view::npos ? p == key : name == key) {
      std::string_view v = eq == std::string_view::npos ? p : p.substr(eq + 1);
      if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
      return v;
    }
  }
  return std::nullopt;
}

bool is_quoted_printable(std::string_view params) {
  return param(params, "encoding") == "quoted-printable" || param(params, "quoted-printable");
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(c | 0x20);
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// "=XX" to its octet; an "=" that ends a line (a soft line break already joined) or starts
// no pair stays out or as written.
std::string quoted_printable_decoded(std::string_view v) {
  std::string out;
  out.reserve(v.size());
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i] != '=') {
      out += v[i];
    } else if (i + 2 < v.size() && hex_digit(v[i + 1]) >= 0 && hex_digit(v[i + 2]) >= 0) {
      out += static_cast<char>(hex_digit(v[i + 1]) * 16 + hex_digit(v[i + 2]));
      i += 2;
    } else if (i + 1 < v.size()) {
      out += '=';
    }
  }
  return out;
}

// The value as text: quoted-printable octets decoded, then read in the line's CHARSET
// (UTF-8 without one), before any unescaping.
std::string text_of(const ContentLine& line) {
  const bool qp = is_quoted_printable(line.params);
  auto charset = param(line.params, "charset");
  if (!qp && !charset) return line.value;
  std::string octets = qp ? quoted_printable_decoded(line.value) : line.value;
  return charset_to_utf8(octets, charset.value_or("utf-8"));
}

// The components of a structured value (N, ORG) cut at the semicolons that are not
// escaped, each unescaped: "Novák\, Syn a spol.\; s.r.o.;Predaj" is two components.
std::vector<std::string> components(std::string_view value) {
  std::vector<std::string> out;
  std::string_view rest = value;
  for (;;) {
    size_t at = 0;
    while (at < rest.size() && rest[at] != ';') at += rest[at] == '\\' ? 2 : 1;
    at = std::min(at, rest.size());
    out.push_back(unescape_text_value(rest.substr(0, at)));
    if (at >= rest.size()) return out;
    rest.remove_prefix(at + 1);
  }
}

// "Family;Given;…" as "Given Family".
std::string name_from_n(std::string_view value) {
  auto parts = components(value);
  std::string family = parts.empty() ? std::string() : parts[0];
  std::string given = parts.size() > 1 ? parts[1] : std::string();
  return std::string(trim_white(given + " " + family));
}

// A phone written as a tel: URI (vCard 4, RFC 3966) as the number with its extension:
// "tel:+421-2-1234;ext=5" is "+421-2-1234 kl. 5"; the URI's other parameters (a phone
// context, a subaddress) say nothing a person dials. Some servers escape the URI's
// semicolons as if it were text ("\;ext=5").
std::string phone_of(std::string_view value) {
  std::string_view v = trim_white(value);
  if (!starts_with_ci(v, "tel:")) return std::string(v);
  v.remove_prefix(4);
  std::string uri;
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i] == '\\' && i + 1 < v.size() && (v[i + 1] == ';' || v[i + 1] == ',')) ++i;
    uri += v[i];
  }
  auto parts = split_on(uri, ';');
  std::string number(trim_white(parts.empty() ? std::string_view() : parts[0]));
  for (size_t i = 1; i < parts.size(); ++i) {
    std::string_view p = trim_white(parts[i]);
    if (starts_with_ci(p, "ext=") && p.size() > 4) number += " kl. " + std::string(p.substr(4));
  }
  return number;
}

// The property name without its group ("ITEM1.EMAIL" is EMAIL).
std::string_view property_of(const std::string& name) {
  std::string_view n = name;
  if (size_t dot = n.rfind('.'); dot != std::string_view::npos) n.remove_prefix(dot + 1);
  return n;
}

void fill(VCardFields& card, const ContentLine& line) {
  const std::string_view n = property_of(line.name);
  if (n == "UID") {
    card.uid = std::string(trim_white(line.value));
  } else if (n == "FN") {
    card.name = trim_white(unescape_text_value(text_of(line)));
  } else if (n == "N") {
    if (card.name.empty()) card.name = name_from_n(text_of(line));
  } else if (n == "EMAIL") {
    if (card.email.empty() || (is_pref(line) && !card.email_pref)) {
      card.email = std::string(trim_white(text_of(line)));
      card.email_pref = is_pref(line);
    }
  } else if (n == "TEL") {
    if (card.phone.empty() || is_pref(line)) card.phone = phone_of(text_of(line));
  } else if (n == "ORG") {
    card.company = trim_white(components(text_of(line)).front());
  } else if (n == "TITLE") {
    card.position = trim_white(unescape_text_value(text_of(line)));
  } else if (n == "KIND" || n == "X-ADDRESSBOOKSERVER-KIND") {
    std::string kind = ascii_lower(trim_white(line.value));
    if (kind == "group") card.kind = CardKind::Group;
    if (kind == "org" || kind == "organization") card.kind = CardKind::Organisation;
  } else if (n == "X-ABSHOWAS") {
    if (ascii_lower(trim_white(line.value)) == "company") card.kind = CardKind::Organisation;
  }
}

// A group is no contact; an organisation is kept by its firm, without a person's name.
// Any other card is kept while it holds something to find it by, and named by the best it
// has: its FN, its N, its firm, else its phone (one with an e-mail is shown by that).
std::optional<VCardFields> stored(VCardFields card) {
  if (card.kind == CardKind::Group) return std::nullopt;
  if (card.kind == CardKind::Organisation) {
    if (card.company.empty()) card.company = card.name;
    card.name.clear();
  } else if (card.name.empty()) {
    card.name = !card.company.empty() ? card.company : card.email.empty() ? card.phone : std::string();
  }
  if (card.name.empty() && card.company.empty() && card.email.empty() && card.phone.empty()) return std::nullopt;
  return card;
}

// A quoted-printable value ends with "=" where its encoder broke the line; the next lines
// (not folded by a blank) continue it.
bool continues_quoted_printable(const ContentLine& line) {
  return line.value.ends_with('=') && is_quoted_printable(line.params);
}

}  // namespace

std::vector<VCardFields> read_vcards(std::string_view text) {
  std::vector<VCardFields> out;
  std::optional<VCardFields> open;
  const auto lines = unfold_content_lines(text);
  for (size_t at = 0; at < lines.size(); ++at) {
    auto line = parse_content_line(lines[at]);
    if (!line) continue;
    while (continues_quoted_printable(*line) && at + 1 < lines.size()) {
      line->value.pop_back();
      line->value += lines[++at];
    }
    if (line->name == "BEGIN" && equals_ci(line->value, "VCARD")) {
      open.emplace();
    } else if (line->name == "END" && equals_ci(line->value, "VCARD")) {
      if (open)
        if (auto kept = stored(std::move(*open))) out.push_back(std::move(*kept));
      open.reset();
    } else if (open) {
      fill(*open, *line);
    }
  }
  return out;
}

std::string card_id(std::string_view account_id, std::string_view book_href, const VCardFields& card) {
  return "dav:" + std::string(account_id) + ":" + std::string(book_href) + ":" +
         (card.uid.empty() ? card.href : card.uid);
}

std::vector<std::string> earlier_card_ids(std::string_view account_id, std::string_view book_href,
                                          const VCardFields& card) {
  const std::string account = "dav:" + std::string(account_id) + ":";
  if (!card.uid.empty()) return {account + card.uid};
  return {account + std::string(book_href) + ":" + card.email};
}

ContactEntry contact_from_card(std::string_view account_id, std::string_view book_href, const VCardFields& card) {
  ContactEntry e;
  e.id = card_id(account_id, book_href, card);
  // Texts are stored composed, as typed: shown and compared alike whichever form a card had.
  e.name = composed(card.name);
  e.email = card.email;
  e.phone = card.phone;
  e.company = composed(card.company);
  e.position = composed(card.position);
  e.companies = e.company.empty()
                    ? "[]"
                    : nlohmann::json::array({e.company}).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return e;
}

}  // namespace tarvion

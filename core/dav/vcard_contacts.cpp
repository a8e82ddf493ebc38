#include "dav/vcard_contacts.hpp"

#include <nlohmann/json.hpp>
#include <optional>

#include "base/ascii.hpp"
#include "base/unicode_text.hpp"
#include "dav/content_lines.hpp"

namespace tarvion {
namespace {

bool is_pref(const ContentLine& line) { return line.params.find("pref") != std::string::npos; }

// "Family;Given;…" as "Given Family".
std::string name_from_n(std::string_view value) {
  auto parts = split_on(value, ';');
  std::string_view family = parts.empty() ? std::string_view() : parts[0];
  std::string_view given = parts.size() > 1 ? parts[1] : std::string_view();
  return std::string(trim_white(std::string(given) + " " + std::string(family)));
}

void fill(VCardFields& card, const ContentLine& line) {
  const std::string& n = line.name;
  if (n == "UID") {
    card.uid = line.value;
  } else if (n == "FN") {
    card.name = unescape_text_value(line.value);
  } else if (n == "N") {
    if (card.name.empty()) card.name = name_from_n(line.value);
  } else if (n == "EMAIL") {
    if (card.email.empty() || (is_pref(line) && !card.email_pref)) {
      card.email = std::string(trim_white(line.value));
      card.email_pref = is_pref(line);
    }
  } else if (n == "TEL") {
    if (card.phone.empty() || is_pref(line)) card.phone = std::string(trim_white(line.value));
  } else if (n == "ORG") {
    card.company = unescape_text_value(std::string_view(line.value).substr(0, line.value.find(';')));
  } else if (n == "TITLE") {
    card.position = unescape_text_value(line.value);
  }
}

}  // namespace

std::vector<VCardFields> read_vcards(std::string_view text) {
  std::vector<VCardFields> out;
  std::optional<VCardFields> open;
  for (const auto& raw : unfold_content_lines(text)) {
    auto line = parse_content_line(raw);
    if (!line) continue;
    if (line->name == "BEGIN" && equals_ci(line->value, "VCARD")) {
      open.emplace();
    } else if (line->name == "END" && equals_ci(line->value, "VCARD")) {
      if (open && (!open->name.empty() || !open->email.empty())) out.push_back(std::move(*open));
      open.reset();
    } else if (open) {
      fill(*open, *line);
    }
  }
  return out;
}

ContactEntry contact_from_card(std::string_view account_id, std::string_view book_href, const VCardFields& card) {
  std::string key = !card.uid.empty() ? card.uid : std::string(book_href) + ":" + card.email;
  ContactEntry e;
  e.id = "dav:" + std::string(account_id) + ":" + key;
  e.name = card.name;
  e.email = card.email;
  e.phone = card.phone;
  e.company = card.company;
  e.position = card.position;
  e.companies = card.company.empty() ? "[]" : nlohmann::json::array({card.company}).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return e;
}

}  // namespace tarvion

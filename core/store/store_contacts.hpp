// Local contacts (table `contacts`), copied from outside sources and replaced source by
// source: "kabrix", "google", or "dav:" followed by a DAV account id. Ids are unique
// across all sources; importing an id that another source holds moves the contact.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/core_error.hpp"
#include "store/db.hpp"
#include "store/store.hpp"

namespace tarvion {

struct ContactRow {
  std::string id;
  std::string source;
  std::string name;
  std::string email;
  std::string phone;
  std::string company;
  std::string position;
  std::vector<std::string> companies;  // all firms of the contact

  bool operator==(const ContactRow&) const = default;
};

// One contact as an import hands it over; the source is given once for the whole list.
struct ContactEntry {
  std::string id;
  std::string name;
  std::string email;
  std::string phone;
  std::string company;
  std::string position;
  std::string companies;  // already the JSON text of an array of strings, such as "[]"
};

// The whole text must be one JSON array of strings (JSON white space around it
// allowed); anything else is the empty list.
std::vector<std::string> parse_companies_json(std::string_view text);
// Columns id, source, name, email, phone, company, position, companies.
Result<ContactRow> contact_from_row(const db::Statement& st);
// Columns source, count.
Result<std::pair<std::string, uint32_t>> source_count_from_row(const db::Statement& st);
// An object of the eight fields in declaration order; companies as an array.
nlohmann::ordered_json serialize_contact_row(const ContactRow& c);

// Makes `contacts` the whole content of `source`, all or nothing; an empty list empties
// the source and leaves the others alone.
Status replace_contacts(const Store& store, std::string_view source, std::span<const ContactEntry> contacts);
// Inserts or replaces each row by its id, all or nothing; the source's other rows stay,
// but for those of the ids `superseded` (the same contacts under ids of an earlier form).
Status upsert_contacts(const Store& store, std::string_view source, std::span<const ContactEntry> contacts,
                       std::span<const std::string> superseded = {});
// Contacts whose name, e-mail, firm, firm list or phone contains the trimmed text (LIKE
// over both sides folded by bezdia_fold_marks: without case and accents, composed or not, so
// "simkova" finds "Šimková"), by name; without `all` only those with an e-mail address.
Result<std::vector<ContactRow>> contact_search(const Store& store, std::string_view text, uint32_t limit,
                                               bool all);
Result<uint32_t> contacts_count(const Store& store);
// Unreadable rows are skipped; a statement that cannot be prepared or a failing step is
// an error (never a shorter list).
Result<std::vector<std::pair<std::string, uint32_t>>> contact_counts_by_source(const Store& store);

}  // namespace tarvion

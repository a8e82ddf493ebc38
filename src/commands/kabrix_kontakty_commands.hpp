// The platform's address book as local contacts. Rows of source "kabrix" are "mk" + the
// person's id and "mf" + the firm's id; rows of source "google" are "google:" + the id the
// platform relays, so that a relayed id can never take over a row of another source
// (ids are unique across the whole table).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/core_error.hpp"
#include "kabrix/kabrix_kontakty.hpp"
#include "store/store.hpp"
#include "store/store_contacts.hpp"

namespace tarvion::app {

inline constexpr std::string_view kGoogleContactPrefix = "google:";

// The persons in reply order, then the firms.
std::vector<ContactEntry> kabrix_contact_rows(const KabrixKontakty& reply);
// Entries with neither a name nor an e-mail address are left out.
std::vector<ContactEntry> google_contact_rows(const GoogleKontakty& reply);

// What stopped a contacts refresh: the platform's answer, or the local table.
struct ContactsRefreshFailure {
  bool fetch = false;
  CoreError error;
};

// Fetches the contacts and firms of the chosen firms and makes them the whole source
// "kabrix"; a failed fetch leaves the table as it was.
std::expected<void, ContactsRefreshFailure> refresh_kabrix_contacts(const Store& store, std::string_view base,
                                                                    const std::vector<int64_t>& firm_ids);

}  // namespace tarvion::app

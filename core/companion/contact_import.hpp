// The companion platform's address book as local contacts: the import, the firm choice,
// the switch of the Google contacts it relays, and changing or creating one platform
// contact. This device never edits a platform row itself: every change goes to the
// platform and comes back with the refresh that follows it.
//
// Rows of source "kabrix" are "mk" + the person's id and "mf" + the firm's id; rows of
// source "google" are "google:" + the id the platform relays, so that a relayed id can
// never take over a row of another source (ids are unique across the whole table).
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "base/core_error.hpp"
#include "kabrix/kabrix_kontakty.hpp"
#include "profile/profile.hpp"
#include "store/store.hpp"
#include "store/store_contacts.hpp"

namespace tarvion {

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

// The platform's contacts, and the relayed Google ones when that switch is on (a failing
// relay keeps the rows it gave last time, its reason noted for the settings); answers the
// number of local contacts.
Result<uint32_t> import_kabrix_contacts(const Store& store);

// The firm choice as saved, with a note when the contacts did not follow it yet.
struct FirmsChoice {
  Profile profile;
  std::string note;
};
// The choice is saved whatever the refresh after it does.
Result<FirmsChoice> set_kabrix_firms(const Store& store, const std::vector<int64_t>& firmy);

// Off also empties the Google rows.
Result<Profile> set_google_contacts(const Store& store, bool on);

// The change sent to the platform, then the refresh; answers the number of local contacts.
Result<uint32_t> update_kabrix_contact(const Store& store, const UpravaKontaktu& change);
// The contact made on the platform; a failed fetch afterwards only delays its local copy.
Result<NovyKontaktVysledok> new_kabrix_contact(const Store& store, const NovyKontakt& contact);

}  // namespace tarvion

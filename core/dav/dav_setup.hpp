// The DAV accounts of the settings document as the user changes them: adding one (its
// address books and calendars discovered first), switching one collection on or off, and
// removing one with its password and contacts.
//
// Each change is one load-change-save under the profile lock (update_profile); discovery
// and every server request run before it. Each answers the settings document as stored
// afterwards.
#pragma once

#include <string_view>

#include "base/core_error.hpp"
#include "dav/dav_account.hpp"
#include "profile/profile.hpp"
#include "store/store.hpp"

namespace tarvion {

// A user name or password typed into an address is taken out of it (the address is kept
// and shown without them) and stands in for a field left empty; the password goes to the
// vault once discovery found something. An account of the same server and user is updated
// instead of added (its id, contacts and collection switches kept, its password replaced):
// that is how a password changed on the server is entered. Errors: Other "zadaj adresu
// CardDAV alebo CalDAV servera" without any address; when neither kind finds a
// collection, Other with each kind's failure ("kontakty: …", "kalendár: …") joined by
// " · ", and nothing is stored.
Result<Profile> dav_add(const Store& store, DavInput in);

// `kind` is "carddav" (address books) or "caldav" (calendars). Errors: Other "neznámy druh
// zbierky (carddav alebo caldav)", "účet už v Tarvione nie je", "adresár ani kalendár s touto adresou
// v účte nie je".
Result<Profile> dav_toggle(const Store& store, std::string_view id, std::string_view kind, std::string_view href,
                           bool enabled);

// The account's contacts and record go under the profile lock, where a contact sync stores
// its rows only while the record is still there; then its password. Error: Other "účet
// neexistuje".
Result<Profile> dav_remove(const Store& store, std::string_view id);

}  // namespace tarvion

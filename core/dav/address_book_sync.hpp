// Filling the contacts table from a DAV account's enabled address books.
//
// The account's rows are replaced only after every enabled book answered with a whole
// multistatus, so a failed or unreadable reply leaves the earlier rows in place; the
// other books are still written, over the earlier rows, and the failure is answered. A
// book too large for one reply is listed and then asked for in batches (card_batches),
// a batch still too large in halves, so memory stays within one reply's limit whatever
// the cards hold. The rows are written under the profile lock and only while the account
// is still in the settings document: an account removed meanwhile gets no rows back.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "base/core_error.hpp"
#include "dav/vcard_contacts.hpp"
#include "profile/profile_dav.hpp"
#include "store/store.hpp"

namespace tarvion {

// Every card of one address book.
Result<std::vector<VCardFields>> address_book_cards(const DavAccount& account, const Collection& book);

// The number of rows stored for the account. Errors: Other kNoDavAccount, the store's, or
// Other with the failed books' errors joined by " · " (the other books' rows written).
Result<size_t> sync_dav_contacts(const Store& store, std::string_view account_id);

}  // namespace tarvion

#include "dav/address_book_sync.hpp"

#include <algorithm>
#include <optional>
#include <string>

#include "base/ascii.hpp"
#include "dav/card_batches.hpp"
#include "dav/collection_report.hpp"
#include "dav/dav_account.hpp"
#include "dav/dav_request.hpp"
#include "dav/dav_xml.hpp"
#include "dav/multistatus_stream.hpp"
#include "profile/profile_store.hpp"
#include "store/store_contacts.hpp"

namespace tarvion {
namespace {

// A resource holds one card, yet a server that keeps what it was sent may hold more in one:
// each after the first is told apart by its place there, so none of them shares an id.
void add_cards(std::vector<VCardFields>& into, const StreamedValue& value) {
  size_t place = 0;
  for (auto& card : read_vcards(value.text)) {
    card.href = place == 0 ? value.href : value.href + "#" + std::to_string(place);
    ++place;
    into.push_back(std::move(card));
  }
}

// The cards of the hrefs [from, to), asked together.
Status multiget(const DavAccount& account, const Collection& book, const std::vector<std::string>& hrefs, size_t from,
                size_t to, std::vector<VCardFields>& into) {
  return streamed_report(account, book, addressbook_multiget(hrefs, from, to), "0", "address-data",
                         [&](StreamedValue v) { add_cards(into, v); });
}

bool has_account(const Profile& p, std::string_view id) {
  return std::any_of(p.dav.begin(), p.dav.end(), [&](const DavAccount& a) { return a.id == id; });
}

}  // namespace

// In one addressbook-query read as it arrives: a book with photos is tens of megabytes
// and only its cards' fields are kept, and one query costs servers far less than many
// multigets (Xandikos looks every asked href up through the whole book: 25 cards of 5,000
// take as long as the whole book). A book past even the streamed bound is listed and then
// asked for in batches.
Result<std::vector<VCardFields>> address_book_cards(const DavAccount& account, const Collection& book) {
  std::vector<VCardFields> cards;
  auto streamed = streamed_report(account, book, kAddressbookQuery, "1", "address-data",
                                  [&](StreamedValue v) { add_cards(cards, v); });
  if (streamed) return cards;
  if (streamed.error().id != ErrorId::DavStreamTooLong) return fail(std::move(streamed.error()));
  cards.clear();
  auto auth = dav_authorization(account);
  if (!auth) return fail(std::move(auth.error()));
  auto listing = dav_request("PROPFIND", book.href, *auth, "1", kCardListing);
  if (!listing) return fail(std::move(listing.error()));
  auto hrefs = card_hrefs(*listing);
  if (!hrefs) return fail(not_multistatus(*listing, false));
  for (size_t at = 0; at < hrefs->size(); at += kMultigetBatch)
    if (auto st = multiget(account, book, *hrefs, at, std::min(hrefs->size(), at + kMultigetBatch), cards); !st)
      return fail(std::move(st.error()));
  return cards;
}

Result<size_t> sync_dav_contacts(const Store& store, std::string_view id) {
  auto profile = load_profile(store);
  if (!profile) return fail(profile.error());
  auto account = std::find_if(profile->dav.begin(), profile->dav.end(), [&](const DavAccount& a) { return a.id == id; });
  if (account == profile->dav.end()) return fail(filled_error(CoreErrorKind::Other, ErrorId::AccountMissing));
  std::vector<ContactEntry> rows;
  std::vector<std::string> earlier;  // the same cards' ids of an earlier form, which their rows replace
  std::vector<std::string> errors;
  std::optional<CoreError> first;
  for (const auto& book : account->addressbooks) {
    if (!book.enabled) continue;
    auto cards = address_book_cards(*account, book);
    if (!cards) {
      errors.push_back(core_error_display(cards.error()));
      if (!first) first = std::move(cards.error());
      continue;
    }
    for (const auto& card : *cards) {
      rows.push_back(contact_from_card(account->id, book.href, card));
      for (auto& id : earlier_card_ids(account->id, book.href, card)) earlier.push_back(std::move(id));
    }
  }
  ProfileLock hold;
  auto now = load_profile(store);
  if (!now) return fail(now.error());
  if (!has_account(*now, id))
    return fail(filled_error(CoreErrorKind::Other, ErrorId::AccountMissing));  // removed meanwhile
  if (errors.empty()) {
    if (auto st = replace_contacts(store, dav_key(id), rows); !st) return fail(st.error());
    return rows.size();
  }
  // A book that failed keeps its earlier rows: the others' cards are written over them,
  // and nothing is removed until every book answers again.
  if (auto st = upsert_contacts(store, dav_key(id), rows, earlier); !st) return fail(st.error());
  return fail(joined_error(*first, join_texts(errors, " · ")));
}

}  // namespace tarvion

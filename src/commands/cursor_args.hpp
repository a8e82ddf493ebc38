// Where a list's page is asked to begin: a row of the list as the front end names it, or the
// list's oldest end.
#pragma once

#include <expected>
#include <optional>

#include "dispatch.hpp"
#include "store/store_messages.hpp"

namespace tarvion::app {

// The row below which older mail is wanted: afterDate with afterUid, or neither for the
// folder's first page.
std::expected<std::optional<ListCursor>, Failure> cursor_args(const Args& args);
// The first and last rows of the band a list holds of a folder: topDate, topUid, lowDate
// and lowUid, or none of them.
struct BandEnds {
  ListCursor top, low;
};
std::expected<std::optional<BandEnds>, Failure> band_args(const Args& args);
// A folder's page: below afterDate with afterUid, above beforeDate with beforeUid, the oldest
// rows with oldest: true, or with none of them the first page; two of them at once cannot
// name one page.
std::expected<ListPage<ListCursor>, Failure> page_args(const Args& args);
// All inboxes' page: the same, each row with its account (afterAccount, beforeAccount), since
// a UID names a message of one account only.
std::expected<ListPage<InboxCursor>, Failure> inbox_page_args(const Args& args);

}  // namespace tarvion::app

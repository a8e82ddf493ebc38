// Asking an address book for its cards in batches, for books whose one addressbook-query
// reply would pass the reply limit (photos make cards large): a depth-1 listing of the
// card hrefs, then addressbook-multiget REPORTs of a few hrefs each.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvion {

// Cards asked for in one multiget; a reply that is still too long is asked again in halves.
inline constexpr size_t kMultigetBatch = 25;

// The listing of a book's members with their resource types, so that sub-collections stay out.
inline constexpr std::string_view kCardListing =
    R"(<d:propfind xmlns:d="DAV:"><d:prop><d:resourcetype/><d:getetag/></d:prop></d:propfind>)";

// The hrefs of the members that are no collection, in reply order; nothing unless the
// reply is one whole multistatus.
std::optional<std::vector<std::string>> card_hrefs(std::string_view listing);

// The addressbook-multiget of hrefs[from, to), each href escaped for XML.
std::string addressbook_multiget(const std::vector<std::string>& hrefs, size_t from, size_t to);

}  // namespace tarvion

// Asking one collection of a DAV account: the account's Authorization (its password read
// from the vault for each request, so a changed password is used at once) and a REPORT of
// a body read as it arrives, each item of it within its own limit.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/core_error.hpp"
#include "dav/multistatus_stream.hpp"
#include "profile/profile_dav.hpp"

namespace tarvion {

// "Basic …" of the account's user name and the password in the vault.
Result<std::string> dav_authorization(const DavAccount& account);

// What a reply that is not one whole multistatus is said to be: a web page as such (a
// login page above all), else kNotMultistatus.
CoreError not_multistatus(std::string_view reply, bool calendar);

// What of one item (a card, a calendar object) is read: its lines past this (a photo, an
// attachment, which no contact row or shown event needs) are left out of it, and the rest
// of it and of the collection is read on.
inline constexpr size_t kItemLimit = size_t{1} << 20;

// The REPORT of `body` to the collection, its reply read as it arrives: every value of the
// property `name` to `on_value`, each within kItemLimit. Errors: not_multistatus for a reply
// that is no whole multistatus (a calendar's for "calendar-data"), the transfer's own
// failure otherwise (a connection broken half-way as such), DavStreamTooLong past 1 GiB.
Status streamed_report(const DavAccount& account, const Collection& c, std::string_view body, std::string_view depth,
                       std::string_view name, const MultistatusStream::OnValue& on_value);

// The notice of an item read without some of its lines: "„{title}“ má viac ako 1 MiB,
// načítané bez {what}", what was left out in Slovak ("prílohy, popisu"); the title is the
// item's `title_property` (FN, SUMMARY), else its href.
std::string shed_notice(const StreamedValue& item, std::string_view title_property);

}  // namespace tarvion

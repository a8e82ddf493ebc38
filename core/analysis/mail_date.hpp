// A Date field read without GMime where its form leaves no room for reading it two ways:
// GMime's reader builds a time zone object for every date it reads, which costs more than
// reading the date, and a mailbox's dates are nearly all of the one form written below.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tarvion {

// Seconds since the epoch of "[Dow, ]D[D] Mon YYYY HH:MM[:SS] +HHMM[ (comment)]" as RFC 5322
// writes it: English day and month names as the standard spells them, a four-digit year
// from 1969 (GMime reads no earlier year), a real calendar day and time of day, a numeric
// zone. Any other form (named zones, two-digit years, a missing zone, text the grammar does
// not have) gives nothing, and the caller asks GMime, whose reading of such forms is the
// one to keep.
std::optional<int64_t> plain_mail_date(std::string_view value);

}  // namespace tarvion

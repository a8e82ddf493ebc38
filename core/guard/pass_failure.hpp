// A failure of one step of a pass over many messages (a rule's action, a spam move), kept as
// the error it was and where it happened: the pass's answer is then the first failure's row,
// and so its kind, rather than texts joined under no row.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/core_error.hpp"

namespace tarvion {

struct PassFailure {
  CoreError error;
  std::string where;  // "účet ja@x.sk, pravidlo „Kôš“"
};

// The error as the user reads it (shown_error), its row's sentence first, then where:
// "IMAP: … (účet ja@x.sk)".
std::string pass_failure_text(const PassFailure& f);

// The outcome of an on-demand pass: the total when above 0, else, when any step failed, the
// failures' texts joined under the first one's row, else 0.
Result<uint64_t> total_or_errors(uint64_t total, const std::vector<PassFailure>& errors);

}  // namespace tarvion

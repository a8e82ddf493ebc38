// Checks and quoting of command arguments. A rejected argument is reported before anything
// is written, so the session stays usable and its tag counter unchanged.
#pragma once

#include <string>
#include <string_view>

#include "tarvion/imap/error.hpp"

namespace tarvion::imap {

// The text between double quotes, backslashes doubled and double quotes escaped; a control
// character (the first of them) fails with Validate. Other bytes, non-ASCII included, pass
// unchanged.
ImapResult<std::string> quote_imap_argument(std::string_view text);
// The text unchanged, or Validate with its first CR or LF.
ImapResult<std::string> reject_line_break_argument(std::string_view text);
// The text unchanged, or Validate with its first CR, LF or NUL: what no command line carries.
ImapResult<std::string> reject_unsendable_argument(std::string_view text);
// The text unchanged, or Validate with its first control character (below 0x20, or DEL). No
// mailbox name, search text, user name or password has one, and a server that cuts a name
// at its NUL would act on another mailbox.
ImapResult<std::string> reject_control_argument(std::string_view text);
// The text unchanged, or Validate with its first tab, LF, form feed, CR or space.
ImapResult<std::string> reject_whitespace_argument(std::string_view text);

// True when the text has a byte that an IMAP4rev1 quoted string cannot carry (NUL or 8-bit),
// so it has to travel as a literal.
bool needs_literal(std::string_view text);

}  // namespace tarvion::imap

// One mailbox as typed by the user: "addr" or "Display Name <addr>". The parts are kept
// apart so that a header is always built from a name and an address, never by
// re-parsing a joined text.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace tarvion {

struct Mailbox {
  std::string name;     // display name, unquoted; CR, LF and other controls removed
  std::string address;  // local@domain
  bool operator==(const Mailbox&) const = default;
};

// Texts: "Missing domain or user", "Unbalanced angle bracket", "Invalid email user",
// "Invalid email domain", "Invalid input".
std::expected<Mailbox, std::string> parse_mailbox(std::string_view text);
// A mailbox from its parts, the address checked the same way.
std::expected<Mailbox, std::string> make_mailbox(std::string_view name, std::string_view address);

// The address as it travels, in the envelope and in the header alike: the local part as
// typed, a domain that is not ASCII as its A-labels (IDNA2008 through UTS #46,
// non-transitional, with the bidi and joiner rules). Nothing when the domain is no valid
// internationalised name (or an A-label that does not decode).
std::optional<std::string> transport_address(std::string_view address);
// The local part is not ASCII: only a server that offers SMTPUTF8 can carry the address.
bool needs_smtputf8(std::string_view address);

// Without U+0000-U+001F and U+007F-U+009F.
std::string strip_controls(std::string_view text);

}  // namespace tarvion

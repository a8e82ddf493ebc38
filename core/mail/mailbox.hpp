// One mailbox as typed by the user: "addr" or "Display Name <addr>". The parts are kept
// apart so that a header is always built from a name and an address, never by
// re-parsing a joined text.
#pragma once

#include <expected>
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

// Without U+0000-U+001F and U+007F-U+009F.
std::string strip_controls(std::string_view text);

}  // namespace tarvion

// The plain-text exchange before a STARTTLS handshake, as our mail clients speak it, for
// the probe that judges a server the way the program connects to it. IMAP: the greeting,
// then "V0 STARTTLS". SMTP: the greeting, EHLO, then STARTTLS. Lines are bounded and the
// whole exchange must end before the deadline; what the server sent is never kept.
#pragma once

#include <chrono>
#include <expected>
#include <string>
#include <string_view>

#include "tls/net_socket.hpp"

namespace tarvion {

// Empty on success; otherwise the failing step's text.
std::expected<void, std::string> imap_starttls_prelude(Socket& socket, std::chrono::milliseconds deadline);
std::expected<void, std::string> smtp_starttls_prelude(Socket& socket, std::string_view ehlo_name,
                                                       std::chrono::milliseconds deadline);

}  // namespace tarvion

// The NAMESPACE command (RFC 2342): where the user's own folders, other users' and shared
// folders live on the server, each as a name prefix with its hierarchy delimiter.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarvion/imap/client.hpp"

namespace tarvion::imap {

struct NamespaceDescriptor {
  std::string prefix;                    // e.g. "INBOX." or "" (exactly as sent)
  std::optional<std::string> delimiter;  // none for NIL (a flat namespace)
  bool operator==(const NamespaceDescriptor&) const = default;
};

struct Namespaces {
  std::vector<NamespaceDescriptor> personal;
  std::vector<NamespaceDescriptor> other_users;
  std::vector<NamespaceDescriptor> shared;
  bool operator==(const Namespaces&) const = default;
};

// The first "* NAMESPACE" response of a reply; none when the reply has none or it does not
// read (quoted strings and NIL; extension data after a descriptor is skipped).
std::optional<Namespaces> parse_namespace_reply(std::string_view reply);

// "NAMESPACE"; a server that refuses the command (or answers no data) gives an error, and
// the session stays usable after a NO or BAD.
ImapResult<Namespaces> session_namespace(ImapSession& s);

}  // namespace tarvion::imap

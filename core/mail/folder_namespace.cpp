#include "mail/folder_namespace.hpp"

#include "base/ascii.hpp"

namespace tarvion {

namespace {

bool is_inbox(std::string_view name) { return name.size() == 5 && equals_ci(name, "INBOX"); }

// The prefix's length when the name lies in that namespace, else none (-1). INBOX's own
// spelling is matched without regard to case, as servers treat it.
long match_length(const imap::NamespaceDescriptor& d, std::string_view name) {
  std::string_view prefix = d.prefix;
  if (prefix.empty()) return 0;
  auto starts = [&](std::string_view p) {
    if (name.size() < p.size()) return false;
    if (p.size() >= 5 && starts_with_ci(p, "INBOX")) return equals_ci(name.substr(0, 5), p.substr(0, 5)) && name.substr(5, p.size() - 5) == p.substr(5);
    return name.substr(0, p.size()) == p;
  };
  if (starts(prefix)) return static_cast<long>(prefix.size());
  // The namespace's own root ("user" for "user.").
  if (d.delimiter && prefix.ends_with(*d.delimiter)) {
    std::string_view root = prefix.substr(0, prefix.size() - d.delimiter->size());
    if (name.size() == root.size() && starts(root)) return static_cast<long>(root.size());
  }
  return -1;
}

}  // namespace

imap::Namespaces session_namespaces(imap::ImapSession& s) {
  auto got = imap::session_namespace(s);
  if (got && !got->personal.empty()) return *got;
  imap::Namespaces flat;
  flat.personal.push_back({"", std::nullopt});
  return flat;
}

std::string folder_space(const imap::Namespaces& ns, std::string_view name) {
  if (is_inbox(name)) return std::string(kPersonalSpace);
  long best = -1;
  std::string_view space = kPersonalSpace;
  auto consider = [&](const std::vector<imap::NamespaceDescriptor>& list, std::string_view which) {
    for (const auto& d : list) {
      long n = match_length(d, name);
      if (n > best) best = n, space = which;
    }
  };
  consider(ns.personal, kPersonalSpace);
  consider(ns.other_users, kOtherUsersSpace);
  consider(ns.shared, kSharedSpace);
  // A name no namespace claims: the server's own business, shown as the user's.
  return std::string(best < 0 ? kPersonalSpace : space);
}

std::string personal_folder_name(const imap::Namespaces& ns, std::string_view name) {
  if (is_inbox(name) || ns.personal.empty()) return std::string(name);
  const imap::NamespaceDescriptor& own = ns.personal.front();
  if (own.prefix.empty() || match_length(own, name) >= 0) {
    // Already the user's (or a server with its folders at the top): only a foreign name
    // must move below the prefix.
    if (folder_space(ns, name) == kPersonalSpace) return std::string(name);
  }
  std::string out = own.prefix;
  std::string delimiter = own.delimiter.value_or("/");
  for (char c : name) {
    if (c == '/') out += delimiter;
    else out += c;
  }
  return out;
}

}  // namespace tarvion

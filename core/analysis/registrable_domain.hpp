// Which organisation a host name belongs to, by the Public Suffix List (libpsl's built-in
// copy): "a.duckdns.org" and "b.duckdns.org" are two tenants of one provider, not one
// organisation, while "mail.firma.co.uk" and "www.firma.co.uk" are one.
#pragma once

#include <string>
#include <string_view>

namespace tarvion {

// The registrable part of a host name, lower case ("mail.firma.co.uk" -> "firma.co.uk");
// empty for a public suffix itself ("co.uk", "github.io"), an address literal, a name with
// an empty label, or nothing at all.
std::string registrable_domain(std::string_view host);

// Both names have a registrable part and it is the same one.
bool same_registrable_domain(std::string_view a, std::string_view b);

// One organisation: the same registrable domain, or (for names that have none) the very
// same name.
bool same_organisation(std::string_view a, std::string_view b);

}  // namespace tarvion

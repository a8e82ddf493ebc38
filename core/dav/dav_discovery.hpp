// CardDAV and CalDAV discovery: from a server address, a user name and a password to the
// user's address books or calendars, by the standard chain of PROPFIND requests (the
// current user's principal, its home set, a depth-1 listing of the home set). Only
// adding a DAV account runs it; nothing is stored here.
//
// The principal is asked in the order of RFC 6764: of the address itself (a bare server
// at its root), then of the server's well-known path for the kind; iCloud and Fastmail
// only at the well-known path. The principal and home-set hrefs are resolved against the
// start URL (the one that answered the principal), the listed collections against the
// home that listed them. The password only
// goes where password_may_follow allows (the start's origin, or https on a host of the
// same registrable domain): a principal or home set elsewhere ends discovery with
// kDavOtherOrigin, and a listed collection elsewhere is left out, since the later queries
// could not carry the password there either. Collection hrefs never keep the user and
// password parts of the address they were found from.
#pragma once

#include <string_view>
#include <vector>

#include "base/core_error.hpp"
#include "profile/profile_dav.hpp"

namespace tarvion {

inline constexpr std::string_view kDavNoPrincipal = error_kind_sentence(ErrorId::DavNoPrincipal);
inline constexpr std::string_view kDavNoHomeSet = error_kind_sentence(ErrorId::DavNoHomeSet);
// Followed by the other origin.
inline constexpr std::string_view kDavOtherOrigin = error_kind_lead(ErrorId::DavOtherOrigin);
// The namespace in which CalDAV servers publish calendar-color.
inline constexpr std::string_view kAppleIcalNamespace = "http://apple.com/ns/ical/";

// What the kind selects: "carddav" the first column, any other kind the second.
struct DavKind {
  std::string_view well_known;    // "/.well-known/carddav" | "/.well-known/caldav"
  std::string_view home_set;      // "addressbook-home-set" | "calendar-home-set"
  std::string_view resource;      // "addressbook" | "calendar"
  std::string_view namespace_uri; // "urn:ietf:params:xml:ns:carddav" | "...:caldav"
  std::string_view word;          // "adresár" | "kalendár", for "žiadny {} na serveri"
};
DavKind dav_kind(std::string_view kind);

// The URL whose failure discovery reports when no address answers the principal: the URL
// as typed when it has a path (a trailing "/" kept), else the URL without trailing "/"
// followed by the kind's well-known path, as for the providers that want it (iCloud,
// Fastmail) whatever their path.
std::string dav_start_url(const DavKind& kind, std::string_view url);

// A non-empty list of collections in the order the server listed them, or the error of
// the failing request, kDavNoPrincipal, kDavNoHomeSet, kDavOtherOrigin or
// "žiadny {} na serveri".
Result<std::vector<Collection>> dav_discover(std::string_view kind, std::string_view url, std::string_view user,
                                             std::string_view password);

}  // namespace tarvion

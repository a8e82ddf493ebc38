#include "dav/dav_discovery.hpp"

#include <algorithm>

#include "base/ascii.hpp"
#include "base/utf8.hpp"
#include "dav/dav_address.hpp"
#include "dav/dav_request.hpp"
#include "dav/dav_xml.hpp"
#include "dav/web_page_reply.hpp"
#include "http/http_client.hpp"

namespace tarvion {
namespace {

constexpr std::string_view kPrincipalQuery =
    R"(<d:propfind xmlns:d="DAV:"><d:prop><d:current-user-principal/></d:prop></d:propfind>)";
constexpr size_t kColorChars = 7;

std::string home_set_query(const DavKind& kind) {
  return R"(<d:propfind xmlns:d="DAV:" xmlns:c=")" + std::string(kind.namespace_uri) + R"("><d:prop><c:)" +
         std::string(kind.home_set) + R"(/></d:prop></d:propfind>)";
}

std::string listing_query() {
  return R"(<d:propfind xmlns:d="DAV:" xmlns:x=")" + std::string(kAppleIcalNamespace) +
         R"("><d:prop><d:displayname/><d:resourcetype/><x:calendar-color/></d:prop></d:propfind>)";
}

// The href inside the first element of that name, resolved against the address that was
// asked (a relative href names a place relative to it).
std::optional<std::string> property_href(const DavXml& reply, std::string_view property, std::string_view asked) {
  XmlNode element = xml_find_element(reply.root(), property);
  if (!element) return std::nullopt;
  auto href = xml_element_text(element, "href");
  if (!href) return std::nullopt;
  return resolve_href(asked, *href);
}

Status may_follow_or_refuse(std::string_view start, std::string_view target) {
  if (password_may_follow(start, target)) return {};
  std::string origin = http::origin_of(target);
  return fail(filled_error(CoreErrorKind::Other, ErrorId::DavOtherOrigin,
                           {origin.empty() ? without_userinfo(target) : origin}));
}

// An address book or a calendar: its resource type holds that element itself. A name
// that merely contains the word is something else (DAViCal's calendar-proxy-read and
// -write principals are collections of calendar users, not calendars).
bool is_of_kind(XmlNode response, const DavKind& kind) {
  XmlNode type = xml_find_element(response, "resourcetype");
  if (!type) return false;
  for (const auto& name : xml_child_names(type))
    if (equals_ci(name, kind.resource)) return true;
  return false;
}

std::string last_segment(std::string_view href) {
  while (href.ends_with('/')) href.remove_suffix(1);
  if (size_t slash = href.rfind('/'); slash != std::string_view::npos) href.remove_prefix(slash + 1);
  return std::string(href);
}

// Where the user's principal was found: the address that answered and the principal.
struct PrincipalAt {
  std::string start, principal;
};

Result<PrincipalAt> principal_at(const DavKind& kind, std::string_view start, std::string_view auth) {
  auto reply = dav_request("PROPFIND", start, auth, "0", kPrincipalQuery);
  if (!reply) return fail(std::move(reply.error()));
  auto principal = property_href(DavXml(*reply), "current-user-principal", start);
  // A web page at the address (a login form above all) is said as such.
  if (!principal)
    return fail(web_page_error(*reply, kind.resource == "calendar")
                    .value_or(filled_error(CoreErrorKind::Other, ErrorId::DavNoPrincipal)));
  return PrincipalAt{std::string(start), std::move(*principal)};
}

bool provider_wants_well_known(std::string_view base) {
  return base.ends_with(".icloud.com") || base.ends_with(".fastmail.com");
}

// The scheme and authority of an address, as written: "https://host:port" of
// "https://host:port/path".
std::string_view server_of(std::string_view url) {
  size_t scheme = url.find("://");
  if (scheme == std::string_view::npos) return url;
  return url.substr(0, url.find('/', scheme + 3));
}

// The principal in the order of RFC 6764: the address as given, whose own
// current-user-principal many servers answer at their root, then the server's well-known
// path for the kind, which servers without it answer with 404. The providers that want
// the well-known path are asked there alone. When neither answers, the failure shown is
// that of the address asked first until now: the well-known path of a bare server, the
// given address of one with a path.
Result<PrincipalAt> find_principal(const DavKind& kind, std::string_view url, std::string_view auth) {
  std::string_view base = url;
  while (base.ends_with('/')) base.remove_suffix(1);
  if (provider_wants_well_known(base)) return principal_at(kind, std::string(base) + std::string(kind.well_known), auth);
  const std::string given = dav_start_url(kind, url);
  const std::string well_known = std::string(server_of(base)) + std::string(kind.well_known);
  if (given == well_known) {  // a bare server
    if (auto at_root = principal_at(kind, std::string(base) + "/", auth)) return at_root;
    return principal_at(kind, well_known, auth);
  }
  auto as_given = principal_at(kind, given, auth);
  if (as_given) return as_given;
  if (auto known = principal_at(kind, well_known, auth)) return known;
  return as_given;
}

}  // namespace

DavKind dav_kind(std::string_view kind) {
  if (kind == "carddav")
    return {"/.well-known/carddav", "addressbook-home-set", "addressbook", "urn:ietf:params:xml:ns:carddav",
            "adresár"};
  return {"/.well-known/caldav", "calendar-home-set", "calendar", "urn:ietf:params:xml:ns:caldav", "kalendár"};
}

std::string dav_start_url(const DavKind& kind, std::string_view url) {
  std::string_view base = url;
  while (base.ends_with('/')) base.remove_suffix(1);
  bool provider = provider_wants_well_known(base);
  bool server_only = std::count(base.begin(), base.end(), '/') < 3;
  // An address with a path is asked exactly as typed: behind a reverse proxy "/dav/r" and
  // "/dav/r/" are different places.
  if (!provider && !server_only) return std::string(url);
  return std::string(base) + std::string(kind.well_known);
}

Result<std::vector<Collection>> dav_discover(std::string_view kind_name, std::string_view url, std::string_view user,
                                             std::string_view password) {
  const DavKind kind = dav_kind(kind_name);
  const std::string auth = basic_auth_header(user, password);
  auto found_principal = find_principal(kind, url, auth);
  if (!found_principal) return fail(std::move(found_principal.error()));
  const std::string start = std::move(found_principal->start);
  const std::string principal = std::move(found_principal->principal);
  if (auto ok = may_follow_or_refuse(start, principal); !ok) return fail(std::move(ok.error()));

  auto home_reply = dav_request("PROPFIND", principal, auth, "0", home_set_query(kind));
  if (!home_reply) return fail(std::move(home_reply.error()));
  auto home = property_href(DavXml(*home_reply), kind.home_set, principal);
  if (!home) return fail(filled_error(CoreErrorKind::Other, ErrorId::DavNoHomeSet));
  if (auto ok = may_follow_or_refuse(start, *home); !ok) return fail(std::move(ok.error()));

  auto listing = dav_request("PROPFIND", *home, auth, "1", listing_query());
  if (!listing) return fail(std::move(listing.error()));
  DavXml doc(*listing);
  std::vector<Collection> found;
  for (XmlNode response : split_multistatus(doc)) {
    if (!is_of_kind(response, kind)) continue;
    auto href = response_href(response);
    if (!href) continue;
    // Against the home that listed it: a home on a provider's per-user host lists paths
    // of that host (the same origin as the start otherwise, so the same result).
    std::string absolute = resolve_href(*home, *href);
    if (!password_may_follow(start, absolute)) continue;
    Collection c;
    // Collections are kept in the settings document: a password typed into the address
    // must not travel along (the queries carry their own Authorization anyway).
    c.href = without_userinfo(absolute);
    auto name = xml_element_text(response, "displayname");
    c.name = name ? std::move(*name) : last_segment(*href);
    c.enabled = true;
    c.color = std::string(utf8_prefix(xml_element_text(response, "calendar-color").value_or(""), kColorChars));
    found.push_back(std::move(c));
  }
  if (found.empty()) return fail(filled_error(CoreErrorKind::Other, ErrorId::DavNothingFound, {kind.word}));
  return found;
}

}  // namespace tarvion

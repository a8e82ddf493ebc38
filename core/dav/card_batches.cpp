/*
 * Works on both sides of a batched card fetch: it picks the card hrefs out of a listing, and
 * writes a slice of such a list into the body of the next request.
 */
#include "dav/card_batches.hpp"

#include "base/ascii.hpp"
#include "dav/dav_xml.hpp"

namespace tarvion {
namespace {

// One pass over the input, so the ampersand of an entity just written is not escaped again: "a&b"
// gives "a&amp;b".
std::string xml_escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

bool is_collection(XmlNode response) {
  XmlNode type = xml_find_element(response, "resourcetype");
  for (const auto& name : xml_child_names(type))
    if (equals_ci(name, "collection")) return true;
  return false;
}

}  // namespace

std::optional<std::vector<std::string>> card_hrefs(std::string_view listing) {
  // Checked before parsing, so a cut-off listing gives nullopt and not a shorter list; an empty
  // vector means a whole listing without cards.
  if (!whole_multistatus_values(listing, "href")) return std::nullopt;
  DavXml doc(listing);
  std::vector<std::string> out;
  for (XmlNode response : split_multistatus(doc)) {
    if (is_collection(response)) continue;
    if (auto href = response_href(response); href && !href->empty()) out.push_back(std::move(*href));
  }
  return out;
}

std::string addressbook_multiget(const std::vector<std::string>& hrefs, size_t from, size_t to) {
  std::string body =
      R"(<c:addressbook-multiget xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:carddav"><d:prop><c:address-data/></d:prop>)";
  // `to` may pass the end: with 30 hrefs, 25 to 50 writes the last five.
  for (size_t i = from; i < to && i < hrefs.size(); ++i) body += "<d:href>" + xml_escaped(hrefs[i]) + "</d:href>";
  return body + "</c:addressbook-multiget>";
}

}  // namespace tarvion

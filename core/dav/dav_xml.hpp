// Reading WebDAV multistatus replies with libxml2, namespace-aware: elements are found by
// their local name in any letter case, whatever prefix the server chose or none (a reply
// that declares DAV: as its default namespace reads like one with "D:" everywhere).
//
// An element without any content (<x/>, and so also <x></x>, which XML does not tell
// apart) counts as absent: servers list the properties they do not have that way, in a
// 404 propstat, and the search goes on to the next element of the same name. Text is the
// element's character data with every entity, character reference and CDATA section
// resolved, trimmed of white space.
//
// Hostile replies: no DTD is honoured (a document that brings one is no reply), no
// network access, libxml2's depth and size limits; markup errors are recovered from as
// far as libxml2 can, so one bad byte does not empty a whole address book.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct _xmlDoc;
struct _xmlNode;

namespace tarvion {

using XmlNode = const _xmlNode*;

// One parsed reply; the nodes handed out live as long as it does.
class DavXml {
 public:
  explicit DavXml(std::string_view text);
  XmlNode root() const;  // null when the text holds no document

 private:
  struct Free {
    void operator()(_xmlDoc* doc) const;
  };
  std::unique_ptr<_xmlDoc, Free> doc_;
};

// The response elements of a multistatus, in document order (nested ones stay inside).
std::vector<XmlNode> split_multistatus(const DavXml& reply);
// The first element of that name with content, `within` itself included, in document order.
XmlNode xml_find_element(XmlNode within, std::string_view name);
// Its text, or nothing when there is no such element.
std::optional<std::string> xml_element_text(XmlNode within, std::string_view name);
std::string xml_text(XmlNode element);
// The local names of the element's child elements, in order.
std::vector<std::string> xml_child_names(XmlNode element);
// The href of a response: its own child href, else the first one inside it.
std::optional<std::string> response_href(XmlNode response);
// For each response of the reply in order, the text of the named element; responses
// without it add nothing.
std::vector<std::string> multistatus_values(std::string_view reply, std::string_view name);
// The same, but nothing unless the reply is one multistatus document that arrived whole
// (its root is a multistatus and the text ends with that element's closing tag): a caller
// that replaces what it has by the values must not take an error page or a cut-off reply
// for an empty collection.
std::optional<std::vector<std::string>> whole_multistatus_values(std::string_view reply, std::string_view name);

}  // namespace tarvion

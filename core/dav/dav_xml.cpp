#include "dav/dav_xml.hpp"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <climits>
#include <mutex>

#include "base/ascii.hpp"
#include "base/unicode_text.hpp"
#include "base/utf8.hpp"

namespace tarvion {
namespace {

void init_libxml() {
  static std::once_flag once;
  std::call_once(once, [] { xmlInitParser(); });
}

std::string_view local_name(XmlNode node) {
  std::string_view name = node->name ? reinterpret_cast<const char*>(node->name) : "";
  // An undeclared prefix leaves "p:name" as the name.
  if (size_t colon = name.rfind(':'); colon != std::string_view::npos) name.remove_prefix(colon + 1);
  return name;
}

bool is_element(XmlNode node, std::string_view name) {
  return node->type == XML_ELEMENT_NODE && equals_ci(local_name(node), name);
}

// The next node after `node` in document order that is still inside `top`; `descend`
// false passes over node's own children.
XmlNode next_in(XmlNode node, XmlNode top, bool descend) {
  if (descend && node->children) return node->children;
  while (node && node != top) {
    if (node->next) return node->next;
    node = node->parent;
  }
  return nullptr;
}

}  // namespace

void DavXml::Free::operator()(_xmlDoc* doc) const { xmlFreeDoc(doc); }

DavXml::DavXml(std::string_view given) {
  // libxml2 copies some malformed bytes through as they are; every text given out must be
  // UTF-8, so the reply is made valid first (replies from dav_request already are).
  std::string repaired;
  std::string_view text = given;
  if (!utf8_valid(text)) text = repaired = utf8_lossy(text);
  if (text.empty() || text.size() > INT_MAX) return;
  init_libxml();
  xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
  if (!ctxt) return;
  // Entity declarations are dropped where they stand: nothing a reply declares can expand.
  ctxt->sax->entityDecl = nullptr;
  // The reply was read as UTF-8, whatever its declaration says.
  xmlDocPtr doc = xmlCtxtReadMemory(ctxt, text.data(), static_cast<int>(text.size()), nullptr, "UTF-8",
                                    XML_PARSE_RECOVER | XML_PARSE_NONET | XML_PARSE_NOERROR |
                                        XML_PARSE_NOWARNING | XML_PARSE_NOCDATA);
  xmlFreeParserCtxt(ctxt);
  doc_.reset(doc);
  if (doc && (doc->intSubset || doc->extSubset)) doc_.reset();
}

XmlNode DavXml::root() const { return doc_ ? xmlDocGetRootElement(doc_.get()) : nullptr; }

std::vector<XmlNode> split_multistatus(const DavXml& reply) {
  std::vector<XmlNode> out;
  XmlNode top = reply.root();
  for (XmlNode n = top; n;) {
    bool hit = is_element(n, "response") && n->children;
    if (hit) out.push_back(n);
    n = next_in(n, top, !hit);
  }
  return out;
}

XmlNode xml_find_element(XmlNode within, std::string_view name) {
  for (XmlNode n = within; n; n = next_in(n, within, true))
    if (is_element(n, name) && n->children) return n;
  return nullptr;
}

std::string xml_text(XmlNode element) {
  if (!element) return {};
  xmlChar* content = xmlNodeGetContent(element);
  if (!content) return {};
  std::string out(trim_white(reinterpret_cast<const char*>(content)));
  xmlFree(content);
  return out;
}

std::optional<std::string> xml_element_text(XmlNode within, std::string_view name) {
  XmlNode found = xml_find_element(within, name);
  if (!found) return std::nullopt;
  return xml_text(found);
}

std::vector<std::string> xml_child_names(XmlNode element) {
  std::vector<std::string> out;
  if (!element) return out;
  for (XmlNode c = element->children; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE) out.emplace_back(local_name(c));
  return out;
}

std::optional<std::string> response_href(XmlNode response) {
  if (!response) return std::nullopt;
  for (XmlNode c = response->children; c; c = c->next)
    if (is_element(c, "href") && c->children) return xml_text(c);
  return xml_element_text(response, "href");
}

namespace {

std::vector<std::string> values_of(const DavXml& doc, std::string_view name) {
  std::vector<std::string> out;
  for (XmlNode response : split_multistatus(doc))
    if (auto text = xml_element_text(response, name)) out.push_back(std::move(*text));
  return out;
}

}  // namespace

std::vector<std::string> multistatus_values(std::string_view reply, std::string_view name) {
  return values_of(DavXml(reply), name);
}

namespace {

// The text ends with the closing tag of a multistatus (any prefix, any case), or with an
// empty multistatus element, so nothing after it was cut off on the way.
bool ends_with_multistatus_close(std::string_view text) {
  text = trim_white(text);
  size_t open = text.rfind('<');
  if (!text.ends_with('>') || open == std::string_view::npos) return false;
  std::string_view tag = text.substr(open + 1, text.size() - open - 2);
  if (tag.starts_with('/')) {
    tag = trim_white(tag.substr(1));
  } else if (tag.ends_with('/')) {
    tag = tag.substr(0, tag.find_first_of(" \t\r\n/"));
  } else {
    return false;
  }
  if (size_t colon = tag.rfind(':'); colon != std::string_view::npos) tag.remove_prefix(colon + 1);
  return equals_ci(tag, "multistatus");
}

}  // namespace

std::optional<std::vector<std::string>> whole_multistatus_values(std::string_view reply, std::string_view name) {
  DavXml doc(reply);
  XmlNode root = doc.root();
  if (!root || !is_element(root, "multistatus") || !ends_with_multistatus_close(reply)) return std::nullopt;
  return values_of(doc, name);
}

}  // namespace tarvion

/*
 * Feeds literal WebDAV replies to the XML reader and checks what comes out. Two routes are
 * exercised: a parsed DavXml whose nodes are split into responses and searched by element name,
 * and multistatus_values, which goes straight from reply text to a list of values. Both are
 * lenient and give what they can recover or nothing, while whole_multistatus_values adds a verdict
 * on whether the reply was complete. The three sample listings carry the same content, so one set
 * of expected values serves them all.
 */
#include "dav/dav_xml.hpp"

#include <gtest/gtest.h>

namespace tarvion {
namespace {

using Texts = std::vector<std::string>;

// One listing, written the ways servers write it.
constexpr std::string_view kPrefixed = R"(<?xml version="1.0"?>
<d:multistatus xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:carddav">
 <d:response><d:href>/u/</d:href><d:propstat><d:prop><d:displayname>Domov</d:displayname></d:prop></d:propstat></d:response>
 <d:response><d:href>/u/ab/</d:href><d:propstat><d:prop><d:displayname>Kontakty &amp; firmy</d:displayname>
  <c:address-data>BEGIN:VCARD</c:address-data></d:prop></d:propstat></d:response>
</d:multistatus>)";
// A prefix is only a local alias for its namespace URI, so D and C here must read the same as d
// and c above. This one also has no XML declaration.
constexpr std::string_view kCapitalPrefix = R"(<D:multistatus xmlns:D="DAV:" xmlns:C="urn:ietf:params:xml:ns:carddav">
 <D:response><D:href>/u/</D:href><D:propstat><D:prop><D:displayname>Domov</D:displayname></D:prop></D:propstat></D:response>
 <D:response><D:href>/u/ab/</D:href><D:propstat><D:prop><D:displayname>Kontakty &amp; firmy</D:displayname>
  <C:address-data>BEGIN:VCARD</C:address-data></D:prop></D:propstat></D:response>
</D:multistatus>)";
// DAV: elements carry no prefix at all here, and line breaks fall between tags, so neither a fixed
// prefix nor a fixed layout can be relied on.
constexpr std::string_view kDefaultNamespace = R"(<?xml version='1.0' encoding='utf-8'?>
<multistatus xmlns="DAV:" xmlns:CR="urn:ietf:params:xml:ns:carddav"><response><href>/u/</href><propstat><prop>
<displayname>Domov</displayname></prop></propstat></response><response><href>/u/ab/</href><propstat><prop>
<displayname>Kontakty &amp; firmy</displayname><CR:address-data>BEGIN:VCARD</CR:address-data></prop></propstat>
</response></multistatus>)";

TEST(DavXml, PrefixedCapitalAndDefaultNamespaceReadAlike) {
  for (std::string_view reply : {kPrefixed, kCapitalPrefix, kDefaultNamespace}) {
    DavXml doc(reply);
    auto responses = split_multistatus(doc);
    // Stops the test on a wrong count, because the lines below index both responses.
    ASSERT_EQ(responses.size(), 2u) << reply;
    EXPECT_EQ(response_href(responses[0]), "/u/");
    EXPECT_EQ(response_href(responses[1]), "/u/ab/");
    EXPECT_EQ(multistatus_values(reply, "displayname"), (Texts{"Domov", "Kontakty & firmy"}));
    EXPECT_EQ(multistatus_values(reply, "address-data"), (Texts{"BEGIN:VCARD"}));
    // The requested name matches whatever its letter case.
    EXPECT_EQ(multistatus_values(reply, "ADDRESS-DATA"), (Texts{"BEGIN:VCARD"}));
  }
}

// The cases also pin the trimming: outer white space goes, while the line break and angle brackets
// inside CDATA stay as written.
TEST(DavXml, TextResolvesEntitiesReferencesAndCdataOnce) {
  struct Case {
    std::string_view xml, want;
  };
  const Case cases[] = {
      {"<a:x xmlns:a='DAV:'>  &lt;b&gt; &quot;c&quot; &apos;d&apos; &amp;e  </a:x>", "<b> \"c\" 'd' &e"},
      {"<a:x xmlns:a='DAV:'>&amp;lt;</a:x>", "&lt;"},  // one pass: no further
      {"<a:x xmlns:a='DAV:'>&#268;&#x161;</a:x>", "Čš"},
      {"<a:x xmlns:a='DAV:'><![CDATA[BEGIN:VCARD\nFN:<Jo>]]></a:x>", "BEGIN:VCARD\nFN:<Jo>"},
      {"<a:x xmlns:a='DAV:'>\u00a0 Ž \u2003</a:x>", "Ž"},  // Unicode white space trimmed
  };
  for (const auto& c : cases) {
    DavXml doc(c.xml);
    EXPECT_EQ(xml_element_text(doc.root(), "x"), c.want) << c.xml;
  }
}

TEST(DavXml, EmptyElementsCountAsAbsent) {
  DavXml doc(R"(<d:r xmlns:d="DAV:"><d:prop><d:displayname/><d:displayname></d:displayname>
    <d:displayname>Tretí</d:displayname></d:prop><d:resourcetype><d:collection/></d:resourcetype></d:r>)");
  // The search passes over the two displayname elements without text and takes the third.
  EXPECT_EQ(xml_element_text(doc.root(), "displayname"), "Tretí");
  EXPECT_EQ(xml_element_text(doc.root(), "getetag"), std::nullopt);
  // The collection element is present but holds no text, so it reads just like the missing
  // getetag. Its presence shows only through the child names, which is how the next check finds
  // it.
  EXPECT_EQ(xml_element_text(doc.root(), "collection"), std::nullopt);
  EXPECT_EQ(xml_child_names(xml_find_element(doc.root(), "resourcetype")), (Texts{"collection"}));
  // A self-closing response is no response.
  DavXml empty(R"(<d:multistatus xmlns:d="DAV:"><d:response/></d:multistatus>)");
  EXPECT_TRUE(split_multistatus(empty).empty());
}

TEST(DavXml, NestedMarkupIsSearchedAgainWithin) {
  DavXml doc(R"(<multistatus xmlns="DAV:"><response><href>/</href><propstat><prop><current-user-principal>
    <href>/principals/jana/</href></current-user-principal></prop></propstat></response></multistatus>)");
  XmlNode principal = xml_find_element(doc.root(), "current-user-principal");
  ASSERT_NE(principal, nullptr);
  // Searching from the principal node instead of the root is what keeps the response's own href,
  // "/", out of the answer.
  EXPECT_EQ(xml_element_text(principal, "href"), "/principals/jana/");
  // The response's own href comes first in it, the principal's is inside.
  EXPECT_EQ(response_href(split_multistatus(doc).at(0)), "/");
}

// The last two replies hold a well-formed multistatus behind a DOCTYPE, and still give nothing. In
// the first, c would expand to 10 × 10 × 10 = 1,000 characters; in the second the href is plain
// text and uses no entity, yet it is not returned either.
TEST(DavXml, NotXmlOrHostileGivesNothing) {
  for (std::string_view reply : {std::string_view(""), std::string_view("nie je to XML"),
                                 std::string_view("<html><body>Server error</body></html>"),
                                 std::string_view(R"(<?xml version="1.0"?><!DOCTYPE m [<!ENTITY a "aaaaaaaaaa">
<!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;"><!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;">]>
<d:multistatus xmlns:d="DAV:"><d:response><d:href>&c;</d:href></d:response></d:multistatus>)"),
                                 std::string_view(R"(<!DOCTYPE m SYSTEM "file:///etc/passwd"><d:multistatus xmlns:d="DAV:">
<d:response><d:href>/x</d:href></d:response></d:multistatus>)")}) {
    DavXml doc(reply);
    EXPECT_TRUE(split_multistatus(doc).empty()) << reply;
    EXPECT_TRUE(multistatus_values(reply, "href").empty()) << reply;
  }
}

TEST(DavXml, RecoversWhatItCanFromBrokenMarkup) {
  // A control character is not allowed in XML; the responses before it still count.
  std::string reply =
      "<d:multistatus xmlns:d=\"DAV:\"><d:response><d:href>/a/</d:href></d:response>"
      "<d:response><d:href>/b/\x01</d:href></d:response></d:multistatus>";
  auto hrefs = multistatus_values(reply, "href");
  // Only the first href is pinned; what becomes of the one with the control character is left
  // open.
  ASSERT_FALSE(hrefs.empty());
  EXPECT_EQ(hrefs[0], "/a/");
  // Malformed UTF-8 never comes out as it went in.
  auto names = multistatus_values(
      "<d:multistatus xmlns:d=\"DAV:\"><d:response><d:displayname>a\xff\xc5" "b</d:displayname></d:response>"
      "</d:multistatus>",
      "displayname");
  // 0xFF can't occur in UTF-8, and 0xC5 needs a continuation byte but meets "b". Each bad byte
  // becomes one U+FFFD and the "b" survives. The input literal is split before "b" because "\xc5b"
  // would be read as a single escape.
  EXPECT_EQ(names, (Texts{"a\uFFFD\uFFFDb"}));
}

}  // namespace
}  // namespace tarvion

namespace tarvion {
namespace {

TEST(DavXml, WholeMultistatusOnlyFromACompleteDocument) {
  for (std::string_view reply : {kPrefixed, kCapitalPrefix, kDefaultNamespace}) {
    // The added line break shows that white space after the closing tag doesn't make a reply
    // incomplete.
    auto values = whole_multistatus_values(std::string(reply) + "\r\n", "address-data");
    ASSERT_TRUE(values) << reply;
    EXPECT_EQ(*values, Texts{"BEGIN:VCARD"});
  }
  // An empty collection is a whole answer with nothing in it.
  for (std::string_view empty : {R"(<d:multistatus xmlns:d="DAV:"></d:multistatus>)",
                                 "<?xml version='1.0' encoding='utf-8'?>\n<multistatus xmlns=\"DAV:\" />\n"}) {
    auto values = whole_multistatus_values(empty, "address-data");
    ASSERT_TRUE(values) << empty;
    // A result holding an empty list means "complete, with no such values", which callers can tell
    // apart from no result at all.
    EXPECT_TRUE(values->empty());
  }

  // Cuts before the last closing response tag, so the second response has its full address-data
  // but neither it nor the multistatus is closed.
  std::string cut(kPrefixed.substr(0, kPrefixed.rfind("</d:response>")));
  const std::string not_whole[] = {
      "",
      "<html><body>Prihlásenie</body></html>",
      R"(<d:propfind xmlns:d="DAV:"><d:prop/></d:propfind>)",
      cut,                                   // recovered by the parser, but cut off
      std::string(kPrefixed) + "<d:x/>",     // something after the closing tag
      "BEGIN:VCARD\r\nFN:Ján\r\nEND:VCARD",
      R"(<d:multistatus xmlns:d="DAV:"><d:response/>)",
      R"(<d:multistatus xmlns:d="DAV:"><d:response><d:href/>)",
  };
  for (const auto& reply : not_whole) EXPECT_FALSE(whole_multistatus_values(reply, "address-data")) << reply;
  EXPECT_EQ(multistatus_values(cut, "address-data"), Texts{"BEGIN:VCARD"});  // the lenient reader still reads it
}

}  // namespace
}  // namespace tarvion

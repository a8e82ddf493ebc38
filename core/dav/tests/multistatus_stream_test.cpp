#include "dav/multistatus_stream.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "dav/dav_xml.hpp"

namespace tarvion {
namespace {

struct Read {
  std::vector<std::string> values;
  bool whole = false, too_long = false;
};

// The reply fed in pieces of `step` bytes.
Read read(std::string_view reply, size_t step, size_t limit = 1 << 20) {
  Read out;
  MultistatusStream stream("address-data", [&](std::string v) { out.values.push_back(std::move(v)); }, limit);
  for (size_t at = 0; at < reply.size(); at += step)
    if (!stream.feed(reply.substr(at, step))) break;
  out.whole = stream.finish();
  out.too_long = stream.value_too_long();
  return out;
}

TEST(MultistatusStream, ReadsAsTheWholeReaderReadsInAnyPieces) {
  const std::string reply =
      R"(<?xml version="1.0"?><D:multistatus xmlns:D="DAV:" xmlns:C="urn:ietf:params:xml:ns:carddav">)"
      R"(<D:response><D:href>/a/1.vcf</D:href><D:propstat><D:prop><C:address-data>BEGIN:VCARD&#13;
FN:Ján &amp; Eva&#13;
END:VCARD&#13;
</C:address-data></D:prop></D:propstat></D:response>)"
      R"(<D:response><D:href>/a/2.vcf</D:href><D:propstat><D:prop><C:ADDRESS-DATA/></D:prop></D:propstat></D:response>)"
      R"(<response xmlns="DAV:"><propstat><prop><address-data xmlns="urn:ietf:params:xml:ns:carddav"><![CDATA[BEGIN:VCARD
FN:Žofia
END:VCARD]]></address-data></prop></propstat></response></D:multistatus>)";
  const auto want = multistatus_values(reply, "address-data");
  ASSERT_EQ(want.size(), 2u);
  for (size_t step : {size_t{1}, size_t{7}, size_t{64}, reply.size()}) {
    Read got = read(reply, step);
    EXPECT_EQ(got.values, want) << step;
    EXPECT_TRUE(got.whole) << step;
  }
}

TEST(MultistatusStream, CutRepliesPagesDtdsAndLongValues) {
  const std::string card = "<d:response><d:propstat><d:prop><c:address-data>BEGIN:VCARD\nFN:A\nEND:VCARD"
                           "</c:address-data></d:prop></d:propstat></d:response>";
  const std::string open = R"(<d:multistatus xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:carddav">)";
  struct Case {
    std::string reply;
    size_t values;
    bool whole, too_long;
  } cases[] = {
      {open + card + card + "</d:multistatus>", 2, true, false},
      {open + card + card, 2, false, false},  // cut off: the values read, but not whole
      {"<html><body>Prihlásenie</body></html>", 0, false, false},
      {"<!DOCTYPE d:multistatus [<!ENTITY x \"y\">]>" + open + card + "</d:multistatus>", 0, false, false},
      {open + "<d:response><c:address-data>" + std::string(5000, 'x') + "</c:address-data></d:response></d:multistatus>",
       0, false, true},
  };
  for (const auto& c : cases) {
    Read got = read(c.reply, 100, 4096);
    EXPECT_EQ(got.values.size(), c.values) << c.reply.substr(0, 60);
    EXPECT_EQ(got.whole, c.whole) << c.reply.substr(0, 60);
    EXPECT_EQ(got.too_long, c.too_long) << c.reply.substr(0, 60);
  }
}

}  // namespace
}  // namespace tarvion

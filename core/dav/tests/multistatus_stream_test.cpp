#include "dav/multistatus_stream.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "base/utf8.hpp"
#include "dav/dav_xml.hpp"

namespace tarvion {
namespace {

struct Read {
  std::vector<std::string> values, hrefs, shed;
  bool whole = false;
};

// The reply fed in pieces of `step` bytes.
Read read(std::string_view reply, size_t step, size_t limit = 1 << 20, std::string_view name = "address-data") {
  Read out;
  MultistatusStream stream(
      name,
      [&](StreamedValue v) {
        out.values.push_back(std::move(v.text));
        out.hrefs.push_back(std::move(v.href));
        for (auto& p : v.shed) out.shed.push_back(std::move(p));
      },
      limit);
  for (size_t at = 0; at < reply.size(); at += step)
    if (!stream.feed(reply.substr(at, step))) break;
  out.whole = stream.finish();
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
    EXPECT_EQ(got.hrefs, (std::vector<std::string>{"/a/1.vcf", ""})) << step;
    EXPECT_TRUE(got.whole) << step;
  }
}

// A server's stray byte that is no UTF-8 (a Latin-1 card pasted in) reaches a card as the
// whole reader gives it: repaired, never as it came.
TEST(MultistatusStream, MalformedUtf8IsRepairedAsTheWholeReaderRepairsIt) {
  const std::string reply =
      "<d:multistatus xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:carddav\"><d:response>"
      "<d:href>/a/\xa6.vcf</d:href><d:propstat><d:prop><c:address-data>BEGIN\xa6VCARD&#13;\nFN:Eva \xc3&#13;\n"
      "END:VCARD</c:address-data></d:prop></d:propstat></d:response></d:multistatus>";
  const auto want = multistatus_values(reply, "address-data");
  ASSERT_EQ(want.size(), 1u);
  for (size_t step : {size_t{1}, size_t{5}, reply.size()}) {
    Read got = read(reply, step);
    EXPECT_EQ(got.values, want) << step;
    ASSERT_EQ(got.hrefs.size(), 1u);
    EXPECT_TRUE(utf8_valid(got.hrefs[0])) << step;
  }
  // Repaired, a byte is three: an item that was just within its limit is held to it again.
  const std::string card = "BEGIN:VCARD\r\nFN:Eva \xc4\r\nNOTE:" + std::string(40, 'N') + "\r\nEND:VCARD";
  const std::string tight =
      "<d:multistatus xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:carddav\"><d:response>"
      "<d:href>/a/1.vcf</d:href><d:propstat><d:prop><c:address-data>" +
      card + "</c:address-data></d:prop></d:propstat></d:response></d:multistatus>";
  // The size the item has as it arrives: the repaired one less the two bytes the repair adds.
  const size_t limit = read(tight, tight.size()).values.at(0).size() - 2;
  for (size_t step : {size_t{3}, tight.size()}) {
    Read got = read(tight, step, limit);
    ASSERT_EQ(got.values.size(), 1u) << step;
    EXPECT_LE(got.values[0].size(), limit) << step;
    EXPECT_TRUE(utf8_valid(got.values[0])) << step;
    EXPECT_EQ(got.shed, std::vector<std::string>{"NOTE"}) << step;
  }
}

// An item past the limit loses its longest lines, wherever they stand and however they
// arrive, and the rest of it and of the reply is read on.
TEST(MultistatusStream, AnItemPastItsLimitLosesItsLongestLines) {
  const std::string photo = "PHOTO;ENCODING=b;TYPE=JPEG:" + std::string(6000, 'Q') + "\r\n " + std::string(3000, 'R');
  const std::string logo = "item1.LOGO:" + std::string(5000, 'L');
  auto response = [](const std::string& href, const std::string& card) {
    return "<d:response><d:href>" + href + "</d:href><d:propstat><d:prop><c:address-data>" + card +
           "</c:address-data></d:prop></d:propstat></d:response>";
  };
  const std::string reply =
      R"(<d:multistatus xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:carddav">)" +
      response("/a/1.vcf", "BEGIN:VCARD\r\nFN:Eva\r\n" + photo + "\r\nEMAIL:e@x.sk\r\nEND:VCARD") +
      response("/a/2.vcf", "BEGIN:VCARD\r\n" + logo + "\r\nFN:Jan\r\n" + photo + "\r\nEND:VCARD") +
      response("/a/3.vcf", "BEGIN:VCARD\r\nFN:Malý\r\nEND:VCARD") + "</d:multistatus>";
  for (size_t step : {size_t{1}, size_t{700}, reply.size()}) {
    Read got = read(reply, step, 4096);
    EXPECT_TRUE(got.whole) << step;
    // (XML reads every CR LF as LF.)
    EXPECT_EQ(got.values,
              (std::vector<std::string>{"BEGIN:VCARD\nFN:Eva\nEMAIL:e@x.sk\nEND:VCARD",
                                        "BEGIN:VCARD\nFN:Jan\nEND:VCARD", "BEGIN:VCARD\nFN:Malý\nEND:VCARD"}))
        << step;
    EXPECT_EQ(got.hrefs, (std::vector<std::string>{"/a/1.vcf", "/a/2.vcf", "/a/3.vcf"})) << step;
    EXPECT_EQ(got.shed, (std::vector<std::string>{"PHOTO", "LOGO", "PHOTO"})) << step;
  }
}

// What an event or a contact is read from stays while a line nothing reads can go: a
// meeting's long list of cancelled dates outlasts its two attachments, named once.
TEST(MultistatusStream, LinesNothingReadsGoFirst) {
  std::string exdate = "EXDATE;TZID=Europe/Bratislava:20200106T090000";
  for (int week = 0; week < 300; ++week) exdate += ",20200113T090000";
  const std::string attach = "ATTACH;ENCODING=BASE64;VALUE=BINARY:" + std::string(2000, 'A');
  const std::string event = "BEGIN:VCALENDAR\nBEGIN:VEVENT\nUID:porada\nSUMMARY:Porada\n" + exdate + "\n" + attach +
                            "\nDESCRIPTION:" + std::string(900, 'd') + "\n" + attach + "\nEND:VEVENT\nEND:VCALENDAR";
  const std::string reply =
      R"(<d:multistatus xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav"><d:response><d:href>/k/p.ics</d:href>)"
      R"(<d:propstat><d:prop><c:calendar-data>)" +
      event + "</c:calendar-data></d:prop></d:propstat></d:response></d:multistatus>";
  for (size_t step : {size_t{1}, size_t{512}, reply.size()}) {
    Read got = read(reply, step, exdate.size() + 200, "calendar-data");
    ASSERT_EQ(got.values.size(), 1u) << step;
    EXPECT_EQ(got.values[0],
              "BEGIN:VCALENDAR\nBEGIN:VEVENT\nUID:porada\nSUMMARY:Porada\n" + exdate + "\nEND:VEVENT\nEND:VCALENDAR")
        << step;
    EXPECT_EQ(got.shed, (std::vector<std::string>{"ATTACH", "DESCRIPTION"})) << step;
  }
}

TEST(MultistatusStream, CutRepliesPagesAndDtds) {
  const std::string card = "<d:response><d:propstat><d:prop><c:address-data>BEGIN:VCARD\nFN:A\nEND:VCARD"
                           "</c:address-data></d:prop></d:propstat></d:response>";
  const std::string open = R"(<d:multistatus xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:carddav">)";
  struct Case {
    std::string reply;
    size_t values;
    bool whole;
  } cases[] = {
      {open + card + card + "</d:multistatus>", 2, true},
      {open + card + card, 2, false},  // cut off: the values read, but not whole
      {"<html><body>Prihlásenie</body></html>", 0, false},
      {"<!DOCTYPE d:multistatus [<!ENTITY x \"y\">]>" + open + card + "</d:multistatus>", 0, false},
      // One line past the limit is all the value: nothing is left of it.
      {open + "<d:response><c:address-data>" + std::string(5000, 'x') +
           "</c:address-data></d:response></d:multistatus>",
       0, true},
  };
  for (const auto& c : cases) {
    Read got = read(c.reply, 100, 4096);
    EXPECT_EQ(got.values.size(), c.values) << c.reply.substr(0, 60);
    EXPECT_EQ(got.whole, c.whole) << c.reply.substr(0, 60);
  }
}

}  // namespace
}  // namespace tarvion

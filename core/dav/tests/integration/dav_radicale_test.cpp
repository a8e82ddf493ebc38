// Discovery and requests against a real Radicale (scripts/peers/radicale): its replies
// use DAV: as the default namespace, its well-known paths redirect, and it checks Basic
// authentication against its htpasswd file.
#include <gtest/gtest.h>

#include <regex>

#include "dav/dav_discovery.hpp"
#include "dav/dav_request.hpp"
#include "dav/dav_xml.hpp"
#include "http/http_client.hpp"
#include "support/peers.hpp"

namespace tarvion {
namespace {

using tarvion::testing::Peer;

class RadicaleTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(peer_.ok()); }
  std::string url(const std::string& path = "") const { return peer_.get("URL") + path; }
  std::string user() const { return peer_.get("USER"); }
  std::string password() const { return peer_.get("PASSWORD"); }

  // Makes a collection the way a DAV client would (extended MKCOL, MKCALENDAR).
  void make(const std::string& method, const std::string& path, const std::string& body) {
    http::Request rq;
    rq.method = method;
    rq.url = url(path);
    rq.headers = {{"Authorization", basic_auth_header(user(), password())},
                  {"Content-Type", "application/xml; charset=utf-8"}};
    rq.body = body;
    auto r = http::send(std::move(rq));
    ASSERT_TRUE(r) << r.error().description;
    ASSERT_EQ(r->status, 201) << method << " " << path << ": " << r->body;
  }
  void make_addressbook(const std::string& path, const std::string& name) {
    make("MKCOL", path,
         R"(<?xml version="1.0" encoding="utf-8"?><D:mkcol xmlns:D="DAV:" xmlns:CR="urn:ietf:params:xml:ns:carddav">)"
         R"(<D:set><D:prop><D:resourcetype><D:collection/><CR:addressbook/></D:resourcetype>)"
         "<D:displayname>" + name + "</D:displayname></D:prop></D:set></D:mkcol>");
  }
  void make_calendar(const std::string& path, const std::string& name, const std::string& color) {
    make("MKCALENDAR", path,
         R"(<?xml version="1.0" encoding="utf-8"?><C:mkcalendar xmlns:D="DAV:" xmlns:C="urn:ietf:params:xml:ns:caldav" )"
         R"(xmlns:I="http://apple.com/ns/ical/"><D:set><D:prop>)"
         "<D:displayname>" + name + "</D:displayname><I:calendar-color>" + color +
         "</I:calendar-color></D:prop></D:set></C:mkcalendar>");
  }
  // The collection hrefs of a raw depth-1 listing, in the order Radicale wrote them.
  std::vector<std::string> listed_hrefs(const std::string& home) {
    auto raw = dav_request("PROPFIND", url(home), basic_auth_header(user(), password()), "1",
                           R"(<d:propfind xmlns:d="DAV:"><d:prop><d:resourcetype/></d:prop></d:propfind>)");
    EXPECT_TRUE(raw) << raw.error().text;
    std::vector<std::string> out;
    if (!raw) return out;
    std::regex href("<href>([^<]+)</href>");
    for (std::sregex_iterator it(raw->begin(), raw->end(), href), end; it != end; ++it)
      if ((*it)[1] != home) out.push_back(url((*it)[1]));
    return out;
  }

  Peer peer_{"radicale"};
};

std::vector<std::string> hrefs_of(const std::vector<Collection>& found) {
  std::vector<std::string> out;
  for (const auto& c : found) out.push_back(c.href);
  return out;
}

TEST_F(RadicaleTest, DiscoversAddressBooksAndCalendarsWithNamesAndColours) {
  const std::string home = "/" + user() + "/";
  // The first authenticated request makes the user's principal collection.
  auto first = dav_request("PROPFIND", url(home), basic_auth_header(user(), password()), "0",
                           R"(<d:propfind xmlns:d="DAV:"><d:prop><d:resourcetype/></d:prop></d:propfind>)");
  ASSERT_TRUE(first) << first.error().text;
  make_addressbook(home + "kontakty/", "Kontakty");
  make_calendar(home + "praca/", "Práca &amp; projekty", "#1E88E5FF");
  make_calendar(home + "doma/", "Doma", "#43A047");

  auto books = dav_discover("carddav", url("/"), user(), password());
  ASSERT_TRUE(books) << books.error().text;
  ASSERT_EQ(books->size(), 1u);
  EXPECT_EQ((*books)[0].href, url(home + "kontakty/"));
  EXPECT_EQ((*books)[0].name, "Kontakty");
  EXPECT_EQ((*books)[0].color, "");
  EXPECT_TRUE((*books)[0].enabled);

  auto calendars = dav_discover("caldav", url(), user(), password());
  ASSERT_TRUE(calendars) << calendars.error().text;
  ASSERT_EQ(calendars->size(), 2u);
  std::vector<std::string> calendar_order;
  for (const auto& href : listed_hrefs(home))
    if (href != url(home + "kontakty/")) calendar_order.push_back(href);
  EXPECT_EQ(hrefs_of(*calendars), calendar_order);
  for (const auto& c : *calendars) {
    if (c.href == url(home + "praca/")) {
      EXPECT_EQ(c.name, "Práca & projekty");
      EXPECT_EQ(c.color, "#1E88E5");
    } else {
      EXPECT_EQ(c.href, url(home + "doma/"));
      EXPECT_EQ(c.name, "Doma");
      EXPECT_EQ(c.color, "#43A047");
    }
  }

  // The address of the home itself has a path and is asked as it is.
  auto again = dav_discover("caldav", url(home), user(), password());
  ASSERT_TRUE(again) << again.error().text;
  EXPECT_EQ(hrefs_of(*again), hrefs_of(*calendars));
}

TEST_F(RadicaleTest, RefusedLoginAndOtherUsersCollections) {
  auto wrong = dav_discover("carddav", url(), user(), password() + "x");
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().id, ErrorId::DavUnauthorized);

  // The second user, whose password has non-ASCII letters, logs in and has nothing yet.
  auto none = dav_discover("carddav", url(), peer_.get("USER2"), peer_.get("PASSWORD2"));
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().text, "žiadny adresár na serveri");
}

TEST_F(RadicaleTest, DefaultNamespaceRepliesReadWithTheReaders) {
  auto reply = dav_request("PROPFIND", url("/"), basic_auth_header(user(), password()), "0",
                           R"(<d:propfind xmlns:d="DAV:"><d:prop><d:current-user-principal/></d:prop></d:propfind>)");
  ASSERT_TRUE(reply) << reply.error().text;
  ASSERT_NE(reply->find("xmlns=\"DAV:\""), std::string::npos) << *reply;
  DavXml doc(*reply);
  auto responses = split_multistatus(doc);
  ASSERT_EQ(responses.size(), 1u);
  EXPECT_EQ(xml_element_text(xml_find_element(responses[0], "current-user-principal"), "href"), "/" + user() + "/");
}

}  // namespace
}  // namespace tarvion

// Discovery at the bare root of a real Xandikos (scripts/peers/xandikos) that has no
// /.well-known paths: its root answers the user's principal itself, and the principal
// leads on to the home sets.
#include <gtest/gtest.h>

#include "dav/dav_discovery.hpp"
#include "dav/dav_request.hpp"
#include "support/peers.hpp"

namespace tarvion {
namespace {

TEST(DavServerRoot, DiscoveryStartsAtTheAddressItselfWithoutWellKnownPaths) {
  tarvion::testing::Peer peer{"xandikos", "--no-well-known"};
  ASSERT_TRUE(peer.ok());
  const std::string url = peer.get("URL"), user = peer.get("USER"), password = peer.get("PASSWORD");
  auto missing = dav_request("PROPFIND", url + "/.well-known/caldav", basic_auth_header(user, password), "0",
                             R"(<d:propfind xmlns:d="DAV:"><d:prop><d:current-user-principal/></d:prop></d:propfind>)");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().text.find("404"), std::string::npos) << missing.error().text;

  for (const std::string& address : {url + "/", url}) {
    auto calendars = dav_discover("caldav", address, user, password);
    ASSERT_TRUE(calendars) << address << ": " << calendars.error().text;
    ASSERT_EQ(calendars->size(), 1u);
    EXPECT_EQ((*calendars)[0].href, url + peer.get("CALENDARS") + "calendar/");
    auto books = dav_discover("carddav", address, user, password);
    ASSERT_TRUE(books) << address << ": " << books.error().text;
    ASSERT_EQ(books->size(), 1u);
    EXPECT_EQ((*books)[0].href, url + peer.get("ADDRESSBOOKS") + "addressbook/");
  }
}

}  // namespace
}  // namespace tarvion

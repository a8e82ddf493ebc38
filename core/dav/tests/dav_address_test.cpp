#include "dav/dav_address.hpp"

#include <gtest/gtest.h>

#include "dav/dav_discovery.hpp"
#include "dav/dav_request.hpp"

namespace tarvion {
namespace {

constexpr std::string_view kPlainSuffix = " je cez nešifrované http — heslo by išlo po sieti čitateľne. Použi https://";

TEST(DavAddress, HttpsAnywherePlainHttpOnlyToLoopback) {
  struct Case {
    std::string_view url;
    std::string want;  // the URL to request, or the refusal text
    bool ok;
  };
  const std::string plain = std::string(kPlainSuffix);
  const Case cases[] = {
      {"https://dav.example.sk/", "https://dav.example.sk/", true},
      {"HTTPS://Dav.Example.sk/x", "https://Dav.Example.sk/x", true},
      {"  https://dav.example.sk  ", "https://dav.example.sk", true},
      {"http://localhost:5232/", "http://localhost:5232/", true},
      {"HTTP://LOCALHOST", "http://LOCALHOST", true},
      {"http://127.0.0.1/", "http://127.0.0.1/", true},
      {"http://127.255.3.9:80", "http://127.255.3.9:80", true},
      {"http://[::1]/", "http://[::1]/", true},
      {"http://[::1]:5232/dav", "http://[::1]:5232/dav", true},
      {"http://jana:tajne@127.0.0.1:5232/", "http://jana:tajne@127.0.0.1:5232/", true},
      // Not loopback: the password would cross a network in the clear.
      {"http://10.0.0.1/", "DAV server 10.0.0.1" + plain, false},
      {"http://192.168.1.2/", "DAV server 192.168.1.2" + plain, false},
      {"http://172.16.0.1/", "DAV server 172.16.0.1" + plain, false},
      {"http://nas.local/", "DAV server nas.local" + plain, false},
      {"http://Server.LAN:8080/", "DAV server server.lan" + plain, false},
      {"http://dav.example.sk/", "DAV server dav.example.sk" + plain, false},
      {"http://[fe80::1]/", "DAV server fe80::1" + plain, false},
      {"http://127.0.0.1.5/", "DAV server 127.0.0.1.5" + plain, false},
      {"http://127.0.0.256/", "DAV server 127.0.0.256" + plain, false},
      // Resolvers read leading zeros as octal: 0127.0.0.1 is 87.0.0.1, 010.0.0.1 is 8.0.0.1.
      {"http://0127.0.0.1/", "DAV server 0127.0.0.1" + plain, false},
      {"http://127.0.0.01/", "DAV server 127.0.0.01" + plain, false},
      {"http://010.0.0.1/", "DAV server 010.0.0.1" + plain, false},
      {"http://+127.0.0.1/", "DAV server +127.0.0.1" + plain, false},
      // The host after the last "@" is the one judged, and libcurl must read the same one.
      {"http://127.0.0.1@evil.example/", "DAV server evil.example" + plain, false},
      {"http://evil.example\\@127.0.0.1/", "http://evil.example\\@127.0.0.1/", true},  // both read 127.0.0.1
      {"http://[::1/", "DAV server ::1" + plain, false},
      // Neither scheme; user and password never reach the text.
      {"dav.example.sk", "neplatná adresa DAV servera: dav.example.sk", false},
      {" ftp://jana:tajne@dav.example.sk/x ", "neplatná adresa DAV servera: ftp://dav.example.sk/x", false},
      {"jana:tajne@dav.example.sk", "neplatná adresa DAV servera: dav.example.sk", false},
      {"httpš://x", "neplatná adresa DAV servera: httpš://x", false},
  };
  for (const auto& c : cases) {
    auto got = check_dav_url(c.url);
    ASSERT_EQ(got.has_value(), c.ok) << c.url;
    EXPECT_EQ(got ? *got : got.error().text, c.want) << c.url;
  }
}

// An href is a reference relative to the address that answered it, resolved as URLs
// resolve (RFC 3986).
TEST(DavAddress, ResolveHrefAsAUrlReference) {
  struct Case {
    std::string_view base, href, want;
  } cases[] = {
      {"https://dav.example.sk/dav/jana/", "kontakty/", "https://dav.example.sk/dav/jana/kontakty/"},
      {"https://dav.example.sk/dav/jana/", "jana/", "https://dav.example.sk/dav/jana/jana/"},
      {"https://dav.example.sk/dav/jana", "peter/", "https://dav.example.sk/dav/peter/"},
      {"https://dav.example.sk/dav/jana/", "../x/", "https://dav.example.sk/dav/x/"},
      {"https://dav.example.sk/dav/jana/", "../../../x/", "https://dav.example.sk/x/"},
      {"https://dav.example.sk/dav/jana/", "./", "https://dav.example.sk/dav/jana/"},
      {"https://dav.example.sk/dav/jana/", "//p42.example.sk/home/", "https://p42.example.sk/home/"},
      {"https://dav.example.sk:8443/dav/jana/", "/calendars/jana/", "https://dav.example.sk:8443/calendars/jana/"},
      {"https://dav.example.sk/dav/jana/", "https://b.example/y/", "https://b.example/y/"},
      {"https://dav.example.sk/dav/jana/", "HTTPS://b.example/y/", "https://b.example/y/"},
      {"https://dav.example.sk/dav/jana/", "?sync=1", "https://dav.example.sk/dav/jana/?sync=1"},
      {"https://dav.example.sk/dav/jana/?a=b", "kalendar/", "https://dav.example.sk/dav/jana/kalendar/"},
      // A relative path that merely begins with the letters "http".
      {"https://dav.example.sk/dav/jana/", "httpcal/", "https://dav.example.sk/dav/jana/httpcal/"},
      {"https://dav.example.sk/dav/jana/", "/dav/J%C3%A1na/", "https://dav.example.sk/dav/J%C3%A1na/"},
      {"http://127.0.0.1:5232", "jana/", "http://127.0.0.1:5232/jana/"},
      {"http://[::1]:5232/dav/", "../jana/", "http://[::1]:5232/jana/"},
  };
  for (const auto& c : cases) EXPECT_EQ(resolve_href(c.base, c.href), c.want) << c.base << " + " << c.href;
}

TEST(DavAddress, ResolveHrefJoinsPathsToTheOrigin) {
  EXPECT_EQ(resolve_href("https://dav.example.sk:8443/dav/jana/", "/addressbooks/jana/"),
            "https://dav.example.sk:8443/addressbooks/jana/");
  EXPECT_EQ(resolve_href("https://a.example/x", "https://b.example/y/"), "https://b.example/y/");
  EXPECT_EQ(resolve_href("http://127.0.0.1:5232", "/jana/"), "http://127.0.0.1:5232/jana/");
  EXPECT_TRUE(same_dav_origin("http://127.0.0.1:5232/a", "HTTP://127.0.0.1:5232/b/"));
  EXPECT_TRUE(same_dav_origin("https://a.example/x", "https://A.example:443/y"));
  EXPECT_FALSE(same_dav_origin("http://127.0.0.1:5232/", "http://localhost:5232/"));
  EXPECT_FALSE(same_dav_origin("https://a.example/", "http://a.example/"));
  EXPECT_FALSE(same_dav_origin("nie", "nie"));
}

TEST(DavAddress, PasswordFollowsOnlyWithinTheOrganisationOverHttps) {
  struct Case {
    std::string_view given, target;
    bool follows;
  };
  const Case cases[] = {
      {"https://caldav.icloud.com/.well-known/caldav", "https://p42-caldav.icloud.com:443/123/calendars/", true},
      {"https://contacts.icloud.com", "https://P07-Contacts.iCloud.com/9/carddavhome/", true},
      {"https://dav.firma.co.uk/", "https://cal.firma.co.uk/home/", true},
      {"https://firma.sk/dav", "https://dav.firma.sk:8443/x/", true},  // another port, still https
      {"http://127.0.0.1:5232/", "http://127.0.0.1:5232/p/", true},    // the same origin always
      {"https://caldav.icloud.com/", "http://p42-caldav.icloud.com/", false},  // not https
      {"https://caldav.icloud.com/", "https://icloud.com.evil.example/", false},
      {"https://caldav.icloud.com/", "https://evilicloud.com/", false},
      {"https://dav.firma.co.uk/", "https://dav.ina.co.uk/", false},  // co.uk is no organisation
      {"https://dav.firma.sk/", "https://dav.firma.cz/", false},
      {"https://10.0.0.5/", "https://99.0.0.5/", false},  // address literals share nothing
      {"https://[2001:db8::1]/", "https://[2001:db9::1]/", false},
      {"https://firma.sk/", "https://192.0.2.1/", false},
      {"https://localhost/", "https://p1.localhost/", false},  // one label is no organisation
      {"http://localhost:5232/", "https://dav.localhost/", false},
      {"https://a.evil.com./", "https://b.good.com./", false},  // a trailing dot would make "com." one
      {"https://dav.firma.sk/", "https://x@dav.evil.sk/", false},
      {"https://dav.firma.sk/", "https://dav.evil.sk\\@p1.firma.sk/", false},
      {"https://dav.firma.sk/", "https://dav.evil.sk\\@dav.firma.sk/", true},  // libcurl goes to the given origin
      {"https://jano.duckdns.org/", "https://fero.duckdns.org/dav/", false},  // two tenants
      {"https://jano.github.io/", "https://fero.github.io/", false},
      {"https://dav.jano.duckdns.org/", "https://cal.jano.duckdns.org/", true},
      {"https://dav.firma.sk/", "https://cal.firma.sk/", true},
      {"https://dav.firma.sk/", "", false},
      {"", "https://dav.firma.sk/", false},
  };
  for (const auto& c : cases) EXPECT_EQ(password_may_follow(c.given, c.target), c.follows) << c.given << " -> " << c.target;
}

TEST(DavAddress, WithoutUserinfo) {
  EXPECT_EQ(without_userinfo("https://jana:tajne@dav.example.sk/a@b"), "https://dav.example.sk/a@b");
  EXPECT_EQ(without_userinfo("https://dav.example.sk/?x=a@b"), "https://dav.example.sk/?x=a@b");
  EXPECT_EQ(without_userinfo("https://a:b@c@dav.example.sk"), "https://dav.example.sk");
  EXPECT_EQ(without_userinfo("https:/jana:tajne@dav.example.sk/x"), "https:/dav.example.sk/x");
  EXPECT_EQ(without_userinfo("jana:tajne@dav.example.sk/x"), "dav.example.sk/x");
  EXPECT_EQ(without_userinfo("dav.example.sk/dav/jana@firma.sk/"), "dav.example.sk/dav/jana@firma.sk/");
}

TEST(DavAddress, UserinfoOfATypedAddress) {
  struct Case {
    std::string_view url;
    std::optional<std::string> user, password;
  } cases[] = {
      {"https://jana:tajn%C3%A9%40heslo@dav.example.sk/dav/", "jana", "tajné@heslo"},
      {"https://jana@dav.example.sk/", "jana", std::nullopt},
      {"https://a:b@c:d@dav.example.sk/", "a", "b@c:d"},
      {"dav.example.sk/x@y", std::nullopt, std::nullopt},
      {"https://dav.example.sk/?u=a@b", std::nullopt, std::nullopt},
      {"https://:p%@h/", "", "p%"},
  };
  for (const auto& c : cases) {
    auto info = userinfo_of(c.url);
    EXPECT_EQ(info.has_value(), c.user.has_value()) << c.url;
    if (!info || !c.user) continue;
    EXPECT_EQ(info->user, *c.user) << c.url;
    EXPECT_EQ(info->password, c.password) << c.url;
  }
}

TEST(DavRequestPieces, BasicAuthAndAgent) {
  EXPECT_EQ(basic_auth_header("jana", "tajné"), "Basic amFuYTp0YWpuw6k=");
  EXPECT_EQ(basic_auth_header("", ""), "Basic Og==");
  auto agent = dav_agent();
  ASSERT_TRUE(agent) << agent.error().text;
  EXPECT_TRUE(agent->tls);
  EXPECT_EQ(agent->user_agent, "Tarvion/0.2 DAV");
  // A stall limit, not a short overall deadline: a slow link that keeps flowing finishes.
  EXPECT_EQ(agent->stall_timeout.count(), 30);
  EXPECT_GE(agent->timeout, std::chrono::hours(24));
  EXPECT_EQ(agent->connect_timeout.count(), 30'000);
  EXPECT_EQ(agent->max_redirects, 3);
  EXPECT_EQ(agent->reply_limit, 10'485'760u);
}

TEST(DavRequestPieces, RefusedAddressesMakeNoConnection) {
  // Port 9 on a non-loopback address would hang or fail differently if it were tried.
  auto r = dav_request("PROPFIND", "http://192.168.77.1:9/", "Basic x", "0", "");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text, "DAV server 192.168.77.1" + std::string(kPlainSuffix));
  r = dav_request("PROPFIND", "https:/jana:tajne@x", "Basic x", "0", "");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text, "neplatná adresa DAV servera: https:/x");
}

TEST(DavDiscoveryPieces, StartUrlAndKind) {
  auto card = dav_kind("carddav");
  auto cal = dav_kind("caldav");
  EXPECT_EQ(dav_kind("cokolvek").resource, "calendar");
  EXPECT_EQ(card.home_set, "addressbook-home-set");
  EXPECT_EQ(cal.namespace_uri, "urn:ietf:params:xml:ns:caldav");
  EXPECT_EQ(dav_start_url(card, "https://dav.example.sk/"), "https://dav.example.sk/.well-known/carddav");
  EXPECT_EQ(dav_start_url(cal, "https://dav.example.sk"), "https://dav.example.sk/.well-known/caldav");
  EXPECT_EQ(dav_start_url(cal, "https://dav.example.sk/remote.php/dav/"), "https://dav.example.sk/remote.php/dav/");
  EXPECT_EQ(dav_start_url(cal, "https://dav.example.sk/remote.php/dav"), "https://dav.example.sk/remote.php/dav");
  EXPECT_EQ(dav_start_url(card, "https://contacts.icloud.com"), "https://contacts.icloud.com/.well-known/carddav");
  EXPECT_EQ(dav_start_url(card, "https://x/y.fastmail.com"), "https://x/y.fastmail.com/.well-known/carddav");
  EXPECT_EQ(dav_start_url(card, "dav.example.sk"), "dav.example.sk/.well-known/carddav");
}

TEST(DavDiscoveryPieces, UrlWithoutSchemeFailsAsAnInvalidAddress) {
  auto r = dav_discover("carddav", "dav.example.sk", "jana", "tajne");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text, "neplatná adresa DAV servera: dav.example.sk/.well-known/carddav");
}

}  // namespace
}  // namespace tarvion

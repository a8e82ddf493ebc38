// dav_request and discovery against a recording HTTP stub on loopback (the one the HTTP
// client's tests use): what a request carries, the texts of error statuses, redirects
// within and across origins, the 10 MiB cap, and discovery over replies written with
// prefixes, including hrefs that point at another origin.
#include <gtest/gtest.h>

#include "dav/dav_discovery.hpp"
#include "dav/dav_request.hpp"
#include "support/kabrix_stub.hpp"

namespace tarvion {
namespace {

using tarvion::testing::KabrixStub;
using tarvion::testing::StubReply;

constexpr std::string_view kAuth = "Basic amFuYTp0YWpuw6k=";
constexpr std::string_view kBody = R"(<d:propfind xmlns:d="DAV:"><d:prop><d:getetag/></d:prop></d:propfind>)";

StubReply propfind(std::string path, int status, std::string raw, std::map<std::string, std::string> headers = {}) {
  return {.method = "PROPFIND", .path = std::move(path), .status = status, .raw = std::move(raw),
          .headers = std::move(headers)};
}

class DavStubTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(stub_.ok()); }
  std::string url(const std::string& path) const { return stub_.url() + path; }
  // The same server under another origin: another name for the loopback address.
  std::string other(const std::string& path) const { return "http://localhost:" + std::to_string(stub_.port()) + path; }
  Result<std::string> request(const std::string& target) { return dav_request("PROPFIND", target, kAuth, "1", kBody); }
  KabrixStub stub_;
};

TEST_F(DavStubTest, SendsTheHeadersAndBodyAndGivesTheReply) {
  stub_.reply(propfind("/dav/", 207, "<d:multistatus xmlns:d=\"DAV:\">Žltý</d:multistatus>"));
  auto r = request(url("/dav/"));
  ASSERT_TRUE(r) << r.error().text;
  EXPECT_EQ(*r, "<d:multistatus xmlns:d=\"DAV:\">Žltý</d:multistatus>");
  auto all = stub_.requests();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].method, "PROPFIND");
  EXPECT_EQ(all[0].headers["authorization"], kAuth);
  EXPECT_EQ(all[0].headers["depth"], "1");
  EXPECT_EQ(all[0].headers["content-type"], "application/xml; charset=utf-8");
  EXPECT_EQ(all[0].headers["user-agent"], "Tarvion/0.2 DAV");
  EXPECT_EQ(all[0].body, kBody);
}

// Each error status reads as its meaning in Slovak with what to do; the request and the
// start of the server's answer follow in quotes, without the URL's user and password.
TEST_F(DavStubTest, ErrorStatusesAndTheirTexts) {
  std::string long_reason;
  for (int i = 0; i < 200; ++i) long_reason += "é";
  stub_.reply(propfind("/a", 401, "<error>whatever</error>"));
  stub_.reply(propfind("/b", 403, long_reason));
  stub_.reply({.method = "PROPFIND", .path = "/c", .status = 500, .filled = (size_t{10} << 20) + 1, .fill = 'x'});
  stub_.reply(propfind("/d", 404, "nie je"));
  stub_.reply(propfind("/e", 507, "<error/>"));
  stub_.reply(propfind("/f", 502, "brána"));
  stub_.reply(propfind("/g", 409, "konflikt"));
  struct Case {
    std::string target;
    ErrorId id;
    std::string text;
  };
  // The quote holds 160 characters: the ASCII status line, then the two-byte "é" of the reason.
  const std::string head = "403 PROPFIND " + url("/b") + ": ";
  const std::string with_user = "http://jana:tajne@127.0.0.1:" + std::to_string(stub_.port()) + "/d";
  const Case cases[] = {
      {url("/a"), ErrorId::DavUnauthorized,
       "DAV server odmietol prihlásenie (401) — skontroluj meno a heslo (iCloud a Fastmail chcú heslo aplikácie)"},
      {url("/b"), ErrorId::DavForbidden,
       "DAV server prístup zakázal (403) — účet nemá k tejto zbierke práva; skontroluj adresu alebo práva na "
       "serveri („" +
           head + long_reason.substr(0, 2 * (160 - head.size())) + "…“)"},
      // A body that cannot be read counts as empty.
      {url("/c"), ErrorId::DavServerFault,
       "chyba na strane DAV servera — skús to znova neskôr; ak to trvá, obráť sa na správcu servera („500 "
       "PROPFIND " +
           url("/c") + "“)"},
      {with_user, ErrorId::DavNotFound,
       "DAV server adresu nepozná (404) — skontroluj adresu servera; zbierka mohla byť zmazaná („404 PROPFIND " +
           url("/d") + ": nie je“)"},
      {url("/e"), ErrorId::DavFull,
       "DAV server nemá miesto (507) — uvoľni miesto v účte na serveri („507 PROPFIND " + url("/e") + ":“)"},
      {url("/f"), ErrorId::DavServerFault,
       "chyba na strane DAV servera — skús to znova neskôr; ak to trvá, obráť sa na správcu servera („502 "
       "PROPFIND " +
           url("/f") + ": brána“)"},
      {url("/g"), ErrorId::DavStatus,
       "DAV server požiadavku odmietol — skontroluj adresu a nastavenia účtu („409 PROPFIND " + url("/g") +
           ": konflikt“)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    auto r = request(c.target);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().id, c.id);
    EXPECT_EQ(r.error().text, c.text);
  }
}

TEST_F(DavStubTest, TheTenMebibyteCapHolds) {
  const size_t cap = size_t{10} << 20;
  stub_.reply({.method = "PROPFIND", .path = "/presne", .status = 207, .filled = cap});
  stub_.reply({.method = "PROPFIND", .path = "/viac", .status = 207, .filled = cap + 1});
  auto exact = request(url("/presne"));
  ASSERT_TRUE(exact) << exact.error().text;
  EXPECT_EQ(exact->size(), cap);
  auto over = request(url("/viac"));
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().id, ErrorId::DavTooLong);
  // Calendars and address books are read as they arrive: a reply held whole is a listing,
  // and the advice is not the calendar's.
  EXPECT_EQ(over.error().text,
            "odpoveď DAV servera je dlhšia ako 10 MiB — skontroluj adresu servera; zoznam zbierok taký dlhý nebýva");
}

TEST_F(DavStubTest, AuthorizationStaysOnItsOrigin) {
  stub_.reply(propfind("/r1", 301, "", {{"Location", "/r2"}}));
  stub_.reply(propfind("/r2", 307, "", {{"Location", other("/r3")}}));
  stub_.reply(propfind("/r3", 308, "", {{"Location", url("/r4")}}));
  stub_.reply(propfind("/r4", 207, "<ok/>"));
  auto r = request(url("/r1"));
  ASSERT_TRUE(r) << r.error().text;
  EXPECT_EQ(*r, "<ok/>");
  auto all = stub_.requests();
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[1].headers["authorization"], kAuth);
  // Another origin: no password, and none again on the way back.
  EXPECT_FALSE(all[2].has("authorization"));
  EXPECT_FALSE(all[3].has("authorization"));
  for (const auto& rq : all) {
    EXPECT_EQ(rq.method, "PROPFIND");
    EXPECT_EQ(rq.body, kBody);
  }
}

TEST_F(DavStubTest, ARefusalAfterLeavingTheOriginSaysSo) {
  stub_.reply(propfind("/prec", 301, "", {{"Location", other("/tam")}}));
  stub_.reply(propfind("/tam", 401, ""));
  stub_.reply(propfind("/tu", 301, "", {{"Location", "/tu2"}}));
  stub_.reply(propfind("/tu2", 401, ""));
  EXPECT_EQ(request(url("/prec")).error().text,
            error_kind_filled(ErrorId::DavLoginElsewhere, {"http://localhost:" + std::to_string(stub_.port())}));
  EXPECT_EQ(request(url("/tu")).error().id, ErrorId::DavUnauthorized);  // the same origin: the password went along
}

TEST_F(DavStubTest, RedirectTargetsPassTheAddressRuleAndAreCounted) {
  stub_.reply(propfind("/von", 302, "", {{"Location", "http://10.20.30.40:" + std::to_string(stub_.port()) + "/x"}}));
  auto r = request(url("/von"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text,
            "DAV server 10.20.30.40 je cez nešifrované http — heslo by išlo po sieti čitateľne. Použi https://");
  EXPECT_EQ(stub_.requests().size(), 1u);

  stub_.reset();
  for (int i = 0; i < 4; ++i)
    stub_.reply(propfind("/k" + std::to_string(i), 302, "", {{"Location", "/k" + std::to_string(i + 1)}}));
  stub_.reply(propfind("/k4", 207, "<ok/>"));
  r = request(url("/k0"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text, std::string(kDavUnreachable) + std::string(kDavTooManyRedirects));
  EXPECT_EQ(stub_.requests().size(), 4u);  // the first request and three redirects
  EXPECT_TRUE(request(url("/k1")));        // three are allowed

  // A redirect status that names no target is an answer like any other below 400.
  stub_.reply(propfind("/bez-ciela", 302, "<ok/>"));
  EXPECT_EQ(request(url("/bez-ciela")), "<ok/>");
}

TEST_F(DavStubTest, TransportFailure) {
  // A port that was just free: nothing listens there. Said in Slovak, libcurl's words quoted.
  auto r = request("http://127.0.0.1:1/");
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().text.starts_with(kDavUnreachable)) << r.error().text;
  EXPECT_EQ(r.error().id, ErrorId::Refused) << r.error().text;
  EXPECT_TRUE(r.error().text.starts_with(std::string(kDavUnreachable) + error_kind_text(ErrorId::Refused) + " („"))
      << r.error().text;
  // The Slovak sentence once; the quote holds libcurl's own words.
  const std::string sentence(error_kind_text(ErrorId::Refused));
  EXPECT_EQ(r.error().text.find(sentence, r.error().text.find(sentence) + 1), std::string::npos) << r.error().text;
  // A name no resolver knows.
  auto unknown = request("https://nenajdeny.invalid/");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().id, ErrorId::Unresolvable) << unknown.error().text;
}

// Discovery over replies that use capital prefixes, as many servers write them.
constexpr std::string_view kPrincipal = R"(<D:multistatus xmlns:D="DAV:"><D:response><D:href>/</D:href>
<D:propstat><D:prop><D:current-user-principal><D:href>/p/jana/</D:href></D:current-user-principal></D:prop>
<D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response></D:multistatus>)";

std::string home_set(const std::string& href) {
  return R"(<D:multistatus xmlns:D="DAV:" xmlns:C="urn:ietf:params:xml:ns:caldav"><D:response><D:href>/p/jana/</D:href>
<D:propstat><D:prop><C:calendar-home-set><D:href>)" + href + R"(</D:href></C:calendar-home-set></D:prop>
</D:propstat></D:response></D:multistatus>)";
}

TEST_F(DavStubTest, DiscoveryOverPrefixedReplies) {
  std::string listing = R"(<D:multistatus xmlns:D="DAV:" xmlns:C="urn:ietf:params:xml:ns:caldav" xmlns:A="http://apple.com/ns/ical/">
<D:response><D:href>/cal/jana/</D:href><D:propstat><D:prop><D:resourcetype><D:collection/></D:resourcetype></D:prop></D:propstat></D:response>
<D:response><D:href>/cal/jana/praca/</D:href><D:propstat><D:prop><D:displayname>Práca</D:displayname>
<D:resourcetype><D:collection/><C:calendar/></D:resourcetype><A:calendar-color>#1A2B3CFF</A:calendar-color></D:prop></D:propstat></D:response>
<D:response><D:href>/cal/jana/doma%20a%20deti/</D:href><D:propstat><D:prop><D:resourcetype><D:collection/><C:calendar/></D:resourcetype></D:prop></D:propstat>
<D:propstat><D:prop><D:displayname/><A:calendar-color/></D:prop><D:status>HTTP/1.1 404 Not Found</D:status></D:propstat></D:response>
<D:response><D:href>)" + other("/cal/jana/cudzi/") + R"(</D:href><D:propstat><D:prop><D:displayname>Cudzí</D:displayname>
<D:resourcetype><D:collection/><C:calendar/></D:resourcetype></D:prop></D:propstat></D:response>
<D:response><D:href>/cal/jana/adresar/</D:href><D:propstat><D:prop><D:resourcetype><D:collection/><C:addressbook/></D:resourcetype></D:prop></D:propstat></D:response>
<D:response><D:href>/cal/jana/calendar-proxy-read/</D:href><D:propstat><D:prop><D:resourcetype><D:principal/><D:collection/><X:calendar-proxy-read xmlns:X="http://calendarserver.org/ns/"/></D:resourcetype></D:prop></D:propstat></D:response>
<D:response><D:href>/cal/jana/calendar-proxy-write/</D:href><D:propstat><D:prop><D:resourcetype><D:principal/><D:collection/><X:calendar-proxy-write xmlns:X="http://calendarserver.org/ns/"/></D:resourcetype></D:prop></D:propstat></D:response>
</D:multistatus>)";
  stub_.reply(propfind("/.well-known/caldav", 301, "", {{"Location", "/"}}));
  stub_.reply(propfind("/", 207, std::string(kPrincipal)));
  stub_.reply(propfind("/p/jana/", 207, home_set("/cal/jana/")));
  stub_.reply(propfind("/cal/jana/", 207, listing));
  auto found = dav_discover("caldav", url("/"), "jana", "tajné");
  ASSERT_TRUE(found) << found.error().text;
  ASSERT_EQ(found->size(), 2u);
  EXPECT_EQ((*found)[0].href, url("/cal/jana/praca/"));
  EXPECT_EQ((*found)[0].name, "Práca");
  EXPECT_EQ((*found)[0].color, "#1A2B3C");
  EXPECT_TRUE((*found)[0].enabled);
  EXPECT_EQ((*found)[1].href, url("/cal/jana/doma%20a%20deti/"));
  EXPECT_EQ((*found)[1].name, "doma%20a%20deti");
  EXPECT_EQ((*found)[1].color, "");

  auto all = stub_.requests();
  ASSERT_EQ(all.size(), 3u);  // the root answered its principal: the well-known path is not needed
  EXPECT_EQ(all[0].path, "/");
  EXPECT_EQ(all[1].headers["depth"], "0");
  EXPECT_EQ(all[1].body,
            R"(<d:propfind xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav"><d:prop><c:calendar-home-set/></d:prop></d:propfind>)");
  EXPECT_EQ(all[2].headers["depth"], "1");
  for (auto& rq : all) EXPECT_EQ(rq.headers["authorization"], basic_auth_header("jana", "tajné"));
}

// Relative hrefs, each resolved against the address whose reply holds it.
TEST_F(DavStubTest, DiscoveryResolvesRelativeHrefs) {
  const std::string principal = R"(<D:multistatus xmlns:D="DAV:"><D:response><D:href>/</D:href>
<D:propstat><D:prop><D:current-user-principal><D:href>p/jana/</D:href></D:current-user-principal></D:prop>
</D:propstat></D:response></D:multistatus>)";
  const std::string listing = R"(<D:multistatus xmlns:D="DAV:" xmlns:C="urn:ietf:params:xml:ns:caldav">
<D:response><D:href>praca/</D:href><D:propstat><D:prop><D:displayname>Práca</D:displayname>
<D:resourcetype><D:collection/><C:calendar/></D:resourcetype></D:prop></D:propstat></D:response>
<D:response><D:href>../spolocny/</D:href><D:propstat><D:prop><D:displayname>Spoločný</D:displayname>
<D:resourcetype><D:collection/><C:calendar/></D:resourcetype></D:prop></D:propstat></D:response></D:multistatus>)";
  stub_.reply(propfind("/", 207, principal));
  stub_.reply(propfind("/p/jana/", 207, home_set("kalendare/")));
  stub_.reply(propfind("/p/jana/kalendare/", 207, listing));
  auto found = dav_discover("caldav", url("/"), "jana", "tajné");
  ASSERT_TRUE(found) << found.error().text;
  ASSERT_EQ(found->size(), 2u);
  EXPECT_EQ((*found)[0].href, url("/p/jana/kalendare/praca/"));
  EXPECT_EQ((*found)[1].href, url("/p/jana/spolocny/"));
}

// The principal is asked of the address itself first, then of the well-known path: a
// server that has only one of them is found either way, and the hrefs of the one that
// answered are resolved against it.
TEST_F(DavStubTest, DiscoveryAsksTheAddressThenTheWellKnownPath) {
  const std::string listing = R"(<D:multistatus xmlns:D="DAV:" xmlns:C="urn:ietf:params:xml:ns:caldav">
<D:response><D:href>/cal/jana/praca/</D:href><D:propstat><D:prop><D:displayname>Práca</D:displayname>
<D:resourcetype><D:collection/><C:calendar/></D:resourcetype></D:prop></D:propstat></D:response></D:multistatus>)";
  struct Case {
    std::string given;
    std::vector<std::string> answering;  // the paths that answer the principal query
    std::vector<std::string> asked;      // the principal queries, in order
  } cases[] = {
      {url(""), {"/.well-known/caldav"}, {"/", "/.well-known/caldav"}},
      {url("/"), {"/"}, {"/"}},
      {url("/dav/"), {"/.well-known/caldav"}, {"/dav/", "/.well-known/caldav"}},
      {url("/dav/"), {"/dav/"}, {"/dav/"}},
      // Published under a sub-path by a reverse proxy: asked exactly as typed, slash and all.
      {url("/dav/r/"), {"/dav/r/"}, {"/dav/r/"}},
      {url("/dav/r"), {"/dav/r"}, {"/dav/r"}},
  };
  for (const auto& c : cases) {
    stub_.reset();
    for (const auto& path : c.answering) stub_.reply(propfind(path, 207, std::string(kPrincipal)));
    stub_.reply(propfind("/p/jana/", 207, home_set("/cal/jana/")));
    stub_.reply(propfind("/cal/jana/", 207, listing));
    auto found = dav_discover("caldav", c.given, "jana", "tajné");
    ASSERT_TRUE(found) << c.given << ": " << found.error().text;
    ASSERT_EQ(found->size(), 1u);
    EXPECT_EQ((*found)[0].href, url("/cal/jana/praca/"));
    std::vector<std::string> asked;
    for (const auto& rq : stub_.requests())
      if (rq.body.find("current-user-principal") != std::string::npos) asked.push_back(rq.path);
    EXPECT_EQ(asked, c.asked) << c.given;
  }

  // Neither answers: the failure is the well-known path's for a bare server, the address's own otherwise.
  stub_.reset();
  auto bare = dav_discover("caldav", url("/"), "jana", "tajné");
  ASSERT_FALSE(bare);
  EXPECT_NE(bare.error().text.find(url("/.well-known/caldav")), std::string::npos) << bare.error().text;
  auto with_path = dav_discover("caldav", url("/dav/r/"), "jana", "tajné");
  ASSERT_FALSE(with_path);
  EXPECT_NE(with_path.error().text.find(" " + url("/dav/r/") + ":"), std::string::npos) << with_path.error().text;
  EXPECT_EQ(with_path.error().text.find("well-known"), std::string::npos) << with_path.error().text;
}

TEST_F(DavStubTest, DiscoveryFailures) {
  stub_.reply(propfind("/dav", 207, R"(<d:multistatus xmlns:d="DAV:"><d:response><d:href>/dav</d:href>
<d:propstat><d:prop><d:current-user-principal/></d:prop></d:propstat></d:response></d:multistatus>)", {}));
  EXPECT_EQ(dav_discover("carddav", url("/dav"), "jana", "x").error().text, kDavNoPrincipal);

  stub_.reset();
  stub_.reply(propfind("/dav", 207, std::string(kPrincipal)));
  stub_.reply(propfind("/p/jana/", 207, home_set("/cal/jana/")));  // a CalDAV home, no address book home
  EXPECT_EQ(dav_discover("carddav", url("/dav"), "jana", "x").error().text, kDavNoHomeSet);

  stub_.reset();
  stub_.reply(propfind("/dav", 207, std::string(kPrincipal)));
  stub_.reply(propfind("/p/jana/", 207, home_set("/cal/jana/")));
  stub_.reply(propfind("/cal/jana/", 207, R"(<d:multistatus xmlns:d="DAV:"><d:response><d:href>/cal/jana/</d:href>
<d:propstat><d:prop><d:resourcetype><d:collection/></d:resourcetype></d:prop></d:propstat></d:response></d:multistatus>)"));
  EXPECT_EQ(dav_discover("caldav", url("/dav"), "jana", "x").error().text, "žiadny kalendár na serveri");

  // The address of a web login, typed where the DAV server's belongs.
  for (std::string_view kind : {"caldav", "carddav"}) {
    stub_.reset();
    stub_.reply(propfind("/dav", 200, "<!DOCTYPE html><html><head><title>Prihlásenie</title></head>"
                                      "<body><form><input type=\"password\"></form></body></html>"));
    auto page = dav_discover(kind, url("/dav"), "jana", "x");
    EXPECT_EQ(page.error().id, kind == "caldav" ? ErrorId::DavLoginPage : ErrorId::DavLoginPageBook) << page.error().text;
  }

  stub_.reset();
  stub_.reply(propfind("/dav", 403, "zakázané"));
  auto forbidden = dav_discover("caldav", url("/dav"), "jana", "x");
  EXPECT_EQ(forbidden.error().id, ErrorId::DavForbidden);
  EXPECT_TRUE(forbidden.error().text.ends_with("(„403 PROPFIND " + url("/dav") + ": zakázané“)")) << forbidden.error().text;
}

TEST_F(DavStubTest, CollectionsKeepNoPasswordFromTheAddress) {
  stub_.reply(propfind("/dav", 207, std::string(kPrincipal)));
  stub_.reply(propfind("/p/jana/", 207, home_set("/cal/jana/")));
  stub_.reply(propfind("/cal/jana/", 207, R"(<d:multistatus xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav">
<d:response><d:href>/cal/jana/a/</d:href><d:propstat><d:prop><d:resourcetype><c:calendar/></d:resourcetype></d:prop>
</d:propstat></d:response></d:multistatus>)"));
  auto found = dav_discover("caldav", "http://jana:tajne@127.0.0.1:" + std::to_string(stub_.port()) + "/dav", "jana", "x");
  ASSERT_TRUE(found) << found.error().text;
  ASSERT_EQ(found->size(), 1u);
  EXPECT_EQ((*found)[0].href, url("/cal/jana/a/"));
  EXPECT_EQ((*found)[0].name, "a");
}

TEST_F(DavStubTest, DiscoveryDoesNotSendThePasswordToAnotherOrigin) {
  stub_.reply(propfind("/dav", 207, std::string(kPrincipal)));
  stub_.reply(propfind("/p/jana/", 207, home_set(other("/cal/jana/"))));
  auto r = dav_discover("caldav", url("/dav"), "jana", "x");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text,
            error_kind_filled(ErrorId::DavOtherOrigin, {"http://localhost:" + std::to_string(stub_.port())}));
  EXPECT_EQ(stub_.requests().size(), 2u);
}

}  // namespace
}  // namespace tarvion

namespace tarvion {
namespace {

// The organisation rule only widens where the password may go for host names of one
// registrable domain over https: from an address literal (here the stub), no href on
// another origin is followed, neither an https one nor one on a provider's domain.
TEST(DavStubOrganisation, NoOtherOriginFollowedFromAnAddressLiteral) {
  KabrixStub stub;
  ASSERT_TRUE(stub.ok());
  const std::string port = std::to_string(stub.port());
  for (const std::string& target : {std::string("https://p42-caldav.icloud.com/123/calendars/"), "https://127.0.0.2:" + port + "/cal/",
                                   "http://localhost:" + port + "/cal/"}) {
    stub.reset();
    stub.reply(propfind("/dav", 207, std::string(kPrincipal)));
    stub.reply(propfind("/p/jana/", 207, home_set(target)));
    auto r = dav_discover("caldav", stub.url() + "/dav", "jana", "x");
    ASSERT_FALSE(r) << target;
    EXPECT_EQ(r.error().text.rfind(kDavOtherOrigin, 0), 0u) << r.error().text;
    EXPECT_EQ(stub.requests().size(), 2u) << target;  // principal and home set, nothing to the target
  }
  // A principal elsewhere ends discovery before its home set is asked.
  stub.reset();
  stub.reply(propfind("/dav", 207, R"(<d:multistatus xmlns:d="DAV:"><d:response><d:href>/dav</d:href><d:propstat><d:prop>
<d:current-user-principal><d:href>https://principal.example/p/</d:href></d:current-user-principal></d:prop></d:propstat></d:response></d:multistatus>)"));
  auto r = dav_discover("carddav", stub.url() + "/dav", "jana", "x");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text, error_kind_filled(ErrorId::DavOtherOrigin, {"https://principal.example:443"}));
  EXPECT_EQ(stub.requests().size(), 1u);
}

}  // namespace
}  // namespace tarvion

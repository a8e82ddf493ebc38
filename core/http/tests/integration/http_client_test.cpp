// The shared HTTP client against a recording HTTP stub on loopback: what each hop of a
// redirect carries, the address rule on every hop, one deadline across hops, bounded and
// streamed bodies, and methods with bodies of their own.
#include <gtest/gtest.h>

#include "http/http_client.hpp"
#include "support/kabrix_stub.hpp"

namespace tarvion::http {
namespace {

using tarvion::testing::KabrixStub;
using tarvion::testing::StubReply;
using Json = nlohmann::json;

// gtest builds a fresh fixture for each TEST_F, so each test has a stub of its own, with its own
// scripted replies and its own list of recorded requests. The tests judge the client from both
// sides: what send returns, and what requests() says really reached the server.
class HttpClientTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps gtest from running the test body, so no test talks to a stub
  // that did not start.
  void SetUp() override { ASSERT_TRUE(stub_.ok()); }
  // The same server under a second origin: another host name for the loopback address.
  std::string other_origin() const { return "http://localhost:" + std::to_string(stub_.port()); }
  // Two headers with different fates: Authorization is the one the redirect rules may drop, X-Iny
  // is an ordinary one that has to arrive at every hop.
  Request get(const std::string& path) {
    Request rq;
    rq.url = stub_.url() + path;
    rq.headers = {{"Authorization", "Bearer tajne"}, {"X-Iny", "1"}};
    return rq;
  }
  KabrixStub stub_;
};

TEST_F(HttpClientTest, AuthorizationStaysOnItsOriginAndNoFurther) {
  stub_.reply({.path = "/a", .status = 302, .body = Json::object(), .headers = {{"Location", "/b"}}});
  stub_.reply({.path = "/b", .status = 307, .body = Json::object(),
               .headers = {{"Location", other_origin() + "/c"}}});
  // Leads back to the first origin. Both origins end at the one stub, so its list holds the four
  // requests in hop order.
  stub_.reply({.path = "/c", .status = 301, .body = Json::object(), .headers = {{"Location", stub_.url() + "/d"}}});
  stub_.reply({.path = "/d", .body = Json{{"ok", 1}}, .headers = {{"X-Odpoved", "ano"}}});
  auto r = send(get("/a"));
  ASSERT_TRUE(r) << r.error().description;
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->url, stub_.url() + "/d");
  ASSERT_NE(find_header(r->headers, "x-odpoved"), nullptr);
  EXPECT_EQ(find_header(r->headers, "x-odpoved")->value, "ano");
  auto all = stub_.requests();
  ASSERT_EQ(all.size(), 4u);
  // Same origin: kept. Another origin: dropped, and not restored on the way back.
  EXPECT_TRUE(all[0].has("authorization"));
  EXPECT_TRUE(all[1].has("authorization"));
  EXPECT_FALSE(all[2].has("authorization"));
  EXPECT_FALSE(all[3].has("authorization"));
  for (const auto& rq : all) EXPECT_TRUE(rq.has("x-iny"));

  stub_.reset();
  stub_.reply({.path = "/a", .status = 302, .body = Json::object(), .headers = {{"Location", "/b"}}});
  stub_.reply({.path = "/b", .body = Json::object()});
  auto rq = get("/a");
  // /a and /b share an origin, where the default setting would keep the header; its absence at /b
  // can come only from DropAlways.
  rq.auth_on_redirect = AuthOnRedirect::DropAlways;
  ASSERT_TRUE(send(std::move(rq)));
  all = stub_.requests();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_FALSE(all[1].has("authorization"));
}

TEST_F(HttpClientTest, EveryHopPassesTheAddressRule) {
  stub_.reply({.path = "/a", .status = 302, .body = Json::object(), .headers = {{"Location", "/zakazane"}}});
  auto rq = get("/a");
  rq.allowed = [](std::string_view url) { return url.find("zakazane") == std::string_view::npos; };
  auto r = send(rq);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, FailureKind::Refused);
  // One request means the redirect target was judged before it was contacted; a rule applied after
  // the fact would leave two.
  EXPECT_EQ(stub_.requests().size(), 1u);

  rq.url = stub_.url() + "/zakazane";
  EXPECT_EQ(send(rq).error().kind, FailureKind::Refused);
  rq.url = "ftp://127.0.0.1/x";
  rq.allowed = {};
  EXPECT_EQ(send(rq).error().kind, FailureKind::Refused);
  EXPECT_EQ(stub_.requests().size(), 1u);
}

TEST_F(HttpClientTest, RedirectLimitAndMethodChanges) {
  // /r0, /r1 and /r2 answer 307 and /r3 answers 303: four redirects, five requests, which is
  // exactly what max_redirects = 4 still allows.
  for (int i = 0; i < 3; ++i)
    stub_.reply({.method = "POST", .path = "/r" + std::to_string(i), .status = 307, .body = Json::object(),
                 .headers = {{"Location", "/r" + std::to_string(i + 1)}}});
  stub_.reply({.method = "POST", .path = "/r3", .status = 303, .body = Json::object(), .headers = {{"Location", "/end"}}});
  stub_.reply({.path = "/end", .body = Json::object()});
  Request rq = get("/r0");
  rq.method = "POST";
  rq.body = "{\"a\":1}";
  rq.max_redirects = 4;
  ASSERT_TRUE(send(rq));
  auto all = stub_.requests();
  ASSERT_EQ(all.size(), 5u);
  EXPECT_EQ(all[3].method, "POST");  // 307 keeps the method and the body
  EXPECT_EQ(all[3].body, "{\"a\":1}");
  EXPECT_EQ(all[4].method, "GET");  // 303 continues as GET without it
  EXPECT_EQ(all[4].body, "");

  // With 3 allowed, the three 307 hops use up the allowance and the 303 from /r3 is the one too
  // many.
  rq.max_redirects = 3;
  auto r = send(rq);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, FailureKind::TooManyRedirects);
}

TEST_F(HttpClientTest, OneDeadlineAcrossAllHops) {
  // Four hops of 0.4 s each. Against a deadline of 1 s the first two end at about 0.4 and 0.8 s,
  // and the third would need until 1.2 s, so it is cut and /p3 is never asked for. A timer
  // restarted at each hop would let the chain reach /p4.
  for (int i = 0; i < 4; ++i)
    stub_.reply({.path = "/p" + std::to_string(i), .status = 302, .body = Json::object(),
                 .headers = {{"Location", "/p" + std::to_string(i + 1)}}, .delay = 0.4});
  stub_.reply({.path = "/p4", .body = Json::object()});
  auto rq = get("/p0");
  rq.timeout = std::chrono::milliseconds(1000);  // each hop alone would fit
  auto r = send(rq);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, FailureKind::TimedOut);
  EXPECT_LT(stub_.requests().size(), 4u);
}

TEST_F(HttpClientTest, BodiesAreBoundedOrStreamed) {
  // Past the 100,000 bytes allowed below, yet far under the default limit, which the streaming
  // part leaves in place.
  std::string big(300'000, 'x');
  stub_.reply({.path = "/velke", .raw = big});
  stub_.reply({.path = "/presmeruj", .status = 302, .raw = std::string(1000, 'r'),
               .headers = {{"Location", "/velke"}}});
  // Longer than kErrorBodyLimit (65,536 bytes), so the kept body has to be exactly that long.
  stub_.reply({.path = "/chyba", .status = 500, .raw = std::string(200'000, 'e')});

  auto rq = get("/velke");
  rq.reply_limit = 100'000;
  EXPECT_EQ(send(rq).error().kind, FailureKind::TooLong);
  rq.cut_at_limit = true;
  auto cut = send(rq);
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->body.size(), 100'000u);

  // Streamed: the final body arrives whole in pieces; the redirect's own body never does.
  auto streamed = get("/presmeruj");
  std::string pieces;
  streamed.on_body = [&](std::string_view piece) {
    pieces += piece;
    return true;
  };
  auto r = send(streamed);
  ASSERT_TRUE(r) << r.error().description;
  EXPECT_EQ(pieces, big);
  EXPECT_TRUE(r->body.empty());

  // An error status is kept for its reason, bounded, and not streamed.
  pieces.clear();
  streamed.url = stub_.url() + "/chyba";
  auto err = send(streamed);
  // An HTTP error status is still a Response; Failure is left for exchanges the client could not
  // finish.
  ASSERT_TRUE(err) << err.error().description;
  EXPECT_EQ(err->status, 500);
  EXPECT_EQ(err->body.size(), kErrorBodyLimit);
  EXPECT_TRUE(pieces.empty());

  // The receiver can stop.
  streamed.url = stub_.url() + "/velke";
  streamed.on_body = [](std::string_view) { return false; };
  EXPECT_EQ(send(streamed).error().kind, FailureKind::Aborted);
}

TEST_F(HttpClientTest, AnyMethodWithItsBodyAndHeaders) {
  stub_.reply({.method = "PROPFIND", .path = "/dav/", .status = 207, .raw = "<multistatus/>"});
  auto rq = get("/dav/");
  rq.method = "PROPFIND";
  rq.headers.push_back({"Depth", "1"});
  rq.headers.push_back({"Content-Type", "application/xml"});
  rq.body = "<propfind/>";
  auto r = send(rq);
  ASSERT_TRUE(r) << r.error().description;
  EXPECT_EQ(r->status, 207);
  EXPECT_EQ(r->body, "<multistatus/>");
  auto seen = stub_.requests().at(0);
  EXPECT_EQ(seen.method, "PROPFIND");
  EXPECT_EQ(seen.headers["depth"], "1");
  EXPECT_EQ(seen.body, "<propfind/>");
  // libcurl adds Expect: 100-continue to some requests with a body and then waits for the server's
  // go-ahead; the client must not send it.
  EXPECT_FALSE(seen.has("expect"));

  // https without a configuration is refused before anything is sent.
  rq.url = "https://127.0.0.1:" + std::to_string(stub_.port()) + "/dav/";
  // Refused and not Transport is the point: a TLS handshake tried against this plain HTTP port
  // would fail as Transport.
  EXPECT_EQ(send(rq).error().kind, FailureKind::Refused);
}

TEST(HttpOrigin, SchemeHostAndPort) {
  EXPECT_EQ(origin_of("https://Example.COM/a?b"), "https://example.com:443");
  EXPECT_EQ(origin_of("http://example.com:8080/"), "http://example.com:8080");
  // An IPv6 literal keeps its brackets here, since the port follows after a colon.
  EXPECT_EQ(origin_of("http://[::1]/x"), "http://[::1]:80");
  EXPECT_NE(origin_of("https://example.com/"), origin_of("http://example.com/"));
  EXPECT_EQ(origin_of("nie je adresa"), "");
}

}  // namespace
}  // namespace tarvion::http

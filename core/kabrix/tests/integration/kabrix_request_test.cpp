// The request frame and the Google-token service against the stub platform, over plain
// http on loopback and over TLS through our own X25519MLKEM768 test server.
#include <gtest/gtest.h>

#include <memory>

#include "tls/tests/tls_fixture.hpp"
#include "support/kabrix_stub.hpp"
#include "support/own_words.hpp"
#include "support/result_text.hpp"
#include "kabrix/google_token.hpp"
#include "kabrix/kabrix.hpp"
#include "kabrix/kabrix_parovanie_api.hpp"
#include "vault/vault.hpp"
#include "vault/vault_backend.hpp"

namespace tarvion {
namespace {

using testing::KabrixStub;
using testing::StubReply;
using testing::StubRequest;
using Json = nlohmann::json;

// Every test here starts paired: the stub's token lies in an in-memory vault under the stub's
// address. The tests are then free to change the stub's replies, the base they ask, or the options
// of the request.
class KabrixStubTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(stub_.ok());
    old_ = vault_use_backend(std::make_shared<MemoryCredentials>());
    // This must come after the backend is switched, or the token would be written to the backend
    // that was in use before.
    ASSERT_TRUE(vault_set("kabrix:" + stub_.url(), stub_.token()));
  }
  void TearDown() override { vault_use_backend(old_); }

  // Returns the one recorded request, or an empty one after reporting the failure, so a caller
  // that reads its fields does not touch a missing element. Requests are counted from the start of
  // the test, so it suits tests that send exactly one.
  StubRequest only_request() {
    auto all = stub_.requests();
    EXPECT_EQ(all.size(), 1u);
    return all.empty() ? StubRequest{} : all.front();
  }

  KabrixStub stub_;
  std::shared_ptr<CredentialBackend> old_;
};

// The base carries spaces around it and three slashes at its end, yet the token stored under the
// clean address is found and the path has no doubled slash. Both the vault lookup and the URL
// therefore work from the trimmed form.
TEST_F(KabrixStubTest, BearerOfTheNormalisedBaseAndOurOwnHeadersOnly) {
  auto reply = kabrix_request(KabrixMethod::Get, "  " + stub_.url() + "///  ", "/api/tarvion/ja");
  ASSERT_TRUE(reply) << testing::shown(reply);
  EXPECT_EQ(reply->status, 200);
  auto r = only_request();
  EXPECT_EQ(r.method, "GET");
  EXPECT_EQ(r.path, "/api/tarvion/ja");
  EXPECT_EQ(r.headers["authorization"], "Bearer " + stub_.token());
  EXPECT_EQ(r.headers["user-agent"], "Tarvion/0.2");
  // A GET without a body must not announce a content type.
  EXPECT_FALSE(r.has("content-type"));
}

// The members are given as stav, poznamka, id and leave as id, poznamka, stav. The comparison is
// of the exact text, so a change in order or spacing fails here.
TEST_F(KabrixStubTest, PostBodyGoesOutSortedAsJson) {
  KabrixBody body{{"stav", "ok"}, {"poznamka", ""}, {"id", 7}};
  auto reply = kabrix_request(KabrixMethod::Post, stub_.url(), "/api/tarvion/ucty-stav",
                              {.bearer = KabrixBearer::ShortText, .body = body});
  ASSERT_TRUE(reply) << testing::shown(reply);
  auto r = only_request();
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.body, R"({"id":7,"poznamka":"","stav":"ok"})");
  EXPECT_EQ(r.headers["content-type"], "application/json");
}

// SetUp has stored a token for this very address, so the missing header shows that
// KabrixBearer::None leaves it out even when one could be found.
TEST_F(KabrixStubTest, PairingSendsNoBearerEvenWhenOneIsStored) {
  auto reply = kabrix_request(KabrixMethod::Post, stub_.url(), "/api/tarvion/parovanie",
                              {.bearer = KabrixBearer::None, .body = KabrixBody{{"kod", stub_.code()}, {"zariadenie", "PC"}}});
  ASSERT_TRUE(reply) << testing::shown(reply);
  EXPECT_FALSE(only_request().has("authorization"));
}

// The whole path is passed as one string, so "&" and "=" keep their meaning as separators. Only
// what a URL cannot carry is escaped: the space becomes %20 and "ž" its two UTF-8 bytes, %C5%BE.
TEST_F(KabrixStubTest, QueryTextIsSentTheWayAUrlParserWould) {
  ASSERT_TRUE(kabrix_request(KabrixMethod::Get, stub_.url(), "/api/tarvion/posta?ucet=1&label=inbox&limit=5&q=ab c ž"));
  EXPECT_EQ(only_request().path, "/api/tarvion/posta?ucet=1&label=inbox&limit=5&q=ab%20c%20%C5%BE");
}

// The Location is relative and leads back to the same stub, and still the second request carries
// no token. A platform that redirects an endpoint needing the bearer would thus see an anonymous
// request.
TEST_F(KabrixStubTest, RedirectsAreFollowedWithoutTheAuthorizationHeader) {
  stub_.reply({.path = "/api/tarvion/ja", .status = 302, .body = Json::object(),
               .headers = {{"Location", "/api/tarvion/ja2"}}, .times = 1});
  stub_.reply({.path = "/api/tarvion/ja2", .body = Json{{"ok", true}}});
  auto reply = kabrix_request(KabrixMethod::Get, stub_.url(), "/api/tarvion/ja");
  ASSERT_TRUE(reply) << testing::shown(reply);
  // The space after the colon is the stub's own spacing: the body is handed over as received, not
  // parsed and written again.
  EXPECT_EQ(reply->body, R"({"ok": true})");
  auto all = stub_.requests();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_TRUE(all[0].has("authorization"));
  EXPECT_EQ(all[1].path, "/api/tarvion/ja2");
  EXPECT_FALSE(all[1].has("authorization"));
}

// The stub forms a chain in which /r0 leads to /r1 and so on up to /r6, which answers. Starting at
// /r1 takes five redirects and succeeds; starting at /r0 takes six and fails, so the limit is
// exactly five.
TEST_F(KabrixStubTest, ASixthRedirectInARowIsATransportFailure) {
  for (int i = 0; i < 6; ++i)
    stub_.reply({.path = "/r" + std::to_string(i), .status = 307, .body = Json::object(),
                 .headers = {{"Location", "/r" + std::to_string(i + 1)}}});
  stub_.reply({.path = "/r6", .body = Json::object()});
  auto five = kabrix_request(KabrixMethod::Get, stub_.url(), "/r1");
  EXPECT_TRUE(five) << testing::shown(five);
  auto six = kabrix_request(KabrixMethod::Get, stub_.url(), "/r0");
  // Running out of redirects is reported with the unreachable text, not as an error status,
  // although each single reply was a well-formed 307.
  ASSERT_FALSE(six);
  EXPECT_TRUE(core_error_display(six.error()).starts_with("Kabrix je nedostupné — "))
      << core_error_display(six.error());
}

// The stub itself is asked over plain http on loopback, so it is the redirect's target that is
// refused here, not the scheme of the first request. The host in Location belongs to a range
// reserved for documentation.
TEST_F(KabrixStubTest, ARedirectCannotLeaveForPlainHttpElsewhere) {
  stub_.reply({.path = "/api/tarvion/ja", .status = 301, .body = Json::object(),
               .headers = {{"Location", "http://192.0.2.1/api/tarvion/ja"}}});
  auto reply = kabrix_request(KabrixMethod::Get, stub_.url(), "/api/tarvion/ja");
  ASSERT_FALSE(reply);
  EXPECT_TRUE(core_error_display(reply.error()).starts_with("Kabrix je nedostupné — "));
  // The first request did reach the stub; the failure came only while following its answer.
  EXPECT_EQ(stub_.requests().size(), 1u);
}

TEST_F(KabrixStubTest, ErrorStatusesAndUnreadableRecords) {
  // The stub refuses a token it does not know with a statusMessage.
  stub_.set_token("iny");
  EXPECT_EQ(testing::shown(kabrix_request(KabrixMethod::Get, stub_.url(), "/api/tarvion/ja")),
            "Kabrix odpovedal chybou 401 — skús to znova neskôr; ak sa to opakuje, obráť sa na správcu Kabrixa "
            "(„Neplatný token“)");
  stub_.set_token(stub_.token());
  // The platform's own words are quoted in the error only up to 160 characters: of the 300 sent,
  // the rest is replaced by "…" inside the quotation marks.
  stub_.reply({.path = "/api/tarvion/ucty", .status = 500, .raw = std::string(300, 'e')});
  EXPECT_EQ(testing::shown(kabrix_request(KabrixMethod::Get, stub_.url(), "/api/tarvion/ucty")),
            "Kabrix odpovedal chybou 500 — skús to znova neskôr; ak sa to opakuje, obráť sa na správcu Kabrixa („" +
                std::string(160, 'e') + "…“)");
  // The record lacks its email. The stub writes {"access_token": "x"} with a space after the
  // colon, which is 21 characters long, so the reported column 21 is the closing brace, where the
  // reader learns that the member will not come.
  stub_.reply({.path = "/api/tarvion/google-token?email=a", .body = Json{{"access_token", "x"}}});
  EXPECT_EQ(testing::shown(
                kabrix_request_json<GoogleToken>(KabrixMethod::Get, stub_.url(), "/api/tarvion/google-token?email=a")),
            "odpoveď Kabrixa nemá tvar, aký Tarvion čaká: chýba pole „email“ (riadok 1, stĺpec 21) — skús to znova "
            "neskôr; ak sa to opakuje, aktualizuj Tarvion alebo sa obráť na správcu Kabrixa");
  // A status below 400 with a body that is no record still counts as success for a
  // request that ignores the body.
  stub_.reply({.method = "POST", .path = "/api/tarvion/kontakty-upravit", .status = 204, .raw = ""});
  EXPECT_TRUE(kabrix_request(KabrixMethod::Post, stub_.url(), "/api/tarvion/kontakty-upravit",
                             {.bearer = KabrixBearer::ShortText, .body = KabrixBody{}}));
}

// A good status whose body stops coming is a reply that did not come whole, told by Kabrix's own
// row and offered again as a failure that may pass; the requests that name no platform in their
// text (the pairing, a device's removal) say the time-out's row instead.
TEST_F(KabrixStubTest, ABodyThatStopsComingIsTheCutReplysRow) {
  stub_.reply({.path = "/api/tarvion/ja", .body = Json{{"meno", std::string(4000, 'x')}}, .stall = 3});
  // The one-second limit replaces the default, so the exchange ends while the body is still
  // outstanding. The status had already arrived, which is what separates this case from a platform
  // that never answered.
  auto reply = kabrix_request(KabrixMethod::Get, stub_.url(), "/api/tarvion/ja", {.timeout = std::chrono::seconds(1)});
  ASSERT_FALSE(reply);
  const CoreError& cut = reply.error();
  EXPECT_EQ(cut.id, ErrorId::KabrixReplyCut) << cut.text;
  EXPECT_EQ(decided_kind(cut), ErrorKind::OutOfReach);
  EXPECT_TRUE(cut.text.starts_with(error_kind_sentence(ErrorId::KabrixReplyCut))) << cut.text;
  EXPECT_EQ(testing::english_word(cut.text), "") << cut.text;
  // The same error goes through the function that kabrix_device_remove applies to its failures:
  // the id changes to TimedOut and the opening sentence changes with it.
  const CoreError plain = without_reply_prefix(cut);
  EXPECT_EQ(plain.id, ErrorId::TimedOut);
  EXPECT_TRUE(plain.text.starts_with(error_kind_sentence(ErrorId::TimedOut))) << plain.text;
}

// One reply of 1000 bytes is asked for under three limits. At 999 the whole request fails, at 10
// with cut_at_limit it succeeds with the first ten bytes, and at exactly 1000 it passes whole, so
// the limit itself is still allowed.
TEST_F(KabrixStubTest, RepliesAreBoundedInSize) {
  stub_.reply({.path = "/big", .raw = std::string(1000, 'b')});
  auto refused = kabrix_request(KabrixMethod::Get, stub_.url(), "/big", {.reply_limit = 999});
  ASSERT_FALSE(refused);
  EXPECT_TRUE(core_error_display(refused.error()).starts_with("Kabrix je nedostupné — "));
  auto cut = kabrix_request(KabrixMethod::Get, stub_.url(), "/big", {.reply_limit = 10, .cut_at_limit = true});
  ASSERT_TRUE(cut) << testing::shown(cut);
  EXPECT_EQ(cut->body, std::string(10, 'b'));
  auto exact = kabrix_request(KabrixMethod::Get, stub_.url(), "/big", {.reply_limit = 1000});
  ASSERT_TRUE(exact) << testing::shown(exact);
  EXPECT_EQ(exact->body.size(), 1000u);
}

TEST_F(KabrixStubTest, NothingListeningIsUnreachable) {
  auto dead = "http://127.0.0.1:1";
  // Without a stored token the request would end with the not-paired text before any connection
  // was tried, and the test would not reach the refused connection.
  ASSERT_TRUE(vault_set(std::string("kabrix:") + dead, "t"));
  auto reply = kabrix_request(KabrixMethod::Get, dead, "/api/tarvion/ja");
  ASSERT_FALSE(reply);
  EXPECT_TRUE(core_error_display(reply.error()).starts_with("Kabrix je nedostupné — "))
      << core_error_display(reply.error());
}

TEST_F(KabrixStubTest, ASilentPlatformEndsAtTheOverallTimeOut) {
  // The default is checked as a value only; waiting for it would make the test last twenty
  // seconds, so the exchange below sets its own shorter limit.
  EXPECT_EQ(KabrixOptions{}.timeout, std::chrono::seconds(20));
  // A reply held far longer than the exchange may last; the exchange's own limit ends it.
  stub_.reply({.path = "/api/tarvion/ja", .body = Json::object(), .delay = 600});
  auto start = std::chrono::steady_clock::now();
  auto reply = kabrix_request(KabrixMethod::Get, stub_.url(), "/api/tarvion/ja", {.timeout = std::chrono::milliseconds(1500)});
  auto took = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(reply);
  EXPECT_TRUE(core_error_display(reply.error()).starts_with("Kabrix je nedostupné — "))
      << core_error_display(reply.error());
  // libcurl ends the exchange by its own clock, which counts whole milliseconds, so it may
  // end a fraction of one before ours says 1500: a clock tick (the kernel's, at its coarsest
  // 10 ms) is allowed.
  EXPECT_GE(took, std::chrono::milliseconds(1500) - std::chrono::milliseconds(10));
  // The upper bound is far above the limit of 1.5 seconds, so a busy machine does not fail the
  // test; it only shows that the request did end.
  EXPECT_LT(took, std::chrono::seconds(300));
}

// ---- Google tokens --------------------------------------------------------------------

class GoogleTokenTest : public KabrixStubTest {
 protected:
  // The base SetUp has to run first, because it installs the in-memory vault into which the
  // address is written. "kabrix_url" names the paired platform, which is used when an e-mail has
  // no readable cache entry of its own.
  void SetUp() override {
    KabrixStubTest::SetUp();
    ASSERT_TRUE(vault_set("kabrix_url", stub_.url()));
  }
  // Reads what the service has stored for an e-mail. A missing entry and an unreadable one both
  // give nullopt, so tests dereference the result only where a successful fetch has just written
  // it.
  std::optional<gtok::Cache> cache(const std::string& email) {
    auto text = vault_get(google_token_key(email));
    if (!text) return std::nullopt;
    auto read = read_token_cache(*text);
    return read ? std::optional(*read) : std::nullopt;
  }
  size_t token_requests() { return stub_.requests().size(); }
  // The time is passed in by the tests, so expiry can be checked to the second without waiting or
  // reading the clock.
  static constexpr int64_t kNow = 1'800'000'000;
};

// The first fetch stores an expiry of kNow + 3600, and the number at the end of the stub's token
// tells which fetch it came from. In the query "+" must become %2B, since a bare plus is commonly
// read as a space, which would ask for another address.
TEST_F(GoogleTokenTest, FetchedCachedThenRefreshedAtTheMargin) {
  const std::string email = "jana+test@gmail.com";
  auto first = google_token_via_kabrix_at(email, kNow);
  ASSERT_TRUE(first) << testing::shown(first);
  EXPECT_EQ(*first, "ya29.stub-1");
  auto r = only_request();
  EXPECT_EQ(r.path, "/api/tarvion/google-token?email=jana%2Btest%40gmail.com");
  EXPECT_EQ(r.headers["authorization"], "Bearer " + stub_.token());
  auto stored = cache(email);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->url, stub_.url());
  EXPECT_EQ(stored->exp, kNow + 3600);

  // More than a minute left: from the cache; exactly a minute: fetched anew.
  EXPECT_EQ(*google_token_via_kabrix_at(email, kNow + 3600 - 61), "ya29.stub-1");
  EXPECT_EQ(token_requests(), 1u);
  EXPECT_EQ(*google_token_via_kabrix_at(email, kNow + 3600 - 60), "ya29.stub-2");
  EXPECT_EQ(token_requests(), 2u);
  // The new lifetime counts from the moment of the second fetch, not from the old expiry: kNow +
  // 3540 + 3600 is kNow + 7140.
  EXPECT_EQ(cache(email)->exp, kNow + 3600 - 60 + 3600);
}

// A lifetime of 3600 is kept, while 120, a missing one and -5 all become 300 seconds. A token
// reported as short-lived is therefore cached for longer than the reply said.
TEST_F(GoogleTokenTest, ShortOrMissingLifetimesGiveFiveMinutes) {
  struct Case {
    Json reply;
    int64_t exp;
  } cases[] = {
      {{{"access_token", "a"}, {"expires_in", 3600}, {"email", "x"}}, kNow + 3600},
      {{{"access_token", "a"}, {"expires_in", 120}, {"email", "x"}}, kNow + 300},
      {{{"access_token", "a"}, {"email", "x"}}, kNow + 300},
      {{{"access_token", "a"}, {"expires_in", -5}, {"email", "x"}}, kNow + 300},
  };
  for (const auto& c : cases) {
    stub_.reset();
    stub_.reply({.path = "/api/tarvion/google-token?email=x%40y.sk", .body = c.reply});
    // All cases share one e-mail, and the entry left by the previous case has at least 300 seconds
    // to go at kNow. Unless it is removed, the next call would answer from the cache and never
    // read its own reply.
    ASSERT_TRUE(vault_remove(google_token_key("x@y.sk")));
    ASSERT_TRUE(google_token_via_kabrix_at("x@y.sk", kNow)) << c.reply.dump();
    EXPECT_EQ(cache("x@y.sk")->exp, c.exp) << c.reply.dump();
  }
}

// The paired address is a host that cannot resolve, so success is possible only through the
// address in the cache entry. Its expiry of 0 forces a fetch, and its trailing slash must be
// trimmed for the bearer lookup, since the token is stored without it.
TEST_F(GoogleTokenTest, ACachedInstanceWinsOverThePairedOne) {
  ASSERT_TRUE(vault_set("kabrix_url", "https://iny.kabrix.invalid"));
  ASSERT_TRUE(vault_set(google_token_key("a@b.sk"), write_token_cache({.url = stub_.url() + "/", .token = "", .exp = 0})));
  auto token = google_token_via_kabrix_at("a@b.sk", kNow);
  ASSERT_TRUE(token) << testing::shown(token);
  // The cache keeps the address as it was read, trailing "/" and all.
  EXPECT_EQ(cache("a@b.sk")->url, stub_.url() + "/");
}

// The first text is not JSON at all; the second is JSON without an expiry. Neither stops the
// caller: the token is fetched from the paired address, which then stands in the new entry.
TEST_F(GoogleTokenTest, AnUnreadableCacheIsReplacedAfterAFetch) {
  for (const char* bad : {"nie je json", R"({"url":"","token":"t"})"}) {
    ASSERT_TRUE(vault_set(google_token_key("a@b.sk"), bad));
    ASSERT_TRUE(google_token_via_kabrix_at("a@b.sk", kNow)) << bad;
    auto stored = cache("a@b.sk");
    ASSERT_TRUE(stored) << bad;
    EXPECT_EQ(stored->url, stub_.url());
  }
}

// The entry expires at kNow itself, so a fetch is attempted. The reply has a number where the
// token should be and cannot be read as a record, so the error is returned and the old entry stays
// the same to the last character.
TEST_F(GoogleTokenTest, AFailedFetchLeavesTheCacheAlone) {
  const std::string stale = write_token_cache({.url = stub_.url(), .token = "stary", .exp = kNow});
  ASSERT_TRUE(vault_set(google_token_key("a@b.sk"), stale));
  stub_.reply({.path = "/api/tarvion/google-token?email=a%40b.sk", .body = Json{{"access_token", 5}, {"email", "a"}}});
  auto token = google_token_via_kabrix_at("a@b.sk", kNow);
  ASSERT_FALSE(token);
  EXPECT_TRUE(core_error_display(token.error()).starts_with("odpoveď Kabrixa nemá tvar, aký Tarvion čaká: "));
  EXPECT_EQ(*vault_get(google_token_key("a@b.sk")), stale);
}

// The second get must come from the cache, because only two requests are counted in all: the first
// fetch and the one after drop. Dropping removes the vault entry, which is why the next get has to
// ask the platform.
TEST_F(GoogleTokenTest, TheProviderDropsARefusedTokenAndFetchesOnce) {
  auto provider = google_token_provider();
  auto first = provider.get("a@b.sk");
  ASSERT_TRUE(first);
  EXPECT_EQ(*provider.get("a@b.sk"), *first);
  provider.drop("a@b.sk");
  EXPECT_FALSE(vault_get(google_token_key("a@b.sk")));
  auto second = provider.get("a@b.sk");
  ASSERT_TRUE(second);
  EXPECT_NE(*second, *first);
  EXPECT_EQ(token_requests(), 2u);
}

// ---- TLS ------------------------------------------------------------------------------

class KabrixTlsTest : public testing::TlsFixture {
 protected:
  void SetUp() override {
    TlsFixture::SetUp();
    ASSERT_TRUE(stub_.ok());
    old_ = vault_use_backend(std::make_shared<MemoryCredentials>());
  }
  // Undoes SetUp in reverse order: the vault first, then what the base fixture has set up.
  void TearDown() override {
    vault_use_backend(old_);
    TlsFixture::TearDown();
  }
  // https://localhost:PORT in front of the stub, offering only `groups`.
  std::pair<std::unique_ptr<testing::TlsTestServer>, std::string> front(const std::string& groups) {
    auto front = https_front(stub_.port(), groups);
    // The bearer is looked up by address, and the front has its own. Without this entry a request
    // would end as not paired before any handshake, and the refusal of the classic group would go
    // untested.
    EXPECT_TRUE(vault_set("kabrix:" + front.second, stub_.token()));
    return front;
  }
  KabrixStub stub_;
  std::shared_ptr<CredentialBackend> old_;
};

// The same request runs against two servers that differ only in the group they offer. With the
// hybrid one it succeeds over TLS 1.3; with plain X25519 client and server share no group, so the
// handshake fails and the platform counts as unreachable.
TEST_F(KabrixTlsTest, OnlyThePostQuantumGroupIsAccepted) {
  auto [pq, pq_base] = front("X25519MLKEM768");
  ASSERT_TRUE(pq);
  auto ok = kabrix_request(KabrixMethod::Get, pq_base, "/api/tarvion/ja");
  EXPECT_TRUE(ok) << testing::shown(ok);
  // Waits until a handshake has been recorded, since the lines below read the first element of the
  // list.
  ASSERT_TRUE(pq->wait_for_handshakes(1, std::chrono::seconds(5)));
  // This is the registered number of X25519MLKEM768, so the group actually agreed on is checked,
  // not just the one offered.
  EXPECT_EQ(pq->handshakes()[0].group_id, 0x11ECu);
  EXPECT_EQ(pq->handshakes()[0].version, "TLSv1_3");

  auto [classic, classic_base] = front("X25519");
  ASSERT_TRUE(classic);
  auto refused = kabrix_request(KabrixMethod::Get, classic_base, "/api/tarvion/ja");
  ASSERT_FALSE(refused);
  EXPECT_TRUE(core_error_display(refused.error()).starts_with("Kabrix je nedostupné — "))
      << core_error_display(refused.error());
  // The one request is that of the first server; the refused connection passed nothing on to the
  // stub.
  EXPECT_EQ(stub_.requests().size(), 1u);
}

}  // namespace
}  // namespace tarvion

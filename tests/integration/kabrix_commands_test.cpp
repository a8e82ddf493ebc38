// The companion platform's pairing, status, device, signature and account commands
// through the dispatch against the stub platform (and Dovecot for the login tests of
// imported accounts).
#include <gtest/gtest.h>

#include <sys/xattr.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "app.hpp"
#include "app_calls.hpp"
#include "commands/commands.hpp"
#include "companion/account_exchange.hpp"
#include "dispatch.hpp"
#include "kabrix/google_token.hpp"
#include "profile/profile_store.hpp"
#include "shell/config.hpp"
#include "store/accounts.hpp"
#include "store/device_settings.hpp"
#include "store/store_contacts.hpp"
#include "support/downloads_dir.hpp"
#include "support/kabrix_stub.hpp"
#include "support/sync_stub.hpp"
#include "sync/sync_blob.hpp"
#include "sync/sync_keys.hpp"
#include "sync/sync_seal.hpp"
#include "support/peers.hpp"
#include "support/temp_dir.hpp"
#include "vault/vault.hpp"
#include "vault/vault_backend.hpp"

namespace tarvion::app {
namespace {

using testing::KabrixStub;
using testing::StubReply;
using testing::StubRequest;

// Runs each test against its own database file, an in-memory credential store and a stub platform.
// A test prepares stub replies, sends commands through call() or ok(), and then checks up to four
// places: the answer, the requests the stub logged, the vault and the store. Most tests call
// pair() first, since the platform commands refuse to work without an address and a token.
// GoogleTest builds a new fixture for every test, so pairings, accounts and settings do not carry
// over from one test to the next.
struct KabrixThroughDispatch : ::testing::Test {
  testing::TempDir data{"kabrix-data"};
  KabrixStub stub;
  App app{shell::build_app_config()};
  std::optional<Store> store;
  // The credential backend that was in use before SetUp. The backend is set through a free
  // function and so outlives the fixture; TearDown hands this one back, or later tests would go on
  // using this test's memory.
  std::shared_ptr<CredentialBackend> old;

  void SetUp() override {
    ASSERT_TRUE(stub.ok());
    // Has to come before the commands run: they file tokens and passwords through the vault
    // functions, and these must land in memory instead of the keychain of the machine running the
    // tests.
    old = vault_use_backend(std::make_shared<MemoryCredentials>());
    auto opened = open_store(data.path() / "tarvion.sqlite");
    ASSERT_TRUE(opened);
    // The fixture's store and the state given to the app come from the same opened database. That
    // is why a test can write a profile or an account here and have the next command see it, and
    // can read back what a command saved.
    store = *opened;
    app.manage(AppState{*opened});
    register_all_commands(app.commands);
  }
  void TearDown() override { vault_use_backend(old); }

  // Returns the answer as it is, error included, so it is the one to use where a refusal is
  // expected. The arguments default to an empty object for commands that take none.
  Answer call(const std::string& cmd, Json args = Json::object()) { return call_command(app, cmd, std::move(args)); }
  // For commands that must succeed. A failure is recorded with the command's name and error text,
  // and a null value is returned instead of reading a result that is not there. It uses EXPECT
  // because GoogleTest's ASSERT macros need a function returning void.
  Json ok(const std::string& cmd, Json args = Json::object()) {
    auto a = call(cmd, std::move(args));
    EXPECT_TRUE(a) << cmd << ": " << (a ? "" : a.error().text);
    return a ? *a : Json();
  }
  // Pairs with the stub's own address and code, then resets the stub, which empties its request
  // log and drops prepared replies. Replies meant for a later command must therefore be set after
  // this call, and request counts in the tests start from zero here.
  void pair() {
    ok("kabrix_sparovat", Json{{"url", stub.url()}, {"kod", stub.code()}, {"zariadenie", "Notebook"}});
    stub.reset();
  }
  // Compares the whole path, query included: a request for "/api/tarvion/kontakty?x=1" is not
  // found under "/api/tarvion/kontakty". The copies keep the order of the stub's log, which tests
  // rely on when they index the result.
  std::vector<StubRequest> requests_to(const std::string& path) {
    std::vector<StubRequest> out;
    for (auto& r : stub.requests())
      if (r.path == path) out.push_back(r);
    return out;
  }
  // Goes through all keys, because a token's key contains the address it was filed under; looking
  // up one expected key would miss a token left under another address. "kabrix:" matches the
  // tokens, while "kabrix" also matches the remembered address in "kabrix_url".
  bool vault_has_prefix(const std::string& prefix) {
    auto all = vault_load();
    EXPECT_TRUE(all);
    for (const auto& [key, value] : *all)
      if (key.starts_with(prefix)) return true;
    return false;
  }
  // Writes the account straight into the store, with no command and no login attempt. Both servers
  // get the same host. Colour and SMTP security are not set here, so the values seen for them in
  // the export test are the defaults. An empty password is allowed and stands for an account
  // without one.
  Account local_account(const std::string& email, const std::string& imap_host, const std::string& password) {
    AccountInput in{.name = "Lokálny", .email = email, .imap_host = imap_host, .imap_port = 993,
                    .smtp_host = imap_host, .smtp_port = 465, .username = email, .password = password};
    auto a = account_insert(*store, in);
    EXPECT_TRUE(a);
    return a ? *a : Account{};
  }
};

TEST_F(KabrixThroughDispatch, PairingPostsToTheNormalisedAddressAndFilesTheToken) {
  // A leading blank, two slashes and a trailing blank are added to the address. The vault key, the
  // remembered address and the profile must all hold the bare form, otherwise later lookups by
  // address would miss the token.
  const std::string typed = " " + stub.url() + "// ";
  const Json p = ok("kabrix_sparovat", Json{{"url", typed}, {"kod", stub.code()}, {"zariadenie", " Môj PC "}});
  auto posts = requests_to("/api/tarvion/parovanie");
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].method, "POST");
  EXPECT_FALSE(posts[0].has("authorization"));
  // The device name goes out with its blanks untouched, unlike the address. The comparison is of
  // the exact text, so a changed key order or an extra member fails it too.
  EXPECT_EQ(posts[0].body, R"({"kod":")" + stub.code() + R"(","zariadenie":" Môj PC "})");
  // Two separate entries: the token under a key built from the address, and the address itself
  // under "kabrix_url". Unpairing removes the first and keeps the second.
  EXPECT_EQ(vault_get("kabrix:" + stub.url()).value_or(""), stub.token());
  EXPECT_EQ(vault_get("kabrix_url").value_or(""), stub.url());
  EXPECT_EQ(p["kabrix"]["url"], stub.url());
  EXPECT_EQ(p["kabrix"]["pouzivatel"], "jana@firma.test");
  EXPECT_EQ(p["kabrix"]["google_kontakty"], true);
  EXPECT_EQ(p["kabrix"]["pouzivam"], true);
  EXPECT_FALSE(p["kabrix"]["sparovane_at"].get<std::string>().empty());

  // A refused code stores nothing; an unreadable reply shows the reader's text alone.
  auto refused = call("kabrix_sparovat", Json{{"url", "http://127.0.0.2"}, {"kod", "x"}, {"zariadenie", "y"}});
  EXPECT_EQ(refused.error().text, "adresa Kabrixa musí začínať https://");
  auto wrong = call("kabrix_sparovat", Json{{"url", stub.url()}, {"kod", "zly"}, {"zariadenie", "y"}});
  EXPECT_EQ(wrong.error().text,
            "Kabrix odpovedal chybou 400 — skús to znova neskôr; ak sa to opakuje, obráť sa na správcu Kabrixa "
            "(„Neplatný alebo použitý kód“)");
  stub.reply({.method = "POST", .path = "/api/tarvion/parovanie", .body = Json{{"token", "t"}}});
  auto broken = call("kabrix_sparovat", Json{{"url", stub.url()}, {"kod", stub.code()}, {"zariadenie", "y"}});
  // rfind with position 0 can match only at the start, so this is a "begins with" check. The
  // sentence must name the first missing field; what follows it is left open.
  EXPECT_EQ(broken.error().text.rfind("odpoveď servera nemá tvar, aký Tarvion čaká: chýba pole „instancia“", 0), 0u)
      << broken.error().text;
}

// A token goes into a header of every later request: one that is empty or carries a
// control character is refused, whether the pairing brings it or the keychain holds it.
// The pairing is posted to the typed address alone: a redirect is no pairing.
TEST_F(KabrixThroughDispatch, PairingRefusesABadTokenAndFollowsNoRedirect) {
  const Json user = {{"id", 1}, {"meno", "J"}, {"email", "j@f.test"}};
  const Json instance = {{"url", stub.url()}, {"nazov", "K"}, {"verzia", "2"}};
  // The cases are an empty token, a line break followed by a header, a lone line feed, the DEL
  // character and a NUL. The last one needs the length 3: built from the literal alone, the string
  // would end at the NUL and be just "t", which is an acceptable token.
  for (const std::string& token : {std::string(), std::string("t\r\nX-Iny: 1"), std::string("t\n"),
                                  std::string("t\x7f"), std::string("t\0u", 3)}) {
    // The rest of the reply is complete and names the right instance, so the token is the one
    // thing left to refuse. The error text checked below confirms that this was the reason.
    stub.reply({.method = "POST", .path = "/api/tarvion/parovanie",
                .body = Json{{"token", token}, {"instancia", instance}, {"pouzivatel", user}}});
    auto a = call("kabrix_sparovat", Json{{"url", stub.url()}, {"kod", "k"}, {"zariadenie", "d"}});
    ASSERT_FALSE(a) << token;
    EXPECT_EQ(a.error().text, error_kind_text(ErrorId::KabrixBadToken));
    EXPECT_FALSE(vault_has_prefix("kabrix:")) << token;
  }
  stub.reset();
  const std::string port = std::to_string(stub.port());
  // A 307 asks the client to repeat the same method and body at the new address, so following it
  // would hand the pairing code on. The target is this same stub under another name, so a followed
  // redirect would appear as a second logged request; the count of one below rules that out.
  stub.reply({.method = "POST", .path = "/api/tarvion/parovanie", .status = 307,
              .headers = {{"Location", "http://localhost:" + port + "/api/tarvion/parovanie"}}});
  auto moved = call("kabrix_sparovat", Json{{"url", stub.url()}, {"kod", stub.code()}, {"zariadenie", "d"}});
  ASSERT_FALSE(moved);
  EXPECT_EQ(moved.error().text, "Kabrix odpovedal presmerovaním; párovanie sa inam neposiela. Zadaj priamo adresu svojho Kabrixa.");
  EXPECT_EQ(requests_to("/api/tarvion/parovanie").size(), 1u);
  EXPECT_FALSE(vault_has_prefix("kabrix:"));

  // A token stored by an older version goes into no header.
  stub.reset();
  pair();
  // Written directly into the vault, past the check made at pairing. The status command has to
  // catch the bad token when it reads it, before any request is made, hence the empty request log
  // below.
  ASSERT_TRUE(vault_set("kabrix:" + stub.url(), "t\r\nX-Iny: 1"));
  EXPECT_EQ(call("kabrix_stav").error().text, "Token Kabrixa je poškodený; spáruj zariadenie znova.");
  EXPECT_TRUE(stub.requests().empty());
}

// The instance the reply names is the one the token is for: it must be the typed origin,
// else nothing is stored and the settings keep no address the user did not type.
TEST_F(KabrixThroughDispatch, PairingRefusesAnInstanceOfAnotherOrigin) {
  const std::string port = std::to_string(stub.port());
  const Json user = {{"id", 1}, {"meno", "J"}, {"email", "j@f.test"}};
  // Each name departs from the typed origin: another host name, another port, another scheme, a
  // foreign host, and none at all. Appending "1" turns a port such as 40123 into 401231, so the
  // typed address is still a textual prefix of the named one; a mere prefix comparison would let
  // it through.
  for (const std::string& named : {"http://localhost:" + port, "http://127.0.0.1:" + port + "1",
                                   "https://127.0.0.1:" + port, "http://evil.test:" + port, std::string()}) {
    stub.reply({.method = "POST", .path = "/api/tarvion/parovanie",
                .body = Json{{"token", "tok"}, {"instancia", {{"url", named}, {"nazov", "K"}, {"verzia", "2"}}},
                             {"pouzivatel", user}}});
    auto a = call("kabrix_sparovat", Json{{"url", stub.url()}, {"kod", "k"}, {"zariadenie", "d"}});
    ASSERT_FALSE(a) << named;
    EXPECT_EQ(a.error().text, "Kabrix sa ohlásil pod inou adresou, než akú si zadal; zariadenie sa nespárovalo. "
                              "Zadaj adresu, na ktorej tvoj Kabrix beží.");
    // Without the colon the prefix also covers "kabrix_url", so the address must not be remembered
    // either.
    EXPECT_FALSE(vault_has_prefix("kabrix")) << named;
    EXPECT_EQ(ok("get_profile")["kabrix"]["url"], "") << named;
  }
}

TEST_F(KabrixThroughDispatch, StatusTurnsBareFirmIdsIntoNames) {
  // Not paired yet is said as such, not as an address that is wrong.
  EXPECT_EQ(call("kabrix_stav").error().text, "Kabrix nie je spárované na tomto zariadení");
  pair();
  // The firms arrive as bare numbers: 7 has to become an entry with id 7 and the made-up name
  // "Firma #7". The extra member "navyse" must not reach the answer, which the comparison of the
  // full text below makes sure of.
  stub.reply({.path = "/api/tarvion/ja",
              .body = Json{{"pouzivatel", {{"id", 1}, {"meno", "Jana"}, {"email", "j@f.test"}}},
                           {"instancia", {{"url", stub.url()}, {"nazov", "K"}, {"verzia", "2"}}},
                           {"firmy", {7}},
                           {"navyse", true}}});
  EXPECT_EQ(ok("kabrix_stav").dump(),
            R"({"pouzivatel":{"id":1,"meno":"Jana","email":"j@f.test"},"instancia":{"url":")" + stub.url() +
                R"(","nazov":"K","verzia":"2"},"firmy":[{"id":7,"nazov":"Firma #7"}]})");
}

TEST_F(KabrixThroughDispatch, UnpairingRemovesTheTokenAlsoWhenTheInstanceNamedAnotherAddress) {
  // The instance names a path of the same origin; the token is filed under the typed address.
  const std::string other = stub.url() + "/k/";
  stub.reply({.method = "POST", .path = "/api/tarvion/parovanie",
              .body = Json{{"token", "tok-1"},
                           {"instancia", {{"url", other}, {"nazov", "K"}, {"verzia", "2"}}},
                           {"pouzivatel", {{"id", 1}, {"meno", "J"}, {"email", "j@f.test"}}}}});
  const Json p = ok("kabrix_sparovat", Json{{"url", stub.url()}, {"kod", "k"}, {"zariadenie", "d"}});
  // The profile takes the address the instance named, less its trailing slash, while the token is
  // filed under the typed one. The status command therefore finds no token and reports no pairing
  // although the vault holds one, and unpairing has to remove it whatever address the profile
  // shows.
  EXPECT_EQ(p["kabrix"]["url"], stub.url() + "/k");
  EXPECT_EQ(call("kabrix_stav").error().text, "Kabrix nie je spárované na tomto zariadení");
  EXPECT_TRUE(vault_has_prefix("kabrix:"));
  const Json after = ok("kabrix_odpojit");
  EXPECT_EQ(after["kabrix"]["url"], "");
  EXPECT_FALSE(vault_has_prefix("kabrix:"));
  EXPECT_TRUE(vault_get("kabrix_url"));  // kept on purpose: only pairing writes it
}

TEST_F(KabrixThroughDispatch, RepairingUnderAnotherAddressRemovesTheEarlierToken) {
  pair();
  const std::string first = "kabrix:" + stub.url();
  ASSERT_TRUE(vault_get(first));
  const std::string other = "http://localhost:" + std::to_string(stub.port());
  const Json p = ok("kabrix_sparovat", Json{{"url", other + "/"}, {"kod", stub.code()}, {"zariadenie", "Notebook"}});
  EXPECT_EQ(p["kabrix"]["url"], other);
  EXPECT_TRUE(vault_get("kabrix:" + other));
  EXPECT_FALSE(vault_get(first));
  // A failed pairing leaves the standing one as it was.
  EXPECT_FALSE(call("kabrix_sparovat", Json{{"url", stub.url()}, {"kod", "zly"}, {"zariadenie", "y"}}));
  EXPECT_TRUE(vault_get("kabrix:" + other));
}

TEST_F(KabrixThroughDispatch, RepairingKeepsChoicesAndSwitchingOffEndsThePairing) {
  // Sent before any pairing: the switch alone is stored and the other members show their empty
  // defaults. The exact text also fixes the order of the members.
  const Json on = ok("kabrix_pouzivam", Json{{"zapnut", true}});
  EXPECT_EQ(on["kabrix"].dump(), R"({"url":"","nazov":"","pouzivatel":"","sparovane_at":"","firmy":[],"posta":false,)"
                                 R"("posta_ucty":[],"google_kontakty":false,"pouzivam":true})");
  pair();
  auto p = load_profile(*store);
  ASSERT_TRUE(p);
  // Sets values that differ from those a first pairing leaves. Pairing again must keep the firms,
  // the mail switch and the Google choice, so google_kontakty stays false, but must turn pouzivam
  // back to true.
  p->kabrix.firmy = {3, 17};
  p->kabrix.posta = true;
  p->kabrix.google_kontakty = false;
  p->kabrix.pouzivam = false;
  ASSERT_TRUE(save_profile(*store, *p));
  const Json again = ok("kabrix_sparovat", Json{{"url", stub.url()}, {"kod", stub.code()}, {"zariadenie", "d"}});
  // The extra parentheses are needed: the preprocessor splits macro arguments at commas inside
  // braces, so a bare Json{3, 17} would count as two arguments.
  EXPECT_EQ(again["kabrix"]["firmy"], (Json{3, 17}));
  EXPECT_EQ(again["kabrix"]["posta"], true);
  EXPECT_EQ(again["kabrix"]["google_kontakty"], false);
  EXPECT_EQ(again["kabrix"]["pouzivam"], true);

  // One contact for each source, written directly into the store. Switching off must remove the
  // platform's and leave the Google one, which gives the count of 1 below.
  const ContactEntry k{.id = "mk5", .name = "Peter", .email = "p@b.test"};
  const ContactEntry g{.id = "people/c1", .name = "Eva", .email = "e@g.test"};
  ASSERT_TRUE(replace_contacts(*store, "kabrix", std::span(&k, 1)));
  ASSERT_TRUE(replace_contacts(*store, "google", std::span(&g, 1)));
  stub.reset();
  const Json off = ok("kabrix_pouzivam", Json{{"zapnut", false}});
  EXPECT_EQ(off["kabrix"]["url"], "");
  EXPECT_EQ(off["kabrix"]["pouzivam"], false);
  EXPECT_FALSE(vault_has_prefix("kabrix:"));
  EXPECT_EQ(contacts_count(*store).value_or(0), 1u);  // the Google ones stay
  EXPECT_TRUE(stub.requests().empty());               // switching off asks the platform nothing
}

TEST_F(KabrixThroughDispatch, SignatureImportKeepsOwnSignaturesAndNamesWithTheFirm) {
  pair();
  auto p = load_profile(*store);
  ASSERT_TRUE(p);
  // One signature of the user's own, with an empty source, and one from an earlier import whose id
  // 99 is not in the next reply. The import must keep the first, drop the second and add the
  // reply's two, which makes three.
  p->signatures.push_back({.id = "1", .name = "Moja", .source = "", .html = "<p>ja</p>"});
  p->signatures.push_back({.id = "2", .name = "Stará", .source = "kabrix:99", .html = "x"});
  ASSERT_TRUE(save_profile(*store, *p));
  // The first entry has a firm, so its name becomes "Jana — Beta"; the second has none and stays
  // "Druhý", with no dash left over. The onclick attribute is there to show that the HTML is
  // cleaned on import.
  stub.reply({.path = "/api/tarvion/podpisy",
              .body = Json::array({{{"id", 1}, {"slug", "a"}, {"sablona", "s"}, {"nazov", "Jana"}, {"firma", "Beta"},
                                    {"html", "<p onclick=\"x()\">A</p>"}, {"url", "u"}},
                                   {{"id", 2}, {"slug", "b"}, {"sablona", "s"}, {"nazov", "Druhý"},
                                    {"html", "<p>B</p>"}, {"url", "u"}}})});
  const Json got = ok("kabrix_import_podpisy");
  const auto& s = got["signatures"];
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0]["name"], "Moja");
  EXPECT_EQ(s[1]["name"], "Jana — Beta");
  EXPECT_EQ(s[1]["source"], "kabrix:1");
  EXPECT_EQ(s[1]["html"].get<std::string>().find("onclick"), std::string::npos);
  EXPECT_EQ(s[2]["name"], "Druhý");
  EXPECT_NE(s[1]["id"], s[2]["id"]);
  // The same reply again changes nothing, so nothing is saved.
  const Json again = ok("kabrix_import_podpisy");
  EXPECT_EQ(again["updated_at"], got["updated_at"]);
  // Unpairing drops the platform's signatures only.
  const Json off = ok("kabrix_odpojit");
  ASSERT_EQ(off["signatures"].size(), 1u);
  EXPECT_EQ(off["signatures"][0]["name"], "Moja");
}

TEST_F(KabrixThroughDispatch, ExportSendsSortedBodyAndSummarisesTheReply) {
  pair();
  EXPECT_EQ(call("kabrix_export_ucty").error().text, "na tomto zariadení nie sú žiadne účty");
  // The address is stored with capitals while the group below is assigned to the lower-case form.
  // The export must still find the group "praca" and yet send the address as it was entered.
  local_account("Jana@Firma.test", "imap.firma.test", "heslo1");
  local_account("bez@firma.test", "imap.firma.test", "");
  auto p = load_profile(*store);
  ASSERT_TRUE(p);
  p->groups.push_back({.id = "praca", .name = "Práca", .color = "#111111"});
  p->account_groups["jana@firma.test"] = "praca";
  ASSERT_TRUE(save_profile(*store, *p));
  // These counts feed the summary, whose word forms follow the number: 1 gives "nový" and
  // "preskočený", 0 gives "upravených". The list of accounts without a password comes from this
  // device, as the reply does not mention it.
  stub.reply({.method = "POST", .path = "/api/tarvion/ucty-nahrat",
              .body = Json{{"nove", 1}, {"upravene", 0}, {"preskocene", 1}}});
  EXPECT_EQ(ok("kabrix_export_ucty"),
            Json("Do Kabrixa uložené: 1 nový, 0 upravených, 1 preskočený · bez hesla v trezore "
                 "(Kabrix si nechá staré): bez@firma.test"));
  auto posts = requests_to("/api/tarvion/ucty-nahrat");
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].headers["authorization"], "Bearer " + stub.token());
  // Pins the exact text. Keys are sorted at each level, accounts come in the order they were
  // added, and "poradie" is 0 for the first group. An account without a group sends null, and one
  // without a password sends an empty "heslo" instead of leaving the member out.
  EXPECT_EQ(posts[0].body,
            R"({"skupiny":[{"farba":"#111111","kluc":"praca","nazov":"Práca","poradie":0}],"ucty":[)"
            R"({"email":"Jana@Firma.test","farba":"#C4362C","heslo":"heslo1","imap_host":"imap.firma.test",)"
            R"("imap_port":993,"imap_security":"tls","nazov":"Lokálny","skupina":"praca","smtp_host":"imap.firma.test",)"
            R"("smtp_port":465,"smtp_security":"starttls","username":"Jana@Firma.test"},)"
            R"({"email":"bez@firma.test","farba":"#C4362C","heslo":"","imap_host":"imap.firma.test",)"
            R"("imap_port":993,"imap_security":"tls","nazov":"Lokálny","skupina":null,"smtp_host":"imap.firma.test",)"
            R"("smtp_port":465,"smtp_security":"starttls","username":"bez@firma.test"}]})");
}

TEST_F(KabrixThroughDispatch, OverviewPlansEachPlatformAccount) {
  pair();
  // The local address is in capitals and the platform's is not. The plan says "aktualizuje" all
  // the same, so the two are matched without regard to letter case.
  local_account("JANA@firma.test", "imap.firma.test", "h");
  const Json got = ok("kabrix_ucty_prehlad");
  EXPECT_EQ(got["kabrix_url"], stub.url());
  ASSERT_EQ(got["plan"].size(), 1u);
  // Same hosts, another name: an update.
  EXPECT_EQ(got["plan"][0].dump(),
            R"({"id":11,"nazov":"Práca","email":"jana@firma.test","imap_host":"imap.firma.test",)"
            R"("smtp_host":"smtp.firma.test","stav":"ok","poznamka":null,"akcia":"aktualizuje"})");
  EXPECT_EQ(got["lokalne"].size(), 1u);
}

TEST_F(KabrixThroughDispatch, RevokingThisDeviceWithItsAccountsLeavesNoTokens) {
  pair();
  const Account plain = local_account("a@firma.test", "imap.firma.test", "h");
  const Account google = local_account("g@gmail.test", "imap.gmail.test", "");
  // Leaves one of each kind of secret behind before the wipe: the Google token cache, the sync
  // password and, from pairing, the platform token. Each has its own key prefix, checked one by
  // one at the end.
  ASSERT_TRUE(vault_set(google_token_key(google.email), write_token_cache({.url = stub.url(), .token = "ya29", .exp = 9})));
  ASSERT_TRUE(vault_set("sync:jana@firma.test", "tajne"));
  ASSERT_TRUE(device_setting_set(*store, "sync", R"({"url":"https://s.test","email":" Jana@Firma.TEST "})"));

  // Another device: nothing local changes.
  stub.reply({.method = "DELETE", .path = "/api/tarvion/moje-zariadenia/5", .body = Json{{"toto", "true"}}});
  // The reply's "toto" is the text "true" and not the boolean, and this must not count as this
  // device. Both accounts stay even though vymazatUcty asks for their removal.
  ok("kabrix_zariadenie_zrusit", Json{{"id", 5}, {"vymazatUcty", true}});
  EXPECT_EQ(account_list(*store)->size(), 2u);

  EXPECT_EQ(ok("kabrix_zariadenia").dump(),
            R"([{"id":1,"nazov":"Tento počítač","sparovane_at":"2026-01-01T08:00:00Z","posledne_at":null,"toto":true}])");
  // Now "toto" is a real true, so the local wipe goes ahead. The negative id must reach the path
  // unchanged.
  stub.reply({.method = "DELETE", .path = "/api/tarvion/moje-zariadenia/-1", .body = Json{{"toto", true}}});
  const Json p = ok("kabrix_zariadenie_zrusit", Json{{"id", -1}, {"vymazatUcty", true}});
  EXPECT_EQ(requests_to("/api/tarvion/moje-zariadenia/-1").size(), 1u);
  EXPECT_EQ(p["kabrix"]["url"], "");
  EXPECT_TRUE(account_list(*store)->empty());
  EXPECT_FALSE(vault_has_prefix("kabrix:"));
  EXPECT_FALSE(vault_has_prefix("gtok:"));
  EXPECT_FALSE(vault_has_prefix("sync:"));
  // An account's password is filed under the account's id, with no prefix to search for, so it is
  // looked up by the id kept from before the wipe.
  EXPECT_FALSE(vault_get(plain.id));
  // The setting is emptied, not removed: a missing one would give "x" here and fail the
  // comparison.
  EXPECT_EQ(device_setting_get(*store, "sync")->value_or("x"), "");
  // The wipe also cleared the address, so the complaint is about the address and not about a
  // missing pairing.
  EXPECT_EQ(call("kabrix_zariadenia").error().text, "adresa Kabrixa musí začínať https://");
}

TEST_F(KabrixThroughDispatch, RevokingThisDeviceDuringASlowSyncLeavesSyncOffAndTheServerUnwiped) {
  testing::SyncStub sync;
  ASSERT_TRUE(sync.ok());
  pair();
  local_account("a@firma.test", "imap.firma.test", "h");
  const std::string email = "jana@firma.test", password = "dlhé hlavné heslo";
  // Setting up sync sends a first copy to the server while the account still exists. That copy,
  // holding one account, is what the end of the test must find unchanged.
  ASSERT_EQ(ok("sync_setup", Json{{"email", email}, {"password", password}, {"url", sync.url()}, {"device", "pc"}}),
            "odoslané na server");

  // A sync whose GET the server answers late; the revocation arrives meanwhile.
  sync.slow("GET", 2.5);
  // The loop below turns the main loop until the server has logged one request more than this. The
  // revocation is therefore sent while the delayed GET is still waiting for its answer, instead of
  // before the sync has begun.
  const size_t before = sync.requests().size();
  std::optional<Answer> synced, revoked;
  // Started through dispatch with a callback, since the second command has to be sent before this
  // one has answered. The callbacks write to local variables by reference, so the test must wait
  // for both answers before it may leave this scope.
  dispatch(app, Call{"sync_now", Json::object(), nullptr, [&](const Answer& a) { synced = a; }});
  while (sync.requests().size() == before) g_main_context_iteration(nullptr, FALSE);
  stub.reply({.method = "DELETE", .path = "/api/tarvion/moje-zariadenia/-1", .body = Json{{"toto", true}}});
  dispatch(app, Call{"kabrix_zariadenie_zrusit", Json{{"id", -1}, {"vymazatUcty", true}}, nullptr,
                     [&](const Answer& a) { revoked = a; }});
  while (!synced || !revoked) g_main_context_iteration(nullptr, TRUE);
  ASSERT_TRUE(*revoked) << revoked->error().text;
  EXPECT_TRUE(account_list(*store)->empty());

  // Sync stays off and no password is left for it; the server's copy is the one from
  // before the wipe, which the user's other devices still need.
  EXPECT_EQ(ok("sync_status"), Json(nullptr));
  EXPECT_FALSE(vault_has_prefix("sync:"));
  // The server holds an encrypted copy, and the keys to open it are derived again from the address
  // and password. One account in it means the emptied list was not uploaded; a count of 0 would
  // mean the wipe had spread to the server.
  auto keys = derive_sync_keys(email, password).value();
  auto copy = read_sync_blob(decrypt_profile_blob(keys, sync.records().at(email).blob).value());
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->accounts.size(), 1u);
  // Taken after both commands have ended. The refused sync_now must leave this count as it is, so
  // it is turned down before anything is sent.
  const size_t settled = sync.requests().size();
  EXPECT_EQ(call("sync_now").error().text, "synchronizácia nie je zapnutá");
  EXPECT_EQ(sync.requests().size(), settled);
}

TEST_F(KabrixThroughDispatch, NonJsonRevocationReplyIsTheReadersTextAlone) {
  pair();
  // An empty body is not JSON, so it cannot be known whether this was the user's own device. The
  // pairing must stay, as the last check confirms.
  stub.reply({.method = "DELETE", .path = "/api/tarvion/moje-zariadenia/3", .raw = ""});
  auto got = call("kabrix_zariadenie_zrusit", Json{{"id", 3}});
  EXPECT_EQ(got.error().text.rfind("odpoveď servera nemá tvar, aký Tarvion čaká: ", 0), 0u) << got.error().text;
  EXPECT_TRUE(vault_has_prefix("kabrix:"));
}

TEST_F(KabrixThroughDispatch, LongImportKeepsSettingsSavedMeanwhile) {
  pair();
  int tests = 0;
  // Stands in for the login test and is called once for each imported account. The first call
  // saves a new group and theme, as a user might while a long import runs; the counter keeps the
  // second call from adding the group again. Each call then reports a failure, so both accounts
  // end up with an error line.
  auto lines = import_kabrix_accounts(*store, {}, [&](const Account&) -> Status {
    if (tests++ == 0) {
      auto p = load_profile(*store);
      EXPECT_TRUE(p);
      p->groups.push_back({.id = "vlastna", .name = "Vlastná", .color = "#000000"});
      p->appearance.theme = "tmava";
      EXPECT_TRUE(save_profile(*store, *p));
    }
    return fail(other_error("skúška"));
  });
  ASSERT_TRUE(lines) << core_error_display(lines.error());
  EXPECT_EQ(*lines, (std::vector<std::string>{"jana@firma.test: skúška", "jana@gmail.test: skúška"}));
  auto p = load_profile(*store);
  ASSERT_TRUE(p);
  // Both groups must be there: the one saved during the import and then the import's own. Writing
  // back a profile loaded at the start would have lost "vlastna" and the theme.
  ASSERT_EQ(p->groups.size(), 2u);
  EXPECT_EQ(p->groups[0].id, "vlastna");
  EXPECT_EQ(p->groups[1].id, "praca");
  EXPECT_EQ(p->appearance.theme, "tmava");
  EXPECT_EQ(p->account_groups.at("jana@firma.test"), "praca");
  // The Google account's token cache now names this platform.
  auto cache = vault_get(google_token_key("jana@gmail.test"));
  ASSERT_TRUE(cache);
  // The cache entry is written although the login test failed for this account, and it names the
  // platform to ask for tokens.
  EXPECT_EQ(read_token_cache(*cache)->url, stub.url());
  auto status = requests_to("/api/tarvion/ucty-stav");
  ASSERT_EQ(status.size(), 2u);
  // The platform gets the bare error text, without the address that begins the user's line,
  // because the id already says which account is meant.
  EXPECT_EQ(status[1].body, R"({"id":12,"poznamka":"skúška","stav":"chyba"})");
}

TEST_F(KabrixThroughDispatch, NotificationsMarkAboveTheWatermarkAndAlwaysAskSinceZero) {
  EXPECT_EQ(ok("kabrix_notifikacie"), Json::array());  // not paired: nothing asked, nothing stored
  // With no setting stored the inner optional is empty and the check passes. A failed read would
  // give "x" instead and fail it, so an error cannot pass for "nothing stored".
  EXPECT_FALSE(device_setting_get(*store, "kabrix_notif_since").value_or("x"));
  pair();
  // Each made-up notification claims to be new. A false in the answers must then come from the
  // command's own comparison with the stored mark, not from the platform.
  const auto note = [](int64_t id) { return Json{{"id", id}, {"nova", true}, {"nazov", "N" + std::to_string(id)}}; };
  const std::string path = "/api/tarvion/notifikacie?since=0";
  struct Round {
    int64_t max_id;
    std::vector<int64_t> ids;
    std::vector<bool> nova;
    std::string stored;
  };
  // Round 1 has no mark yet, so nothing counts as new and 9 is stored. Round 2 compares with 9: id
  // 9 is old, 10 and 12 are new, and 12 is stored. Round 3 reports a maximum of 7, but the mark
  // does not go down and stays 12. Round 4 reports 13 yet lists 15, and the higher one, 15, is
  // stored.
  const std::vector<Round> rounds{{9, {5, 9}, {false, false}, "9"},
                                  {12, {9, 10, 12}, {false, true, true}, "12"},
                                  {7, {3}, {false}, "12"},
                                  {13, {15}, {true}, "15"}};
  for (const auto& r : rounds) {
    Json list = Json::array();
    for (auto id : r.ids) list.push_back(note(id));
    stub.reply({.path = path, .body = Json{{"max_id", r.max_id}, {"notifikacie", list}}, .times = 1});
    const Json got = ok("kabrix_notifikacie");
    ASSERT_EQ(got.size(), r.ids.size());
    for (size_t i = 0; i < r.ids.size(); ++i) EXPECT_EQ(got[i]["nova"], r.nova[i]) << r.max_id << " " << i;
    // The first value_or covers a failed read, the second a setting that is missing; both give an
    // empty text, which matches none of the expected marks.
    EXPECT_EQ(device_setting_get(*store, "kabrix_notif_since").value_or(std::nullopt).value_or(""), r.stored);
  }
  // Every key written, a none as null, in the record's order.
  stub.reply({.path = path, .body = Json{{"max_id", 1}, {"notifikacie", {note(16)}}}, .times = 1});
  EXPECT_EQ(ok("kabrix_notifikacie").dump(),
            R"([{"id":16,"nova":true,"zdroj":null,"cudzi":false,"partner_id":null,"typ":null,"nazov":"N16",)"
            R"("text":null,"odkaz":null,"ikona":null,"cas":null}])");
  for (const auto& r : requests_to(path)) EXPECT_EQ(r.method, "GET");
  // Four rounds and this last one make five requests, all with since=0 although the mark had moved
  // on. The mark decides what is shown as new, not what is asked for.
  EXPECT_EQ(requests_to(path).size(), rounds.size() + 1);

  // An unreadable reply leaves the watermark alone.
  stub.reply({.path = path, .body = Json{{"notifikacie", Json::array()}}, .times = 1});
  // The reply has a list but no max_id, which is enough to refuse it.
  auto bad = call("kabrix_notifikacie");
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().text.starts_with("odpoveď Kabrixa nemá tvar, aký Tarvion čaká: ")) << bad.error().text;
  EXPECT_EQ(device_setting_get(*store, "kabrix_notif_since").value_or(std::nullopt).value_or(""), "16");

  // Pairing with another instance starts its numbering afresh; re-pairing the same keeps it.
  pair();
  EXPECT_EQ(device_setting_get(*store, "kabrix_notif_since").value_or(std::nullopt).value_or(""), "16");
  // Changes the stored address so that the next pairing looks like a move to another instance. The
  // mark must then be emptied, as ids of one instance say nothing about those of another; a
  // missing setting would give "x" below.
  ASSERT_TRUE(update_profile(*store, [](Profile& q) -> Result<bool> {
    q.kabrix.url = "http://127.0.0.1:1";
    return true;
  }));
  pair();
  EXPECT_EQ(device_setting_get(*store, "kabrix_notif_since").value_or(std::nullopt).value_or("x"), "");
}

TEST_F(KabrixThroughDispatch, CalendarAndWorkItemsAskWithTheFirmFilterAndPartner) {
  EXPECT_EQ(call("kabrix_kalendar", Json{{"od", "a"}, {"do", "b"}}).error().text, "adresa Kabrixa musí začínať https://");
  EXPECT_EQ(call("kabrix_polozka", Json{{"typ", "task"}, {"id", 1}}).error().text, "Kabrix nie je nastavené");
  EXPECT_TRUE(stub.requests().empty());
  pair();
  const Json cal = ok("kabrix_kalendar", Json{{"od", "2025-01-01"}, {"do", "2025-03-02"}});
  EXPECT_EQ(cal["od"], "2025-01-01");
  EXPECT_EQ(cal["udalosti"][0].dump(),
            R"({"id":"e1","zdroj":"Kabrix","nazov":"Porada","datum":"2025-01-01","datum_do":null,"cas":"09:00",)"
            R"("cas_do":"10:00","cely_den":false,"farba":"","poznamka":null,"miesto":"Zasadačka","odkaz":null})");
  // From here on two firms are chosen, and the calendar requests must carry them as ws=3,5 with
  // the comma unescaped. The blank in "a b" has to become %20.
  ASSERT_TRUE(update_profile(*store, [](Profile& q) -> Result<bool> {
    q.kabrix.firmy = {3, 5};
    return true;
  }));
  // Tasks left out answer as an empty list; the range is the platform's.
  stub.reply({.path = "/api/tarvion/kalendar?od=a%20b&do=c&ws=3,5",
              .body = Json{{"od", "x"}, {"do", "y"}, {"udalosti", Json::array()}}, .times = 1});
  EXPECT_EQ(ok("kabrix_kalendar", Json{{"od", "a b"}, {"do", "c"}}).dump(),
            R"({"od":"x","do":"y","udalosti":[],"ulohy":[]})");
  // The events are missing here and the reply is refused, while missing tasks were accepted above:
  // one list is required, the other is optional.
  stub.reply({.path = "/api/tarvion/kalendar?od=a&do=b&ws=3,5", .body = Json{{"od", "x"}, {"do", "y"}}, .times = 1});
  EXPECT_TRUE(call("kabrix_kalendar", Json{{"od", "a"}, {"do", "b"}})
                  .error()
                  .text.starts_with("odpoveď Kabrixa nemá tvar, aký Tarvion čaká: "));

  // A partner that is absent, null or -1 leaves the parameter out, and 7 is sent. The request
  // further down shows the same for 0, so just positive numbers go through. The id is passed on
  // even when negative. None of the paths has a ws part, although the firms 3 and 5 are still
  // chosen.
  const std::vector<std::pair<Json, std::string>> items{
      {Json{{"typ", "task"}, {"id", 42}}, "/api/tarvion/polozka?typ=task&id=42"},
      {Json{{"typ", "task"}, {"id", 42}, {"partner", nullptr}}, "/api/tarvion/polozka?typ=task&id=42"},
      {Json{{"typ", "task"}, {"id", 42}, {"partner", -1}}, "/api/tarvion/polozka?typ=task&id=42"},
      {Json{{"typ", "ticket"}, {"id", -3}, {"partner", 7}}, "/api/tarvion/polozka?typ=ticket&id=-3&partner=7"},
  };
  for (const auto& [args, path] : items) {
    stub.reset();
    const Json item = ok("kabrix_polozka", args);
    EXPECT_EQ(item["spravy"][0]["interna"], false);
    ASSERT_EQ(stub.requests().size(), 1u);
    EXPECT_EQ(stub.requests()[0].path, path);
  }
  stub.reply({.path = "/api/tarvion/polozka?typ=task&id=1", .body = Json{{"typ", "task"}, {"id", 1}, {"nazov", "N"}},
              .times = 1});
  EXPECT_EQ(ok("kabrix_polozka", Json{{"typ", "task"}, {"id", 1}, {"partner", 0}}).dump(),
            R"({"typ":"task","id":1,"nazov":"N","popis":null,"stav":null,"priorita":null,"termin":null,)"
            R"("riesitel":null,"projekt":null,"firma":null,"osoba":null,"email":null,"vytvorene":null,)"
            R"("zmenene":null,"odkaz":"","spravy":[],"suvisiace":[]})");
  // A fractional id is refused instead of being cut down to 12, which would open a different item.
  EXPECT_FALSE(call("kabrix_polozka", Json{{"typ", "task"}, {"id", 12.5}}));
}

// Reads the contacts with an empty search text and a limit of 1000, far above the handful of rows
// these tests create, so nothing is cut off. A failed search is recorded and gives an empty list.
std::vector<ContactRow> all_contacts(const Store& store) {
  auto rows = contact_search(store, "", 1000, true);
  EXPECT_TRUE(rows);
  return rows ? *rows : std::vector<ContactRow>{};
}

// The pointer leads into the given vector and is valid as long as that vector is. Calls made on a
// temporary list may test the pointer for null but must not keep it; code that reads the row holds
// the list in a variable first.
const ContactRow* find_contact(const std::vector<ContactRow>& rows, const std::string& id) {
  for (const auto& r : rows)
    if (r.id == id) return &r;
  return nullptr;
}

TEST_F(KabrixThroughDispatch, ContactsImportMapsPersonsFirmsAndRelayedGoogleContacts) {
  EXPECT_EQ(call("kabrix_import_kontakty").error().text, "adresa Kabrixa musí začínať https://");
  pair();
  // The first person has both a single firm "X" and a list of firms: the list wins, so the company
  // is "Alfa" and both names are kept. The second has just the single firm, which becomes a list
  // of one. Person 7 and firm 7 share a number, and the prefixes "mk" and "mf" keep their rows
  // apart.
  stub.reply({.path = "/api/tarvion/kontakty?x=1",
              .body = Json{{"kontakty",
                            {{{"id", 7}, {"meno", "Eva"}, {"email", "eva@a.test"}, {"firma", "X"},
                              {"firmy", {{{"id", 1}, {"nazov", "Alfa"}}, {{"id", 2}, {"nazov", "Beta"}}}}},
                             {{"id", -8}, {"meno", "Ján"}, {"firma", "Gama"}},
                             {{"id", 9}, {"meno", "Bez firmy"}}}},
                           {"firmy", {{{"id", 7}, {"nazov", "Alfa"}, {"mesto", "Nitra"}}, {{"id", 3}, {"nazov", "Beta"}}}}}});
  // A relayed id that looks like a platform row must not take it over.
  stub.reply({.path = "/api/tarvion/google-kontakty",
              .body = Json{{"kontakty", {{{"id", "mk7"}, {"meno", "Google Eva"}},
                                         {{"id", "people/2"}, {"telefon", "1"}}}},
                           {"dovod", "obmedzené"}},
              .times = 1});
  // Three persons, two firms and one Google contact. The relayed "people/2" has a phone number but
  // no name and is left out, otherwise this would be 7.
  EXPECT_EQ(ok("kabrix_import_kontakty"), Json(6));
  auto rows = all_contacts(*store);
  struct Want {
    std::string id, source, name, company, position;
    std::vector<std::string> companies;
  };
  const std::vector<Want> table{{"mk7", "kabrix", "Eva", "Alfa", "", {"Alfa", "Beta"}},
                                {"mk-8", "kabrix", "Ján", "Gama", "", {"Gama"}},
                                {"mk9", "kabrix", "Bez firmy", "", "", {}},
                                {"mf7", "kabrix", "Alfa", "", "firma · Nitra", {}},
                                {"mf3", "kabrix", "Beta", "", "firma", {}},
                                {"google:mk7", "google", "Google Eva", "", "", {}}};
  // Looked up by id, not by position, so the order in which the search returns rows does not
  // matter. "google:mk7" beside "mk7" shows that the relayed contact got its own prefix and did
  // not replace Eva's row.
  for (const auto& w : table) {
    const ContactRow* r = find_contact(rows, w.id);
    ASSERT_TRUE(r) << w.id;
    EXPECT_EQ(r->source, w.source) << w.id;
    EXPECT_EQ(r->name, w.name) << w.id;
    EXPECT_EQ(r->company, w.company) << w.id;
    EXPECT_EQ(r->position, w.position) << w.id;
    EXPECT_EQ(r->companies, w.companies) << w.id;
  }
  // The relay's reason is recorded although that request succeeded and delivered contacts.
  EXPECT_EQ(device_setting_get(*store, "google_kontakty_dovod").value_or(std::nullopt).value_or(""), "obmedzené");

  // A failing relay keeps the Google rows it gave and records why.
  stub.reply({.path = "/api/tarvion/google-kontakty", .status = 502, .body = Json{{"message", "Google mlčí"}}});
  // Still 6 although the relay delivered nothing this time: the Google row from the earlier import
  // was kept and is counted.
  EXPECT_EQ(ok("kabrix_import_kontakty"), Json(6));
  EXPECT_TRUE(find_contact(all_contacts(*store), "google:mk7"));
  EXPECT_EQ(device_setting_get(*store, "google_kontakty_dovod").value_or(std::nullopt).value_or(""),
            "Kabrix odpovedal chybou 502 — skús to znova neskôr; ak sa to opakuje, obráť sa na správcu Kabrixa "
            "(„Google mlčí“)");

  // Switching Google off removes its rows at once.
  const Json p = ok("kabrix_google_kontakty_set", Json{{"zapnut", false}});
  EXPECT_EQ(p["kabrix"]["google_kontakty"], false);
  EXPECT_FALSE(find_contact(all_contacts(*store), "google:mk7"));
}

TEST_F(KabrixThroughDispatch, FirmChoiceSaysWhenTheContactsDidNotFollow) {
  pair();
  const Json p = ok("kabrix_set_firmy", Json{{"firmy", {17, 3}}});
  EXPECT_EQ(p["kabrix"]["firmy"], Json({17, 3}));
  // Choosing firms fetches the contacts again right away, with the ids in the order they were
  // chosen, 17 before 3, not sorted.
  EXPECT_EQ(requests_to("/api/tarvion/kontakty?x=1&ws=17,3").size(), 1u);
  EXPECT_TRUE(find_contact(all_contacts(*store), "mk5"));

  stub.reply({.path = "/api/tarvion/kontakty?x=1&ws=4", .status = 503, .body = Json{{"message", "údržba"}}});
  // The choice is saved and answered as saved; the refresh that failed is its note.
  const Json failed_refresh = ok("kabrix_set_firmy", Json{{"firmy", {4}}});
  EXPECT_EQ(failed_refresh["kabrix"]["firmy"], Json({4}));
  EXPECT_EQ(failed_refresh["poznamka"],
            "výber firiem je uložený, ale kontakty sa neobnovili: Kabrix odpovedal chybou 503 — skús to znova neskôr; "
            "ak sa to opakuje, obráť sa na správcu Kabrixa („údržba“)");
  // The answer carries the saved profile's time stamp, so the note is an addition to the answer
  // and not a sign that the choice was undone. After a refresh that worked, the member "poznamka"
  // is absent altogether, as the next check shows.
  EXPECT_EQ(failed_refresh["updated_at"], load_profile(*store)->updated_at);
  EXPECT_FALSE(p.contains("poznamka"));
  EXPECT_EQ(load_profile(*store)->kabrix.firmy, std::vector<int64_t>{4});
  EXPECT_TRUE(find_contact(all_contacts(*store), "mk5"));  // the old rows stay
}

TEST_F(KabrixThroughDispatch, EditingAndCreatingAContactSendEveryMemberInKeyOrder) {
  EXPECT_EQ(call("kabrix_uprav_kontakt", Json{{"uprava", {{"id", 7}}}}).error().text, "adresa Kabrixa musí začínať https://");
  pair();
  // The reply is plain text, not JSON, and the edit must succeed all the same: its success does
  // not depend on reading the body.
  stub.reply({.method = "POST", .path = "/api/tarvion/kontakty-upravit", .raw = "hotovo", .times = 1});
  EXPECT_EQ(ok("kabrix_uprav_kontakt", Json{{"uprava", {{"id", 17}, {"firma", true}, {"nazov", "Beta"},
                                                         {"email", "b@b.test"}, {"telefon", "1"}, {"navyse", 1}}}}),
            Json(2));
  auto edits = requests_to("/api/tarvion/kontakty-upravit");
  ASSERT_EQ(edits.size(), 1u);
  // Members the caller left out are still sent, the texts as "" and firma_nazov as null, while the
  // unknown "navyse" is dropped. Leaving a member out is fine, but an explicit null for "meno" is
  // refused below, as is a fractional id.
  EXPECT_EQ(edits[0].body, R"({"email":"b@b.test","firma":true,"firma_nazov":null,"id":17,"meno":"",)"
                           R"("nazov":"Beta","pozicia":"","priezvisko":"","telefon":"1"})");
  EXPECT_FALSE(call("kabrix_uprav_kontakt", Json{{"uprava", {{"id", 1.5}}}}));
  EXPECT_FALSE(call("kabrix_uprav_kontakt", Json{{"uprava", {{"id", 1}, {"meno", nullptr}}}}));
  stub.reply({.method = "POST", .path = "/api/tarvion/kontakty-upravit", .status = 422,
              .body = Json{{"message", "zlý e-mail"}}, .times = 1});
  EXPECT_EQ(call("kabrix_uprav_kontakt", Json{{"uprava", {{"id", 5}}}}).error().text,
            "Kabrix odpovedal chybou 422 — skús to znova neskôr; ak sa to opakuje, obráť sa na správcu Kabrixa („zlý "
            "e-mail“)");

  ASSERT_TRUE(update_profile(*store, [](Profile& q) -> Result<bool> {
    q.kabrix.firmy = {7, 3};
    return true;
  }));
  // The refresh failing afterwards does not hide the contact the platform made.
  stub.reply({.path = "/api/tarvion/kontakty?x=1&ws=7,3", .status = 500, .body = Json{{"message", "x"}}});
  const Json made =
      ok("kabrix_novy_kontakt", Json{{"kontakt", {{"meno", "Ana"}, {"priezvisko", "Nová"}, {"email", "a@n.test"}}}});
  EXPECT_EQ(made.dump(), R"({"id":41,"existuje":false,"meno":"Ana Nová","firma_id":null})");
  auto news = requests_to("/api/tarvion/kontakty-novy");
  ASSERT_EQ(news.size(), 1u);
  // "ws" is 7, the first of the chosen firms 7 and 3. Members not given are filled with empty
  // texts, and firma_id with null.
  EXPECT_EQ(news[0].body, R"({"email":"a@n.test","firma_id":null,"firma_nazov":"","meno":"Ana","pozicia":"",)"
                          R"("poznamka":"","priezvisko":"Nová","telefon":"","ws":7})");
  // This contact lacks the e-mail that the accepted one had, so the e-mail is required while the
  // other members may be left out.
  EXPECT_FALSE(call("kabrix_novy_kontakt", Json{{"kontakt", {{"meno", "A"}, {"priezvisko", "B"}}}}));
}

TEST_F(KabrixThroughDispatch, PlatformMailListsThreadsAndCleansThreadHtml) {
  EXPECT_EQ(call("kabrix_posta_ucty").error().text, "adresa Kabrixa musí začínať https://");
  pair();
  EXPECT_EQ(ok("kabrix_posta_ucty")[0]["neprecitane"], 2);
  ASSERT_TRUE(update_profile(*store, [](Profile& q) -> Result<bool> {
    q.kabrix.firmy = {5, 12};
    return true;
  }));
  // The search text loses the characters &, # and ?, and its blank becomes %20, so "a&b #c?" is
  // sent as "ab%20c" and cannot add parameters or cut the query short. With no limit given 60 is
  // sent, an explicit 0 is passed on as 0, and -1 is refused.
  EXPECT_EQ(ok("kabrix_posta", Json{{"ucet", 21}, {"label", "inbox"}, {"q", "a&b #c?"}}).size(), 1u);
  EXPECT_EQ(ok("kabrix_posta", Json{{"ucet", 21}, {"label", "inbox"}, {"q", ""}, {"limit", 0}}).size(), 1u);
  EXPECT_FALSE(call("kabrix_posta", Json{{"ucet", 21}, {"label", "inbox"}, {"q", ""}, {"limit", -1}}));
  EXPECT_EQ(requests_to("/api/tarvion/posta?ucet=21&label=inbox&limit=60&q=ab%20c&ws=5,12").size(), 1u);
  EXPECT_EQ(requests_to("/api/tarvion/posta?ucet=21&label=inbox&limit=0&q=&ws=5,12").size(), 1u);

  const std::string text = "Dobrý deň,\n  <b>ponuka</b> & cena\n";
  stub.reply({.path = "/api/tarvion/posta/8?x=1&ws=5,12",
              .body = Json{{"id", 8}, {"predmet", "P"}, {"hviezdicka", false},
                           {"spravy", {{{"id", 1}, {"html", "<p onclick=\"x()\">Ahoj</p><script>alert(1)</script>"},
                                        {"text", text}},
                                       {{"id", 2}, {"text", "bez html"}}}}}});
  const Json thread = ok("kabrix_posta_vlakno", Json{{"id", 8}});
  const std::string html = thread["spravy"][0]["html"];
  EXPECT_EQ(html.find("script"), std::string::npos) << html;
  EXPECT_EQ(html.find("onclick"), std::string::npos) << html;
  EXPECT_NE(html.find("Ahoj"), std::string::npos) << html;
  // The plain text must come through unchanged, with its "<b>", "&" and line breaks: cleaning
  // applies to the HTML member alone. In the second message the missing HTML and attachments
  // become an empty text and an empty list.
  EXPECT_EQ(thread["spravy"][0]["text"], text);
  EXPECT_EQ(thread["spravy"][1]["html"], "");
  EXPECT_EQ(thread["spravy"][1]["prilohy"], Json::array());

  const Json on = ok("kabrix_posta_zapnut", Json{{"zapnut", true}});
  EXPECT_EQ(on["kabrix"]["posta"], true);
  // The ids are stored as given, in their order and with the repeated 7.
  EXPECT_EQ(ok("kabrix_posta_ucty_set", Json{{"ids", {7, 7, 3}}})["kabrix"]["posta_ucty"], Json({7, 7, 3}));
}

TEST_F(KabrixThroughDispatch, SendingPostsTheEightMembersInByteOrder) {
  pair();
  const Json sprava{{"to", {"k@x.test"}}, {"cc", Json::array()}, {"bcc", Json::array()}, {"subject", "Re: P"},
                    {"html", "<p>Ahoj</p>"}, {"in_reply_to", ""}, {"ucet_id", 21}, {"navyse", true}};
  // The platform's "ok": false is passed on as a normal answer, not turned into an error, so the
  // caller has to look at the member. The two ids the reply lacks become null.
  stub.reply({.method = "POST", .path = "/api/tarvion/posta-odoslat", .body = Json{{"ok", false}}, .times = 1});
  EXPECT_EQ(ok("kabrix_posta_odoslat", Json{{"sprava", sprava}}).dump(),
            R"({"ok":false,"message_id":null,"thread_id":null})");
  auto sent = requests_to("/api/tarvion/posta-odoslat");
  ASSERT_EQ(sent.size(), 1u);
  // Seven members come from the caller and vlakno_id is added as null, which makes eight; "navyse"
  // is dropped.
  EXPECT_EQ(sent[0].body, R"({"bcc":[],"cc":[],"html":"<p>Ahoj</p>","in_reply_to":"","subject":"Re: P",)"
                          R"("to":["k@x.test"],"ucet_id":21,"vlakno_id":null})");
  Json without = sprava;
  // in_reply_to may be empty but must be present, unlike vlakno_id, which the call above left out.
  without.erase("in_reply_to");
  EXPECT_FALSE(call("kabrix_posta_odoslat", Json{{"sprava", without}}));
}

TEST_F(KabrixThroughDispatch, AttachmentsLandUnderFreeNamesAndOnlyFromThePairedInstance) {
  namespace fs = std::filesystem;
  const fs::path dl = testing::downloads_dir();
  pair();
  const std::string url = stub.url() + "/api/tarvion/priloha/401-1";
  const Json first = ok("kabrix_priloha", Json{{"url", url}, {"nazov", "x.pdf"}});
  // The same file saved again must not overwrite the first, so the second gets " (2)" before its
  // extension.
  const Json second = ok("kabrix_priloha", Json{{"url", url}, {"nazov", "x.pdf"}});
  EXPECT_EQ(first, (dl / "x.pdf").string());
  EXPECT_EQ(second, (dl / "x (2).pdf").string());
  std::ifstream in(second.get<std::string>(), std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "%PDF-1\n");
  char marker[64];
  // Reads the mark that says the file came from the Internet. The expected text is 26 bytes, well
  // within the buffer, and is not ended by a NUL, so the string is built from the returned length.
  // A file system without such attributes is reported as a failure with its own message.
  ssize_t n = getxattr(first.get<std::string>().c_str(), "user.Zone.Identifier", marker, sizeof marker);
  if (n < 0 && (errno == ENOTSUP || errno == EOPNOTSUPP)) {
    ADD_FAILURE() << "no user extended attributes in " << dl;
  } else {
    ASSERT_GT(n, 0);
    EXPECT_EQ(std::string(marker, static_cast<size_t>(n)), "[ZoneTransfer]\r\nZoneId=3\r\n");
  }
  for (const auto& r : requests_to("/api/tarvion/priloha/401-1")) EXPECT_EQ(r.headers.at("authorization"), "Bearer " + stub.token());

  // A file that cannot be written is the file's fault ("súbor: "): here the Downloads
  // folder stands for a place where nothing can be created, even by root.
  const fs::path aside = dl.string() + ".aside";
  // The real folder is moved aside and a link into /proc takes its name. Both are put back before
  // the first ASSERT, because an ASSERT that fails leaves the test at once and would leave the
  // link in place. Removing the link does not touch what it points to.
  fs::rename(dl, aside);
  fs::create_directory_symlink("/proc/self", dl);
  auto unwritable = call("kabrix_priloha", Json{{"url", url}, {"nazov", "w.pdf"}});
  fs::remove(dl);
  fs::rename(aside, dl);
  ASSERT_FALSE(unwritable);
  EXPECT_EQ(unwritable.error().text,
            "so súborom sa nepodarilo pracovať — skontroluj, či súbor a jeho priečinok existujú a či k nim máš práva "
            "(„No such file or directory (os error 2)“)");

  // Addresses outside the instance never see the token.
  stub.reset();
  const std::string port = std::to_string(stub.port());
  // Adding "0" makes a port such as 40123 into 401230, so the paired address is a textual prefix
  // of a foreign one. localhost reaches the same stub but is another origin, and the paired origin
  // with no path at all is refused as well.
  for (const std::string& foreign : std::vector<std::string>{"http://127.0.0.1:" + port + "0/a", "http://localhost:" + port + "/a",
                                     "http://127.0.0.1:" + port, "https://example.test/a"}) {
    EXPECT_EQ(call("kabrix_priloha", Json{{"url", foreign}, {"nazov", "y.pdf"}}).error().text,
              error_kind_text(ErrorId::KabrixAttachmentForeign))
        << foreign;
  }
  // A redirect may not lead outside it either.
  stub.reply({.path = "/api/tarvion/priloha/inam", .status = 302,
              .headers = {{"Location", "http://localhost:" + port + "/api/tarvion/priloha/401-1"}}, .prefix = true});
  EXPECT_FALSE(call("kabrix_priloha", Json{{"url", stub.url() + "/api/tarvion/priloha/inam"}, {"nazov", "z.pdf"}}));
  // Counted from the reset above, so it covers the foreign addresses too. The one request allowed
  // is for the redirecting address itself; since localhost leads back to this stub, a followed
  // redirect would be logged as a second.
  EXPECT_TRUE(stub.requests().size() <= 1u);

  // More than 50 MiB is refused whole; nothing is saved.
  stub.reply({.path = "/api/tarvion/priloha/velka", .filled = 60u << 20});
  EXPECT_EQ(call("kabrix_priloha", Json{{"url", stub.url() + "/api/tarvion/priloha/velka"}, {"nazov", "velka.bin"}})
                .error()
                .text,
            error_kind_text(ErrorId::KabrixAttachmentTooLarge));
  EXPECT_FALSE(fs::exists(dl / "velka.bin"));
  EXPECT_FALSE(fs::exists(dl / "y.pdf"));
  EXPECT_FALSE(fs::exists(dl / "z.pdf"));
}

// A server whose name the resolver cannot find is the network's fault, said in Slovak
// with the resolver's own words after it: in the account test, in the import's line and
// in the note the platform gets.
TEST_F(KabrixThroughDispatch, AnUnresolvableServerIsNamedAsTheNetworksFault) {
  // Ends with the opening quotation mark, because the resolver's own words come next and differ
  // between systems. The checks therefore compare just the beginning.
  constexpr std::string_view kSentence = "server sa v sieti nenašiel — skontroluj jeho adresu a pripojenie na internet („";
  pair();
  // The top-level domain .invalid is reserved and has no entries in the public DNS, so the lookup
  // fails without depending on some real server being down.
  const Json nowhere = {{"id", 41},          {"nazov", "Nikde"},       {"email", "nikto@nikde.test"},
                        {"username", "nikto"}, {"heslo", "x"},           {"imap_host", "nikde.invalid"},
                        {"imap_port", 993},    {"imap_security", "tls"}, {"smtp_host", "nikde.invalid"},
                        {"smtp_port", 465},    {"smtp_security", "tls"}};
  stub.reply({.path = "/api/tarvion/ucty", .body = Json::array({nowhere})});
  const Json lines = ok("kabrix_import_ucty", Json{{"iba", {41}}});
  ASSERT_EQ(lines.size(), 1u);
  const std::string line = lines[0].get<std::string>();
  EXPECT_TRUE(line.starts_with("nikto@nikde.test: " + std::string(kSentence))) << line;

  auto status = requests_to("/api/tarvion/ucty-stav");
  ASSERT_EQ(status.size(), 1u);
  const Json note = Json::parse(status[0].body);
  EXPECT_EQ(note["stav"], "chyba");
  // The note plus the address must equal the user's line, so both tell the same cause and the
  // platform's copy just lacks the address.
  EXPECT_EQ("nikto@nikde.test: " + note["poznamka"].get<std::string>(), line);

  auto tested = call("test_account", Json{{"input", {{"name", "Nikde"}, {"email", "nikto@nikde.test"},
                                                      {"imap_host", "nikde.invalid"}, {"imap_port", 993},
                                                      {"imap_security", "tls"}, {"smtp_host", "nikde.invalid"},
                                                      {"smtp_port", 465}, {"username", "nikto"},
                                                      {"password", "x"}}}});
  ASSERT_FALSE(tested);
  EXPECT_TRUE(tested.error().text.starts_with("Prijímanie pošty (IMAP) nefunguje: " + std::string(kSentence)))
      << tested.error().text;
  // The message must not speak of a file, which is how a failure to save an attachment is worded.
  EXPECT_EQ(tested.error().text.find("súbor"), std::string::npos) << tested.error().text;
}

// Adds a Dovecot server to the fixture above so that imported accounts can be tested with real
// logins. The base is set up first, and SSL_CERT_FILE then points at the server's own CA, which
// the TLS connection needs to accept its certificate. TearDown runs in reverse: the server and the
// variable go first, then the base restores the credential backend.
struct KabrixImportWithDovecot : KabrixThroughDispatch {
  std::unique_ptr<testing::Peer> dovecot;
  void SetUp() override {
    KabrixThroughDispatch::SetUp();
    dovecot = std::make_unique<testing::Peer>("dovecot");
    ASSERT_TRUE(dovecot->ok());
    ::setenv("SSL_CERT_FILE", dovecot->get("CA_FILE").c_str(), 1);
  }
  void TearDown() override {
    dovecot.reset();
    ::unsetenv("SSL_CERT_FILE");
    KabrixThroughDispatch::TearDown();
  }
  // Each account logs in as the same Dovecot user, so address, host and password are what tell the
  // cases apart. No SMTP server is started here and the SMTP port is 1; the import still reports
  // the account with the right password as verified.
  Json platform_account(int64_t id, const std::string& email, const std::string& host, const std::string& heslo) {
    return Json{{"id", id}, {"nazov", "Dovecot"}, {"email", email}, {"username", dovecot->get("USER")},
                {"heslo", heslo}, {"imap_host", host}, {"imap_port", dovecot->port("IMAPS_PORT")},
                {"imap_security", "tls"}, {"smtp_host", host}, {"smtp_port", 1}, {"smtp_security", "tls"},
                {"skupina", "praca"}};
  }
};

TEST_F(KabrixImportWithDovecot, ImportsTestsAndReportsEachAccount) {
  pair();
  // A local account of the second platform account on another server, with a password
  // that must not follow it to the new one.
  const Account moved = local_account("presun@firma.test", "old.firma.test", "stare-heslo");
  // Three cases: account 31 has the right password; 32 comes without one and matches the local
  // account apart from a capital letter; 33 is not among the chosen ids and must leave no trace in
  // lines, reports or accounts.
  stub.reply({.path = "/api/tarvion/ucty",
              .body = Json::array({platform_account(31, "tarvion@example.test", "127.0.0.1", dovecot->get("PASSWORD")),
                                   platform_account(32, "Presun@firma.test", "127.0.0.1", ""),
                                   platform_account(33, "iny@firma.test", "127.0.0.1", "x")})});
  const Json lines = ok("kabrix_import_ucty", Json{{"iba", {31, 32}}});
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "tarvion@example.test: overené");
  // The host changed and no new password came, so there is nothing to log in with. The old
  // password belonged to another server and must not be tried on this one.
  EXPECT_EQ(lines[1], "Presun@firma.test: prihlásenie nepreskúšané, Kabrix neposlal heslo pre zmenený server");

  auto status = requests_to("/api/tarvion/ucty-stav");
  // One report for two imported accounts: nothing is reported for 32, since its login was not
  // tried.
  ASSERT_EQ(status.size(), 1u);
  EXPECT_EQ(status[0].body, R"({"id":31,"poznamka":"","stav":"ok"})");

  auto accounts = account_list(*store);
  ASSERT_TRUE(accounts);
  ASSERT_EQ(accounts->size(), 2u);
  // The existing account is changed in place: it keeps its id and position while the address takes
  // the platform's spelling and the host the new value.
  EXPECT_EQ((*accounts)[0].id, moved.id);
  EXPECT_EQ((*accounts)[0].email, "Presun@firma.test");
  EXPECT_EQ((*accounts)[0].imap_host, "127.0.0.1");
  // The entry is there but empty. A removed entry would give "?" and fail, and the old password
  // must be gone in either case.
  EXPECT_EQ(vault_get(moved.id).value_or("?"), "");

  auto p = load_profile(*store);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->account_groups.at("tarvion@example.test"), "praca");
  EXPECT_EQ(p->account_groups.at("presun@firma.test"), "praca");
  // Both accounts belong to "praca", and the group must be added once, not once for each account.
  ASSERT_EQ(p->groups.size(), 1u);
  EXPECT_EQ(p->groups[0].id, "praca");
}

}  // namespace
}  // namespace tarvion::app

// The DAV and contact commands through the dispatch: an account added against a real
// Radicale (scripts/peers/radicale) seeded with address books and a calendar, its cards
// synced into the contacts table, searched and counted, its events answered for a month,
// a collection switched off, and the account removed with its password and contacts. A
// recording stub stands in for a server whose REPORT fails or cannot be read.
#include <gtest/gtest.h>
#include <glib.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "app.hpp"
#include "commands/commands.hpp"
#include "dav/dav_request.hpp"
#include "dispatch.hpp"
#include "http/http_client.hpp"
#include "profile/profile_store.hpp"
#include "shell/config.hpp"
#include "support/kabrix_stub.hpp"
#include "support/peers.hpp"
#include "support/tcp_relay.hpp"
#include "support/temp_dir.hpp"
#include "vault/vault.hpp"
#include "vault/vault_backend.hpp"

namespace tarvion::app {
namespace {

using testing::KabrixStub;
using testing::StubReply;

// END follows the given lines directly, so the last of them has to bring its own CRLF.
std::string vcard(std::string_view lines) {
  return "BEGIN:VCARD\r\nVERSION:3.0\r\n" + std::string(lines) + "END:VCARD\r\n";
}
// Closes the event right after the given lines, so these too must end in CRLF. The DTSTAMP is
// there because iCalendar requires one in an event.
std::string vevent(std::string_view uid, std::string_view lines) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Tarvion//Test//SK\r\nBEGIN:VEVENT\r\nUID:" + std::string(uid) +
         "\r\nDTSTAMP:20240301T000000Z\r\n" + std::string(lines) + "END:VEVENT\r\nEND:VCALENDAR\r\n";
}

// Each test gets its own Radicale, data directory, store and credentials, so what one test adds
// cannot show up in another's counts.
struct DavThroughDispatch : ::testing::Test {
  testing::TempDir data{"dav-data"};
  testing::Peer radicale{"radicale"};
  App app{shell::build_app_config()};
  std::optional<Store> store;

  // A copy of TZ as it was before the test; empty when it was not set, so that TearDown can tell
  // unsetting it from restoring it.
  std::optional<std::string> saved_tz;

  void SetUp() override {
    ASSERT_TRUE(radicale.ok());
    // The user's zone, which the events are shown in.
    if (const char* tz = std::getenv("TZ")) saved_tz = tz;
    ::setenv("TZ", "Europe/Bratislava", 1);
    ::tzset();
    // Set before any command runs, and new for each test: AddRefusalsLeaveNothing counts on
    // finding it empty.
    vault_use_backend(std::make_shared<MemoryCredentials>());
    auto opened = open_store(data.path() / "tarvion.sqlite");
    ASSERT_TRUE(opened);
    store = *opened;
    app.manage(AppState{*opened});
    register_all_commands(app.commands);
  }

  void TearDown() override {
    if (saved_tz) ::setenv("TZ", saved_tz->c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
  }

  // The answer comes through a callback, so the main loop is turned until it has arrived. The turn
  // blocks while there is nothing to do, and the local the callback writes to lives until then. A
  // command that gave no answer would hang here.
  Answer call(const std::string& cmd, Json args) {
    std::optional<Answer> got;
    dispatch(app, Call{cmd, std::move(args), nullptr, [&](const Answer& a) { got = a; }});
    while (!got) g_main_context_iteration(nullptr, TRUE);
    return *got;
  }
  // For calls that have to succeed. A failure is recorded with the command's name and error text,
  // and a null value is returned so the caller can go on to its own checks.
  Json ok(const std::string& cmd, Json args) {
    auto a = call(cmd, std::move(args));
    EXPECT_TRUE(a) << cmd << ": " << (a ? "" : a.error().text);
    return a ? *a : Json();
  }

  std::string url(const std::string& path = "") const { return radicale.get("URL") + path; }
  // Slashes at both ends, so that a collection path such as "kontakty/" can be appended as it is.
  std::string home() const { return "/" + radicale.get("USER") + "/"; }
  // One request of the seeding client, as the user; gives the status.
  long seed(const std::string& method, const std::string& path, const std::string& type, const std::string& body) {
    // Goes straight to the server without the app's commands, so the seeding does not depend on
    // the code under test. A request that fails gives 0, which matches none of the statuses
    // expected below.
    http::Request rq;
    rq.method = method;
    rq.url = url(path);
    rq.headers = {{"Authorization", basic_auth_header(radicale.get("USER"), radicale.get("PASSWORD"))},
                  {"Content-Type", type}};
    rq.body = body;
    auto r = http::send(std::move(rq));
    EXPECT_TRUE(r) << method << " " << path << ": " << (r ? "" : r.error().description);
    return r ? r->status : 0;
  }
  // An ASSERT in here ends this function and not the test that called it; the failure is still
  // recorded.
  void seed_server() {
    const std::string xml = "application/xml; charset=utf-8";
    // The user's home is asked for first, because the collections below are all made inside it.
    ASSERT_EQ(seed("PROPFIND", home(), xml, R"(<d:propfind xmlns:d="DAV:"><d:prop><d:resourcetype/></d:prop></d:propfind>)"),
              207);
    for (auto [path, name] : {std::pair{"kontakty/", "Kontakty"}, std::pair{"firma/", "Firma"}})
      ASSERT_EQ(seed("MKCOL", home() + path, xml,
                     R"(<D:mkcol xmlns:D="DAV:" xmlns:CR="urn:ietf:params:xml:ns:carddav"><D:set><D:prop>)"
                     R"(<D:resourcetype><D:collection/><CR:addressbook/></D:resourcetype><D:displayname>)" +
                         std::string(name) + "</D:displayname></D:prop></D:set></D:mkcol>"),
                201);
    // The colour carries an alpha part, "#43A047FF"; the account test expects it back as
    // "#43A047".
    ASSERT_EQ(seed("MKCALENDAR", home() + "kalendar/", xml,
                   R"(<C:mkcalendar xmlns:D="DAV:" xmlns:C="urn:ietf:params:xml:ns:caldav" xmlns:I="http://apple.com/ns/ical/">)"
                   R"(<D:set><D:prop><D:displayname>Rodina</D:displayname><I:calendar-color>#43A047FF</I:calendar-color>)"
                   R"(</D:prop></D:set></C:mkcalendar>)"),
              201);
    const std::string card = "text/vcard; charset=utf-8";
    // Each card holds one case: preferred values listed second, an e-mail with a group prefix, an
    // empty FN with just a phone, and one UID kept in both books.
    const std::pair<std::string, std::string> cards[] = {
        {"kontakty/jan.vcf",
         vcard("UID:u-jan\r\nN:Novák;Ján;;;\r\nFN:Ján Novák\r\nEMAIL;TYPE=work:jan@firma.sk\r\n"
               "EMAIL;TYPE=home,pref:jan@domov.sk\r\nTEL;TYPE=work:+421 2 111\r\nTEL;TYPE=cell,pref:+421 900 222\r\n"
               "ORG:Firma s.r.o.;Predaj\r\nTITLE:Obchodník\r\n")},
        {"kontakty/skupina.vcf", vcard("UID:u-skup\r\nFN:Skupinová Zuzana\r\nitem1.EMAIL:zuzana@x.sk\r\nitem1.X-ABLABEL:iné\r\n")},
        {"kontakty/spolocny.vcf", vcard("UID:u-spol\r\nFN:Prvá kópia\r\nEMAIL:prva@x.sk\r\n")},
        {"kontakty/len-telefon.vcf", vcard("UID:u-tel\r\nFN:\r\nTEL:123\r\n")},
        {"firma/spolocny.vcf", vcard("UID:u-spol\r\nFN:Druhá kópia\r\nEMAIL:druha@x.sk\r\n")},
    };
    // 201 means the card was created, so no path here overwrites another.
    for (const auto& [path, text] : cards) ASSERT_EQ(seed("PUT", home() + path, card, text), 201) << path;
    const std::string cal = "text/calendar; charset=utf-8";
    // All-day ends are exclusive in iCalendar: "cely-den" covers the 15th alone and "dovolenka"
    // ends on the 27th. "porada" has an escaped comma and an alarm with a description of its own,
    // and "april" lies outside the month the tests ask for.
    const std::pair<std::string, std::string> events[] = {
        {"cely-den", "SUMMARY:Celý deň\r\nDTSTART;VALUE=DATE:20240315\r\nDTEND;VALUE=DATE:20240316\r\n"},
        {"porada", "SUMMARY:Porada\\, tím\r\nLOCATION:Sála 2\r\nDTSTART:20240320T093000Z\r\nDTEND:20240320T103000Z\r\n"
                   "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Pripomienka\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\n"},
        {"dovolenka", "SUMMARY:Dovolenka\r\nDTSTART;VALUE=DATE:20240325\r\nDTEND;VALUE=DATE:20240328\r\n"},
        {"april", "SUMMARY:Apríl\r\nDTSTART:20240415T100000Z\r\nDTEND:20240415T110000Z\r\n"},
    };
    for (const auto& [uid, lines] : events)
      ASSERT_EQ(seed("PUT", home() + "kalendar/" + uid + ".ics", cal, vevent(uid, lines)), 201) << uid;
  }

  // Both addresses lead to the same server. The CardDAV one is padded with spaces and ends in a
  // slash, so that the trimming can be checked.
  Json input() const {
    return Json{{"name", "Radicale"},        {"provider", "vlastny"},
                {"username", radicale.get("USER")}, {"password", radicale.get("PASSWORD")},
                {"carddav_url", "  " + url("/") + " "}, {"caldav_url", url()},
                {"color", "#123456"}};
  }
  // An object from contact source to number of rows; a source without rows is missing from it, not
  // zero.
  Json counts() { return ok("contacts_counts", Json::object())["zdroje"]; }
  // Points the account's first address book somewhere else, as if the server had moved.
  void move_first_addressbook(const std::string& href) {
    // Changes the address in the profile and nothing else: rows synced before stay stored, and the
    // second book still points at Radicale.
    ASSERT_TRUE(update_profile(*store, [&](Profile& p) -> Result<bool> {
      p.dav.at(0).addressbooks.at(0).href = href;
      return true;
    }));
  }
};

// Gives a copy of the first match, or null when there is none, so a missing entry fails the
// comparison at the call.
Json by_key(const Json& list, const std::string& key, const std::string& value) {
  for (const auto& e : list)
    if (e[key] == value) return e;
  return Json();
}

TEST_F(DavThroughDispatch, AccountSyncEventsCountsAndRemoval) {
  seed_server();
  const Json profile = ok("dav_add", Json{{"input", input()}});
  ASSERT_EQ(profile["dav"].size(), 1u);
  const Json account = profile["dav"][0];
  // The one string "dav:" plus the account id names the vault entry, the contact source and the
  // start of each contact's id.
  const std::string id = account["id"], source = "dav:" + id;
  EXPECT_EQ(id.rfind("dav-", 0), 0u);
  EXPECT_EQ(account["carddav_url"], url("/"));  // trimmed
  EXPECT_EQ(account["color"], "#123456");
  ASSERT_EQ(account["addressbooks"].size(), 2u);
  ASSERT_EQ(account["calendars"].size(), 1u);
  // Comparing the dumps checks the whole record, its field order included, so an extra field would
  // fail here too.
  EXPECT_EQ(account["calendars"][0].dump(),
            Json({{"href", url(home() + "kalendar/")}, {"name", "Rodina"}, {"enabled", true}, {"color", "#43A047"}})
                .dump());
  // The answer goes to the window and must not carry the password; that belongs in the vault, as
  // the next check shows.
  EXPECT_EQ(profile.dump().find(radicale.get("PASSWORD")), std::string::npos);
  EXPECT_EQ(vault_get(source).value_or(""), radicale.get("PASSWORD"));

  // Five cards handed over, each a row: the one with only a phone is named by it, and the
  // UID both books hold is a card in each.
  EXPECT_EQ(ok("dav_sync_contacts", Json{{"id", id}}), Json(5));
  EXPECT_EQ(counts(), Json({{source, 5}}));
  // A contact's id is source, book address and UID. Without the book address the two "u-spol"
  // cards would be one row.
  const std::string kontakty = source + ":" + url(home() + "kontakty/") + ":",
                    firma = source + ":" + url(home() + "firma/") + ":";
  // A blank query lists everything: four cards from one book and one from the other.
  const Json all = ok("search_contacts", Json{{"q", " "}, {"limit", 50}, {"vsetky", true}});
  ASSERT_EQ(all.size(), 5u);
  EXPECT_EQ(by_key(all, "id", kontakty + "u-spol")["name"], "Prvá kópia");
  EXPECT_EQ(by_key(all, "id", firma + "u-spol")["name"], "Druhá kópia");
  // This card's FN is empty, so its phone number serves as the name.
  EXPECT_EQ(by_key(all, "id", kontakty + "u-tel")["name"], "123");
  EXPECT_EQ(by_key(all, "id", kontakty + "u-skup")["email"], "zuzana@x.sk");  // item1.EMAIL, as Apple groups it
  // The e-mail and phone marked "pref" win although they come second in the card, and the company
  // is the part of ORG before the semicolon.
  EXPECT_EQ(ok("search_contacts", Json{{"q", "Novák"}}).dump(),
            Json::array({Json{{"id", kontakty + "u-jan"},
                              {"source", source},
                              {"name", "Ján Novák"},
                              {"email", "jan@domov.sk"},
                              {"phone", "+421 900 222"},
                              {"company", "Firma s.r.o."},
                              {"position", "Obchodník"},
                              {"companies", Json::array({"Firma s.r.o."})}}})
                .dump());
  EXPECT_EQ(ok("search_contacts", Json{{"q", "novak"}}), ok("search_contacts", Json{{"q", "Novák"}}));  // accents folded
  // Found without the accent and by the first word of "Skupinová Zuzana" alone.
  EXPECT_EQ(ok("search_contacts", Json{{"q", "skupinova"}}).size(), 1u);
  EXPECT_EQ(ok("contacts_counts", Json::object())["google_dovod"], "");

  // The month's events in local time, all-day ends made the last day; April's stays out.
  const Json answer = ok("dav_events", Json{{"from", "2024-03-01"}, {"to", "2024-03-31"}});
  // The answer is a pair: the events first, then the error lines of calendars that could not be
  // read in full.
  ASSERT_EQ(answer.size(), 2u);
  EXPECT_EQ(answer[1], Json::array());
  const Json events = answer[0];
  ASSERT_EQ(events.size(), 3u) << events.dump();
  // From the 15th to the exclusive 16th is a single day, so there is no end date and there are no
  // times.
  EXPECT_EQ(by_key(events, "uid", "cely-den").dump(),
            R"({"uid":"cely-den","title":"Celý deň","date":"2024-03-15","date_to":null,"time":null,)"
            R"("time_to":null,"all_day":true,"location":"","calendar":"Rodina","color":"#43A047"})");
  // 09:30 UTC is 10:30 in Bratislava, because summer time had not begun by 20 March. The escaped
  // comma is plain in the title.
  EXPECT_EQ(by_key(events, "uid", "porada").dump(),
            R"({"uid":"porada","title":"Porada, tím","date":"2024-03-20","date_to":null,"time":"10:30",)"
            R"("time_to":"11:30","all_day":false,"location":"Sála 2","calendar":"Rodina","color":"#43A047"})");
  // The exclusive end of the 28th becomes the 27th, the last day of the holiday.
  EXPECT_EQ(by_key(events, "uid", "dovolenka")["date_to"], "2024-03-27");
  // A day with quote and markup characters in it is refused, and the message quotes it back.
  EXPECT_EQ(call("dav_events", Json{{"from", "2024-03-01\"/>"}, {"to", "2024-03-31"}}).error().text,
            error_kind_filled(ErrorId::BadDay, {"2024-03-01\"/>"}));

  // A calendar switched off is not asked.
  const std::string calendar = account["calendars"][0]["href"];
  Json off = ok("dav_toggle", Json{{"id", id}, {"kind", "caldav"}, {"href", calendar}, {"enabled", false}});
  EXPECT_EQ(off["dav"][0]["calendars"][0]["enabled"], false);
  // Both lists are empty: a calendar switched off gives neither events nor an error line.
  EXPECT_EQ(ok("dav_events", Json{{"from", "2024-03-01"}, {"to", "2024-03-31"}}), Json::array({Json::array(), Json::array()}));
  // An href of the wrong kind, an unknown kind, href or account: refused, nothing changes.
  struct Refused {
    Json args;
    std::string text;
  };
  // Each row differs from a valid call in a single field. All of them ask to switch the calendar
  // on, so one that slipped through would show in the profile compared below.
  const Refused refused[] = {
      {Json{{"id", id}, {"kind", "carddav"}, {"href", calendar}, {"enabled", true}},
       error_kind_text(ErrorId::DavNoCollection)},
      {Json{{"id", id}, {"kind", "ical"}, {"href", calendar}, {"enabled", true}},
       error_kind_text(ErrorId::DavUnknownKind)},
      {Json{{"id", id}, {"kind", "caldav"}, {"href", calendar + "x"}, {"enabled", true}},
       error_kind_text(ErrorId::DavNoCollection)},
      {Json{{"id", "dav-0"}, {"kind", "caldav"}, {"href", calendar}, {"enabled", true}},
       error_kind_text(ErrorId::AccountMissing)},
  };
  for (const auto& r : refused) EXPECT_EQ(call("dav_toggle", r.args).error().text, r.text) << r.args.dump();
  EXPECT_EQ(ok("get_profile", Json::object())["dav"], off["dav"]);
  EXPECT_EQ(call("dav_remove", Json{{"id", "dav-0"}}).error().text, error_kind_text(ErrorId::AccountMissing));

  // dav_remove: vault entry, rows and profile record.
  const Json removed = ok("dav_remove", Json{{"id", id}});
  EXPECT_EQ(removed["dav"], Json::array());
  EXPECT_FALSE(vault_get(source));
  // The source is gone from the counts altogether, along with its rows.
  EXPECT_EQ(counts(), Json::object());
  EXPECT_EQ(call("dav_sync_contacts", Json{{"id", id}}).error().text, error_kind_text(ErrorId::AccountMissing));
}

TEST_F(DavThroughDispatch, AFailingOrUnreadableReplyLeavesTheRows) {
  seed_server();
  const Json account = ok("dav_add", Json{{"input", input()}})["dav"][0];
  const std::string id = account["id"], source = "dav:" + id;
  // These five rows are the baseline: after every failed sync below they must all still be there.
  ASSERT_EQ(ok("dav_sync_contacts", Json{{"id", id}}), Json(5));

  KabrixStub stub;
  ASSERT_TRUE(stub.ok());
  // Just the first book moves to the stub. The second still answers from Radicale, so a sync can
  // fail in one book while the other would succeed.
  move_first_addressbook(stub.url() + "/ab/");
  // The carriage returns are written as character references because an XML parser turns a literal
  // CRLF into a bare line feed. With them the card keeps the line ends of a vCard.
  const std::string whole = R"(<d:multistatus xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:carddav"><d:response>)"
                            R"(<d:href>/ab/1.vcf</d:href><d:propstat><d:prop><c:address-data>BEGIN:VCARD&#13;
UID:n1&#13;
FN:Nový&#13;
END:VCARD&#13;
</c:address-data></d:prop></d:propstat></d:response></d:multistatus>)";
  // The last case cuts 40 characters off the closing tags, which are 51 long. The card itself is
  // complete but the document is not, so the reply has to be refused as a whole.
  struct Case {
    int status;
    std::string body, error;
  } cases[] = {
      {500, "chyba servera",
       "chyba na strane DAV servera — skús to znova neskôr; ak to trvá, obráť sa na správcu servera („500 REPORT " +
           stub.url() + "/ab/: chyba servera“)"},
      {401, "",
       "DAV server odmietol prihlásenie (401) — skontroluj meno a heslo (iCloud a Fastmail chcú heslo aplikácie)"},
      {200, "<html><body>Údržba</body></html>",
       "server vrátil webovú stránku, nie adresár — skontroluj adresu CardDAV servera („Údržba“)"},
      {200, "<!DOCTYPE html><html><head><title>Prihlásenie</title></head><body><input type=\"password\"></body></html>",
       "server vrátil prihlasovaciu stránku, nie adresár — adresa vedie na prihlásenie na webe, nie na CardDAV; "
       "zadaj adresu CardDAV servera (alebo sa najprv prihlás do siete v prehliadači) („Prihlásenie“)"},
      {207, whole.substr(0, whole.size() - 40), error_kind_text(ErrorId::DavNotMultistatus)},
  };
  for (const auto& c : cases) {
    // Clears the previous case, so that each sync meets just the reply set up for it.
    stub.reset();
    stub.reply({.method = "REPORT", .path = "/ab/", .status = c.status, .raw = c.body});
    EXPECT_EQ(call("dav_sync_contacts", Json{{"id", id}}).error().text, c.error) << c.body;
    // The old rows may be replaced once a reply has been read to its end, so an error has to leave
    // all five.
    EXPECT_EQ(counts(), Json({{source, 5}})) << c.body;
  }
  // A reply broken off half-way on the line is a broken connection, not an unreadable reply.
  {
    testing::TcpRelay line(static_cast<uint16_t>(stub.port()));
    ASSERT_TRUE(line.ok());
    std::string many = R"(<d:multistatus xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:carddav">)";
    // Sixty cards, so that a cut in the middle comes after many complete ones. None of those may
    // be stored.
    for (int i = 0; i < 60; ++i)
      many += "<d:response><d:href>/ab/" + std::to_string(i) +
              ".vcf</d:href><d:propstat><d:prop><c:address-data>"
              "BEGIN:VCARD&#13;\nUID:m" +
              std::to_string(i) + "&#13;\nFN:Mnohý " + std::to_string(i) +
              "&#13;\nEND:VCARD&#13;\n</c:address-data></d:prop></d:propstat></d:response>";
    many += "</d:multistatus>";
    // The break falls at half the length of the body, well before the closing tag.
    line.cut_after(many.size() / 2);
    stub.reset();
    stub.reply({.method = "REPORT", .path = "/ab/", .status = 207, .raw = many});
    move_first_addressbook("http://127.0.0.1:" + std::to_string(line.port()) + "/ab/");
    const auto cut = call("dav_sync_contacts", Json{{"id", id}});
    ASSERT_FALSE(cut);
    // The fixed text is followed by a quoted detail, which is left uncompared.
    EXPECT_TRUE(cut.error().text.starts_with(error_kind_text(ErrorId::Dropped) + " („")) << cut.error().text;
    EXPECT_EQ(counts(), Json({{source, 5}}));
    // The relay goes away with this block, so the book has to point straight at the stub again.
    move_first_addressbook(stub.url() + "/ab/");
  }
  // The stub's whole reply replaces the first book's cards; what it was sent is the query.
  stub.reset();
  stub.reply({.method = "REPORT", .path = "/ab/", .status = 207, .raw = whole});
  // The order in which the server lists the books is not fixed, and the count depends on it. The
  // stub's one card replaces either the single card of "firma", 4 + 1 = 5, or the four of
  // "kontakty", 1 + 1 = 2.
  const bool first_was_firma = account["addressbooks"][0]["href"] == url(home() + "firma/");
  EXPECT_EQ(ok("dav_sync_contacts", Json{{"id", id}}), Json(first_was_firma ? 5 : 2));
  auto sent = stub.requests();
  // The reset above came before this sync, so the one request is the sync's own.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].headers["depth"], "1");
  // Pins the exact length of the query, so any change to its text shows up here.
  EXPECT_EQ(sent[0].body.size(), 133u);
  // The id is built from the book's present address, so the card is now filed under the stub's.
  EXPECT_EQ(ok("search_contacts", Json{{"q", "Nový"}, {"vsetky", true}})[0]["id"],
            source + ":" + stub.url() + "/ab/:n1");

  // A failing calendar gives its error line; the command still answers.
  stub.reset();
  stub.reply({.method = "REPORT", .path = "/cal/", .status = 403, .raw = "zakázané"});
  stub.reply({.method = "REPORT", .path = "/sso/", .status = 200,
              .raw = "<html><head><title>Sign in</title></head><body><form></form></body></html>"});
  // A weekly event with an 11.8 MiB attachment beside a small one: shown without the
  // attachment, which is named, and the calendar's other event is there too.
  std::string attachment = "ATTACH;ENCODING=BASE64;VALUE=BINARY;FMTTYPE=application/pdf:";
  // (118 << 20) / 10 is 11.8 MiB. It is written as folded lines of 74 characters, each continued
  // by a space on the next line. The last fold is left open, which is why the text after the
  // attachment begins with one more "P".
  for (size_t at = 0; at < (size_t{118} << 20) / 10; at += 74) attachment += std::string(74, 'P') + "&#13;\n ";
  // The start, end and repeat rule stand after the attachment, so the event comes out right just
  // when reading goes on past it. The second event lies behind it as well.
  const std::string big_calendar =
      R"(<d:multistatus xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav"><d:response><d:href>/velky/p.ics</d:href>)"
      "<d:propstat><d:prop><c:calendar-data>BEGIN:VCALENDAR&#13;\nVERSION:2.0&#13;\nBEGIN:VEVENT&#13;\nUID:s-prilohou&#"
      "13;\n"
      "DTSTAMP:20240301T000000Z&#13;\nSUMMARY:Porada s prílohou&#13;\n" +
      attachment +
      "P&#13;\nDTSTART:20240305T090000Z&#13;\n"
      "DTEND:20240305T100000Z&#13;\nRRULE:FREQ=WEEKLY;COUNT=2&#13;\nEND:VEVENT&#13;\nEND:VCALENDAR&#13;\n</"
      "c:calendar-data>"
      "</d:prop></d:propstat></d:response><d:response><d:href>/velky/m.ics</"
      "d:href><d:propstat><d:prop><c:calendar-data>"
      "BEGIN:VCALENDAR&#13;\nVERSION:2.0&#13;\nBEGIN:VEVENT&#13;\nUID:mala&#13;\nDTSTAMP:20240301T000000Z&#13;\n"
      "SUMMARY:Malá&#13;\nDTSTART:20240306T090000Z&#13;\nEND:VEVENT&#13;\nEND:VCALENDAR&#13;\n</c:calendar-data></"
      "d:prop>"
      "</d:propstat></d:response></d:multistatus>";
  // Makes sure the reply is beyond the 10 MiB limit, or the test would prove nothing.
  ASSERT_GT(big_calendar.size(), size_t{11} << 20);
  stub.reply({.method = "REPORT", .path = "/velky/", .status = 207, .raw = big_calendar});
  // The calendars are written straight into the profile, since the stub does not answer the
  // discovery that dav_add makes.
  ASSERT_TRUE(update_profile(*store, [&](Profile& p) -> Result<bool> {
    p.dav.at(0).calendars.push_back({stub.url() + "/cal/", "Cudzí", true, ""});
    p.dav.at(0).calendars.push_back({stub.url() + "/sso/", "Firemný", true, ""});
    p.dav.at(0).calendars.push_back({stub.url() + "/velky/", "Veľký", true, ""});
    return true;
  }));
  const Json answer = ok("dav_events", Json{{"from", "2024-03-01"}, {"to", "2024-03-31"}});
  // Three events from Radicale, and three from the big calendar: the weekly one on 5 and 12 March,
  // as COUNT=2 says, and "mala" on the 6th.
  EXPECT_EQ(answer[0].size(), 3u + 3u);
  EXPECT_EQ(by_key(answer[0], "uid", "mala")["calendar"], "Veľký");
  // 09:00 UTC in winter time. The value stands behind the attachment, so it shows that the event
  // was read to its end.
  EXPECT_EQ(by_key(answer[0], "uid", "s-prilohou")["time"], "10:00");
  // One line for each calendar that had trouble, in profile order and starting with the account
  // and calendar names. The third is a notice more than a failure: its events are in the list
  // above.
  EXPECT_EQ(answer[1], Json::array({"Radicale / Cudzí: DAV server prístup zakázal (403) — účet nemá k tejto zbierke "
                                    "práva; skontroluj adresu alebo práva na serveri („403 REPORT " +
                                        stub.url() + "/cal/: zakázané“)",
                                    "Radicale / Firemný: server vrátil prihlasovaciu stránku, nie kalendár — adresa "
                                    "vedie na prihlásenie na webe, nie na CalDAV; zadaj adresu CalDAV servera (alebo "
                                    "sa najprv prihlás do siete v prehliadači) („Sign in“)",
                                    "Radicale / Veľký: „Porada s prílohou“ má viac ako 1 MiB, načítané bez prílohy"}));
}

// A book whose one reply is far over the 10 MiB a reply is held to (cards with photos) is
// read from that one REPORT as it arrives: no listing, no multigets.
TEST_F(DavThroughDispatch, ABookOfPhotosIsReadFromOneReport) {
  seed_server();
  const Json account = ok("dav_add", Json{{"input", input()}})["dav"][0];
  const std::string id = account["id"];
  KabrixStub stub;
  ASSERT_TRUE(stub.ok());
  move_first_addressbook(stub.url() + "/ab/");
  // 300 cards with 40,000 characters each make 12,000,000, already past 11 MiB before the big card
  // is added.
  const std::string photo(40'000, 'Q');
  std::string reply = R"(<d:multistatus xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:carddav">)";
  for (int i = 0; i < 300; ++i) {
    reply += "<d:response><d:href>/ab/" + std::to_string(i) + ".vcf</d:href><d:propstat><d:prop><c:address-data>"
             "BEGIN:VCARD&#13;\nVERSION:3.0&#13;\nUID:f" + std::to_string(i) + "&#13;\nFN:Fotka " + std::to_string(i) +
             "&#13;\nEMAIL:f" + std::to_string(i) + "@x.sk&#13;\nPHOTO;ENCODING=b:" + photo +
             "&#13;\nEND:VCARD&#13;\n</c:address-data></d:prop></d:propstat></d:response>";
    // Placed in the middle, so 149 ordinary cards follow the big one and show that reading
    // recovers after it.
    if (i == 150) {
      // One card with a 7 MiB photo, folded as servers fold it, its name and e-mail after
      // it: the photo is left out, the card and the rest of the book are read.
      std::string big = "PHOTO;ENCODING=b;TYPE=JPEG:";
      // Base64 turns three bytes into four characters, hence the 4 / 3.
      for (size_t at = 0; at < (size_t{7} << 20) * 4 / 3; at += 74) big += std::string(74, 'Z') + "&#13;\n ";
      reply +=
          "<d:response><d:href>/ab/velka.vcf</d:href><d:propstat><d:prop><c:address-data>"
          "BEGIN:VCARD&#13;\nVERSION:3.0&#13;\nUID:velka&#13;\n" +
          big +
          "Z&#13;\nFN:Veľká Fotka&#13;\n"
          "EMAIL:velka@x.sk&#13;\nEND:VCARD&#13;\n</c:address-data></d:prop></d:propstat></d:response>";
    }
  }
  reply += "</d:multistatus>";
  ASSERT_GT(reply.size(), size_t{11} << 20);
  stub.reply({.method = "REPORT", .path = "/ab/", .status = 207, .raw = reply});
  // The number of rows depends on which book the stub replaced: its 301 cards join the four of
  // "kontakty" if "firma" was first, otherwise the single one of "firma".
  const bool first_was_firma = account["addressbooks"][0]["href"] == url(home() + "firma/");
  EXPECT_EQ(ok("dav_sync_contacts", Json{{"id", id}}), Json(first_was_firma ? 301 + 4 : 301 + 1));
  // The name and the e-mail both stand after the photo in the card, so finding them shows that the
  // photo alone was dropped.
  EXPECT_EQ(ok("search_contacts", Json{{"q", "velka@"}})[0]["name"], "Veľká Fotka");
  auto sent = stub.requests();
  // A second request would mean that the book was listed or fetched in parts.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "REPORT");
  // The last card of the reply, so the whole stream was read.
  EXPECT_EQ(ok("search_contacts", Json{{"q", "Fotka 299"}, {"vsetky", true}}).size(), 1u);
}

TEST_F(DavThroughDispatch, ASyncRunningWhileItsAccountIsRemovedStoresNothing) {
  KabrixStub stub;
  ASSERT_TRUE(stub.ok());
  const std::string id = "dav-beziaci", source = "dav:" + id;
  // The account is put together by hand, password and profile record, because the stub does not
  // answer discovery. The vault entry has to use the same "dav:" name the sync looks under.
  ASSERT_TRUE(vault_set(source, "heslo"));
  ASSERT_TRUE(update_profile(*store, [&](Profile& p) -> Result<bool> {
    DavAccount a;
    a.id = id;
    a.name = "Pomalý";
    a.addressbooks.push_back({stub.url() + "/ab/", "Kontakty", true, ""});
    p.dav.push_back(a);
    return true;
  }));
  // The address book answers a whole card, but only after the removal has started.
  stub.reply({.method = "REPORT", .path = "/ab/", .status = 207,
              .raw = R"(<d:multistatus xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:carddav"><d:response>)"
                     R"(<d:href>/ab/1.vcf</d:href><d:propstat><d:prop><c:address-data>BEGIN:VCARD&#13;
UID:n1&#13;
FN:Neskorý&#13;
EMAIL:neskory@x.sk&#13;
END:VCARD&#13;
</c:address-data></d:prop></d:propstat></d:response></d:multistatus>)",
              .delay = 3.0});
  // Both callbacks write here, so the test may not leave this scope until both answers are in.
  std::optional<Answer> synced, removed;
  // Dispatched directly, because call() would wait for the answer and the removal could not start
  // meanwhile.
  dispatch(app, Call{"dav_sync_contacts", Json{{"id", id}}, nullptr, [&](const Answer& a) { synced = a; }});
  while (stub.requests().empty()) g_main_context_iteration(nullptr, FALSE);
  // The loop above has waited until the REPORT reached the stub. The sync is therefore already
  // running, and its reply is held back for three seconds while the account is removed.
  dispatch(app, Call{"dav_remove", Json{{"id", id}}, nullptr, [&](const Answer& a) { removed = a; }});
  while (!synced || !removed) g_main_context_iteration(nullptr, TRUE);
  ASSERT_TRUE(*removed) << removed->error().text;
  EXPECT_EQ((**removed)["dav"], Json::array());
  // The card arrived whole, yet the sync has to notice that its account is gone and fail instead
  // of storing it.
  ASSERT_FALSE(*synced);
  EXPECT_EQ(synced->error().text, error_kind_text(ErrorId::AccountMissing));
  EXPECT_EQ(counts(), Json::object());
  // Searched with "vsetky" too, so a row left behind would not be hidden by a narrower search.
  EXPECT_EQ(ok("search_contacts", Json{{"q", "Neskorý"}, {"vsetky", true}}), Json::array());
}

// One account per server and user: adding it again updates it, which is also how a
// password changed on the server is entered; its collections keep their switches.
TEST_F(DavThroughDispatch, AddingTheSameAccountAgainUpdatesIt) {
  seed_server();
  const Json first = ok("dav_add", Json{{"input", input()}})["dav"][0];
  const std::string id = first["id"], source = "dav:" + id;
  const std::string calendar = first["calendars"][0]["href"];
  // Switched off before the account is added again, so that a list of collections simply built
  // anew would be caught by turning it back on.
  ok("dav_toggle", Json{{"id", id}, {"kind", "caldav"}, {"href", calendar}, {"enabled", false}});
  ASSERT_EQ(ok("dav_sync_contacts", Json{{"id", id}}), Json(5));

  // The password changed on the server: the stored one is refused until it is entered anew.
  ASSERT_TRUE(vault_set(source, "stare-heslo"));
  auto stale = call("dav_sync_contacts", Json{{"id", id}});
  // Both the text and the kind are checked: the text is for the user, the kind is what the window
  // acts on.
  EXPECT_NE(stale.error().text.find("(401)"), std::string::npos);
  EXPECT_EQ(stale.error().kind, ErrorId::DavUnauthorized);  // the window asks for the password
  Json again = input();
  again["name"] = "Radicale doma";
  again["carddav_url"] = url();  // the same server written another way
  const Json profile = ok("dav_add", Json{{"input", again}});
  // One account, although the address now lacks the spaces and the closing slash of the first one.
  ASSERT_EQ(profile["dav"].size(), 1u) << profile["dav"].dump();
  const Json updated = profile["dav"][0];
  // The id has to stay, since the vault entry and the contact rows are named after it.
  EXPECT_EQ(updated["id"], id);
  EXPECT_EQ(updated["name"], "Radicale doma");
  EXPECT_EQ(updated["addressbooks"].size(), 2u);
  EXPECT_EQ(updated["calendars"][0]["enabled"], false);
  // The password typed now has replaced the stale one put in the vault above.
  EXPECT_EQ(vault_get(source).value_or(""), radicale.get("PASSWORD"));
  EXPECT_EQ(ok("dav_sync_contacts", Json{{"id", id}}), Json(5));
  EXPECT_EQ(counts(), Json({{source, 5}}));  // no second copy of the contacts

  // A wrong password typed again changes nothing.
  Json wrong = again;
  wrong["password"] = "zle";
  // The login is tried before anything is saved, so the working password and the profile survive a
  // mistyped one.
  EXPECT_FALSE(call("dav_add", Json{{"input", wrong}}));
  EXPECT_EQ(vault_get(source).value_or(""), radicale.get("PASSWORD"));
  EXPECT_EQ(ok("get_profile", Json::object())["dav"], profile["dav"]);

  // Another user of the same server is another account.
  Json other = input();
  other["username"] = radicale.get("USER2");
  other["password"] = radicale.get("PASSWORD2");
  // Without a CardDAV address just the calendars are looked up, so this user needs a calendar and
  // no address book.
  other["carddav_url"] = "";
  // Built by hand because seed() signs in as the first user.
  http::Request mk;
  mk.method = "MKCALENDAR";
  mk.url = url("/" + radicale.get("USER2") + "/kalendar/");
  mk.headers = {{"Authorization", basic_auth_header(radicale.get("USER2"), radicale.get("PASSWORD2"))}};
  auto made = http::send(std::move(mk));
  ASSERT_TRUE(made && made->status == 201);
  const Json both = ok("dav_add", Json{{"input", other}})["dav"];
  ASSERT_EQ(both.size(), 2u);
  // The new account goes to the end, and the first keeps its place and id.
  EXPECT_EQ(both[0]["id"], id);
  EXPECT_EQ(both[1]["username"], radicale.get("USER2"));
}

TEST_F(DavThroughDispatch, AddRefusalsLeaveNothing) {
  // Has neither address, not even as an empty field, and is refused for that and not for the
  // missing keys.
  auto no_url = Json{{"name", "X"}, {"provider", "iCloud"}, {"username", "u"}, {"password", "p"}};
  EXPECT_EQ(call("dav_add", Json{{"input", no_url}}).error().text, "zadaj adresu CardDAV alebo CalDAV servera");
  // The same input as a list, its fields taken by position. Four are enough, and the addresses
  // after them count as not given.
  EXPECT_EQ(call("dav_add", Json{{"input", Json::array({"X", "vlastny", "u", "p"})}}).error().text,
            "zadaj adresu CardDAV alebo CalDAV servera");
  // Three values leave out the password, so the argument itself is refused. Just the start of the
  // message is compared, up to the count that was sent.
  EXPECT_EQ(call("dav_add", Json{{"input", Json::array({"X", "vlastny", "u"})}})
                .error()
                .text.rfind("okno poslalo príkaz s neplatnou hodnotou: argument „input“ príkazu „dav_add“: počet "
                            "prvkov zoznamu je 3, ",
                            0),
            0u);

  Json wrong = input();
  wrong["password"] = "zle";
  const std::string refused = "DAV server odmietol prihlásenie (401) — skontroluj meno a heslo (iCloud a Fastmail chcú heslo aplikácie)";
  auto both = call("dav_add", Json{{"input", wrong}});
  // Each half reports its own refusal, and the two are joined in one line, contacts first.
  EXPECT_EQ(both.error().text, "kontakty: " + refused + " · kalendár: " + refused);
  // The refused login is what the window decides on, though both were refused.
  EXPECT_EQ(both.error().kind, ErrorId::DavUnauthorized);
  // With the CardDAV address gone, the calendar half is tried alone and its message stands by
  // itself.
  wrong.erase("carddav_url");
  EXPECT_EQ(call("dav_add", Json{{"input", wrong}}).error().text, "kalendár: " + refused);
  // None of the refused attempts may leave a password behind, nor, as the next check shows, an
  // account in the profile.
  EXPECT_TRUE(vault_load()->empty());
  EXPECT_EQ(ok("get_profile", Json::object())["dav"], Json::array());
}

}  // namespace
}  // namespace tarvion::app

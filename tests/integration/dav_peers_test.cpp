// Calendars and address books as two real servers hold them, Radicale and Xandikos
// (scripts/peers), through the dispatch: a weekly meeting on every Monday of the month in
// local time, UTC and TZID times at the right local hour and day, an all-day event's
// exclusive end, a password typed into the address kept out of the settings, a large
// address book of cards with photos beside a small one of Apple-style and escaped cards,
// and accent-free search over them. The user's zone is Bratislava.
#include <gtest/gtest.h>
#include <glib.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <tuple>

#include "app.hpp"
#include "commands/commands.hpp"
#include "dav/dav_request.hpp"
#include "dispatch.hpp"
#include "http/http_client.hpp"
#include "shell/config.hpp"
#include "support/dispatch_call.hpp"
#include "support/peers.hpp"
#include "support/temp_dir.hpp"
#include "vault/vault.hpp"
#include "vault/vault_backend.hpp"

namespace tarvion::app {
namespace {

constexpr std::string_view kXml = "application/xml; charset=utf-8";

// Both zones go into every calendar object, so a TZID in any event resolves inside the object
// itself. The rules put the changes on the last Sundays of March and October for Bratislava, and
// on the second Sunday of March and first of November for New York. In December 2026 that gives
// +01:00 and -05:00, six hours apart.
constexpr std::string_view kZones =
    "BEGIN:VTIMEZONE\r\nTZID:Europe/Bratislava\r\nBEGIN:STANDARD\r\nDTSTART:19701025T030000\r\n"
    "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nEND:STANDARD\r\n"
    "BEGIN:DAYLIGHT\r\nDTSTART:19700329T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nTZOFFSETFROM:+0100\r\n"
    "TZOFFSETTO:+0200\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n"
    "BEGIN:VTIMEZONE\r\nTZID:America/New_York\r\nBEGIN:STANDARD\r\nDTSTART:19701101T020000\r\n"
    "RRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU\r\nTZOFFSETFROM:-0400\r\nTZOFFSETTO:-0500\r\nEND:STANDARD\r\n"
    "BEGIN:DAYLIGHT\r\nDTSTART:19700308T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU\r\nTZOFFSETFROM:-0500\r\n"
    "TZOFFSETTO:-0400\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n";

// The caller's lines must each end in CRLF, because END:VEVENT is appended straight after them.
// The uid given here also names the resource in the event test, which ties an event's UID to its
// .ics path.
std::string vcalendar(std::string_view uid, std::string_view lines) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Tarvion//Test//SK\r\n" + std::string(kZones) +
         "BEGIN:VEVENT\r\nUID:" + std::string(uid) + "\r\nDTSTAMP:20261101T000000Z\r\n" + std::string(lines) +
         "END:VEVENT\r\nEND:VCALENDAR\r\n";
}
// The caller's lines must end in CRLF here too. This always writes a UID, so cards meant to lack
// one are spelled out in full in the test.
std::string vcard(std::string_view uid, std::string_view lines) {
  return "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + std::string(uid) + "\r\n" + std::string(lines) + "END:VCARD\r\n";
}

// The fixture runs once for each server name, and that name also picks the peer to start. The
// members are destroyed in reverse order, so the app goes before the server it talks to and the
// directory its store lies in. TZ and the vault backend belong to the whole process, not to the
// fixture.
class DavPeers : public ::testing::TestWithParam<std::string> {
 protected:
  testing::TempDir data{"dav-peers"};
  testing::Peer peer{GetParam()};
  App app{shell::build_app_config()};
  std::optional<std::string> saved_tz;

  void SetUp() override {
    ASSERT_TRUE(peer.ok());
    // Copied into a string because the pointer from getenv may no longer hold the old value after
    // setenv.
    if (const char* tz = std::getenv("TZ")) saved_tz = tz;
    ::setenv("TZ", "Europe/Bratislava", 1);
    ::tzset();
    // Set before any account is added, so that the password dav_add stores and the one vault_get
    // reads back go through the same backend.
    vault_use_backend(std::make_shared<MemoryCredentials>());
    auto opened = open_store(data.path() / "tarvion.sqlite");
    ASSERT_TRUE(opened);
    app.manage(AppState{*opened});
    register_all_commands(app.commands);
  }
  // An unset TZ and an empty one are different settings, hence the optional: a variable that was
  // absent is removed again, not set to an empty string. The tzset call makes the C library take
  // up the change.
  void TearDown() override {
    if (saved_tz) ::setenv("TZ", saved_tz->c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
  }

  // Hands back the whole Answer, so a test can look into the error of a command it expects to be
  // refused; ok gives the result itself.
  Answer call(const std::string& cmd, Json args) { return tarvion::testing::call_command(app, cmd, std::move(args)); }
  Json ok(const std::string& cmd, Json args) { return tarvion::testing::call_ok(app, cmd, std::move(args)); }

  std::string url(const std::string& path = "") const { return peer.get("URL") + path; }
  // Where the user's calendars and address books live on this server.
  std::string calendars() const {
    // Without a CALENDARS value the collections lie under the user's own path: for USER "eva" that
    // is "/eva/". Tests append "rodina/" directly, so the result has to end in a slash.
    return peer.get("CALENDARS").empty() ? "/" + peer.get("USER") + "/" : peer.get("CALENDARS");
  }
  std::string addressbooks() const {
    return peer.get("ADDRESSBOOKS").empty() ? "/" + peer.get("USER") + "/" : peer.get("ADDRESSBOOKS");
  }
  // Speaks to the server directly as the user, past the app's commands, so the data is there
  // independently of the code under test. A failed transfer records a test failure and returns 0,
  // which matches none of the statuses the callers expect. It uses EXPECT because ASSERT needs a
  // void function.
  long seed(const std::string& method, const std::string& path, std::string_view type, const std::string& body) {
    http::Request rq;
    rq.method = method;
    rq.url = url(path);
    rq.headers = {{"Authorization", basic_auth_header(peer.get("USER"), peer.get("PASSWORD"))},
                  {"Content-Type", std::string(type)}};
    rq.body = body;
    rq.reply_limit = size_t{64} << 20;
    auto r = http::send(std::move(rq));
    EXPECT_TRUE(r) << method << " " << path << ": " << (r ? "" : r.error().description);
    return r ? r->status : 0;
  }
  // Each test calls this before making collections, to have the user's home answer an
  // authenticated request with 207, Multi-Status. ASSERT_EQ returns only from this helper, not
  // from the test that called it; the same holds for the two make helpers below.
  void principal() {
    ASSERT_EQ(seed("PROPFIND", calendars(), kXml, R"(<d:propfind xmlns:d="DAV:"><d:prop><d:resourcetype/></d:prop></d:propfind>)"),
              207);
  }
  // The name is put into the XML as it stands, so it must not contain markup characters such as &
  // or <.
  void make_calendar(const std::string& path, const std::string& name) {
    ASSERT_EQ(seed("MKCALENDAR", path, kXml,
                   R"(<C:mkcalendar xmlns:D="DAV:" xmlns:C="urn:ietf:params:xml:ns:caldav"><D:set><D:prop><D:displayname>)" +
                       name + "</D:displayname></D:prop></D:set></C:mkcalendar>"),
              201);
  }
  // A plain MKCOL would make an ordinary collection. The resourcetype in the body, holding both
  // collection and addressbook, is what makes it an address book.
  void make_book(const std::string& path, const std::string& name) {
    ASSERT_EQ(seed("MKCOL", path, kXml,
                   R"(<D:mkcol xmlns:D="DAV:" xmlns:CR="urn:ietf:params:xml:ns:carddav"><D:set><D:prop>)"
                   R"(<D:resourcetype><D:collection/><CR:addressbook/></D:resourcetype><D:displayname>)" +
                       name + "</D:displayname></D:prop></D:set></D:mkcol>"),
              201);
  }
  // Expects that the profile returned by dav_add holds exactly one account. The empty case is
  // caught so that a failed expectation does not go on to index past the end of the list.
  Json account(Json input) {
    const Json profile = ok("dav_add", Json{{"input", std::move(input)}});
    EXPECT_EQ(profile["dav"].size(), 1u);
    return profile["dav"].empty() ? Json() : profile["dav"][0];
  }
  // Both addresses are only the server's root, never the path of a calendar or book, so the app
  // has to find the collections from there itself.
  Json input() const {
    return Json{{"name", GetParam()},          {"provider", "vlastny"},      {"username", peer.get("USER")},
                {"password", peer.get("PASSWORD")}, {"carddav_url", url("/")}, {"caldav_url", url("/")}};
  }
};

// Each event as "uid date time-time_to (date_to)".
std::vector<std::string> shown(const Json& events) {
  // Fields that are not strings, such as the time of an all-day event, are left out of the line.
  std::vector<std::string> out;
  for (const auto& e : events) {
    std::string line = e["uid"].get<std::string>() + " " + e["date"].get<std::string>();
    if (e["time"].is_string()) line += " " + e["time"].get<std::string>();
    if (e["time_to"].is_string()) line += "-" + e["time_to"].get<std::string>();
    if (e["date_to"].is_string()) line += " do " + e["date_to"].get<std::string>();
    out.push_back(line);
  }
  // Sorting frees the comparison from the order in which the events arrive; the expected list is
  // therefore written by uid, then by date.
  std::sort(out.begin(), out.end());
  return out;
}

TEST_P(DavPeers, EventsInLocalTimeWithTheirOccurrences) {
  principal();
  const std::string cal = calendars() + "rodina/";
  make_calendar(cal, "Rodina");
  const std::string type = "text/calendar; charset=utf-8";
  // Two of these must not show up: "zrusene" is cancelled and "januar" falls after the span asked
  // for. The weekly series also has November occurrences that must be cut off.
  const std::pair<std::string, std::string> events[] = {
      // Began in November: a server that matches only a series' first occurrence would not send it.
      {"porada", "SUMMARY:Porada\r\nDTSTART;TZID=Europe/Bratislava:20261102T090000\r\n"
                 "DTEND;TZID=Europe/Bratislava:20261102T093000\r\nRRULE:FREQ=WEEKLY;BYDAY=MO\r\n"},
      {"utc", "SUMMARY:UTC\r\nDTSTART:20261217T130000Z\r\nDTEND:20261217T140000Z\r\n"},
      {"newyork", "SUMMARY:New York\r\nDTSTART;TZID=America/New_York:20261210T090000\r\nDURATION:PT2H\r\n"},
      {"polnoc", "SUMMARY:Po polnoci\r\nDTSTART:20261219T233000Z\r\nDTEND:20261220T000000Z\r\n"},
      {"sviatky", "SUMMARY:Sviatky\r\nDTSTART;VALUE=DATE:20261221\r\nDTEND;VALUE=DATE:20261224\r\n"},
      {"zrusene", "SUMMARY:Zrušené\r\nDTSTART:20261215T100000Z\r\nSTATUS:CANCELLED\r\n"},
      {"januar", "SUMMARY:Január\r\nDTSTART:20270105T100000Z\r\n"},
  };
  for (const auto& [uid, lines] : events) ASSERT_EQ(seed("PUT", cal + uid + ".ics", type, vcalendar(uid, lines)), 201) << uid;
  account(input());

  const Json answer = ok("dav_events", Json{{"from", "2026-12-01"}, {"to", "2026-12-31"}});
  ASSERT_EQ(answer.size(), 2u);
  EXPECT_EQ(answer[1], Json::array());
  // 09:00 in New York is 14:00 UTC and 15:00 here, and PT2H ends it at 17:00. 23:30 UTC on the
  // 19th becomes 00:30 on the 20th, so the day moves as well. The DTEND of the 24th is exclusive,
  // which leaves the 23rd as the last day.
  EXPECT_EQ(shown(answer[0]), (std::vector<std::string>{
                                  "newyork 2026-12-10 15:00-17:00",
                                  "polnoc 2026-12-20 00:30-01:00",
                                  "porada 2026-12-07 09:00-09:30",
                                  "porada 2026-12-14 09:00-09:30",
                                  "porada 2026-12-21 09:00-09:30",
                                  "porada 2026-12-28 09:00-09:30",
                                  "sviatky 2026-12-21 do 2026-12-23",
                                  "utc 2026-12-17 14:00-15:00",
                              }));
  // A span asked backwards is refused before anything is sent.
  EXPECT_EQ(call("dav_events", Json{{"from", "2026-12-31"}, {"to", "2026-12-01"}}).error().text,
            error_kind_filled(ErrorId::ReversedRange, {"2026-12-31", "2026-12-01"}));
}

TEST_P(DavPeers, APasswordInTheAddressIsNotStored) {
  principal();
  make_book(addressbooks() + "kontakty/", "Kontakty");
  const std::string port = peer.get("PORT");
  const std::string password = peer.get("PASSWORD");
  Json in = input();
  in["username"] = "";
  in["password"] = "";
  // The credentials stand only in the address, since both fields are emptied above. The account
  // must come back with the bare address and the user name moved into its own field.
  in["carddav_url"] = "http://" + peer.get("USER") + ":" + password + "@127.0.0.1:" + port + "/";
  in["caldav_url"] = "";
  const Json a = account(in);
  EXPECT_EQ(a["carddav_url"], url("/"));
  EXPECT_EQ(a["username"], peer.get("USER"));
  EXPECT_FALSE(a["addressbooks"].empty());
  const Json profile = ok("get_profile", Json::object());
  // Searching the whole dumped profile catches the password in whichever field it might have ended
  // up.
  EXPECT_EQ(profile.dump().find(password), std::string::npos);
  // A missing vault entry becomes an empty string, which fails the comparison like a wrong
  // password would.
  EXPECT_EQ(vault_get("dav:" + a["id"].get<std::string>()).value_or(""), password);
}

TEST_P(DavPeers, ALargeBookOfPhotosAndCardsAsAppleAndOthersWriteThem) {
  principal();
  const std::string big = addressbooks() + "velky/", small = addressbooks() + "maly/";
  make_book(big, "Veľký");
  make_book(small, "Malý");
  const std::string type = "text/vcard; charset=utf-8";
  // 150 cards of some 80 kB each: more than one reply may hold.
  std::string photo = "PHOTO;ENCODING=b;TYPE=JPEG:";
  // 1280 runs of 64 letters make 81,920 characters, all from the base64 alphabet, though not a
  // real picture.
  for (int i = 0; i < 80 * 1024 / 64; ++i) photo += std::string(64, "ABCDEFGH"[i % 8]);
  std::string folded;
  // Pieces of 74 characters, with the leading space of a continuation, stay within the 75-octet
  // line of the vCard format. Folded, a photo takes about 85 kB, so the whole book comes to nearly
  // 13 MB.
  for (size_t at = 0; at < photo.size(); at += 74) folded += (at ? " " : "") + photo.substr(at, 74) + "\r\n";
  for (int i = 0; i < 150; ++i) {
    std::string n = std::to_string(i);
    ASSERT_EQ(seed("PUT", big + "c" + n + ".vcf", type,
                   vcard("foto-" + n, "FN:Fotka " + n + "\r\nEMAIL:fotka" + n + "@x.sk\r\n" + folded)),
              201)
        << i;
  }
  const std::pair<std::string, std::string> cards[] = {
      {"apple", vcard("apple",
                      "N:Šimková;Eva;;;\r\nFN:Eva Šimková\r\nitem1.EMAIL;type=INTERNET;type=pref:eva@simkova.sk\r\n"
                      "item1.X-ABLabel:_$!<Other>!$_\r\nitem2.TEL;type=CELL:+421 905 111 222\r\n"
                      "ORG:Novák\\, Syn a spol.\\; s.r.o.;Predaj\r\n")},
      {"escaped",
       vcard("escaped",
             "N:Bez;Mena\\, Jr.;;;\r\nFN:Mena\\, Jr. Bez\r\nEMAIL:bez@x.sk\r\nTEL;VALUE=uri:tel:+421-2-5555-0000\r\n")},
      {"skupina", vcard("skupina", "FN:Kolegovia\r\nX-ADDRESSBOOKSERVER-KIND:group\r\nEMAIL:kolegovia@x.sk\r\n")},
      {"firma", vcard("firma", "FN:Stavby a.s.\r\nORG:Stavby a.s.\r\nX-ABShowAs:COMPANY\r\nEMAIL:info@stavby.sk\r\n")},
      // Without a UID and without an e-mail, a name and a phone each: two cards.
      {"recepcia", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Recepcia\r\nTEL:+421 2 111\r\nEND:VCARD\r\n"},
      {"vratnica", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Vrátnica\r\nTEL:+421 2 222\r\nEND:VCARD\r\n"},
      // Two cards without a UID in one resource, kept as sent.
      {"dvojica",
       "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Sklad\r\nTEL:+421 2 444\r\nEND:VCARD\r\n"
       "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Expedícia\r\nTEL:+421 2 555\r\nEND:VCARD\r\n"},
      // A firm's number, no person's name.
      {"pekaren", vcard("pekaren", "N:;;;;\r\nFN:\r\nORG:Pekáreň Kváskova\r\nTEL:+421 2 333\r\n")},
      // A name written decomposed, as one desktop address book does.
      {"rozlozene", vcard("rozlozene", "FN:Z\u030Cofia Ma\u0301tikova\u0301\r\nEMAIL:zofia@x.sk\r\n")},
  };
  // Radicale refuses a card without a UID; Xandikos keeps it as sent.
  const bool keeps_as_sent = GetParam() == "xandikos";
  for (const auto& [uid, text] : cards) {
    // vcard() always writes "UID:", so this skips just the three resources spelled out by hand:
    // recepcia, vratnica and dvojica.
    if (!keeps_as_sent && text.find("UID:") == std::string::npos) continue;
    ASSERT_EQ(seed("PUT", small + uid + ".vcf", type, text), 201) << uid;
  }

  const Json a = account(input());
  const std::string id = a["id"];
  // Only the two books made here count; a server's own default book is empty.
  const int kept = keeps_as_sent ? 159 : 155;
  EXPECT_EQ(ok("dav_sync_contacts", Json{{"id", id}}), Json(kept));
  EXPECT_EQ(ok("contacts_counts", Json::object())["zdroje"]["dav:" + id], kept);

  const Json eva = ok("search_contacts", Json{{"q", "simkova"}});
  ASSERT_EQ(eva.size(), 1u);
  EXPECT_EQ(eva[0]["name"], "Eva Šimková");
  EXPECT_EQ(eva[0]["email"], "eva@simkova.sk");
  EXPECT_EQ(eva[0]["phone"], "+421 905 111 222");
  // The escaped comma and semicolon belong to the firm's name, while the bare semicolon starts the
  // next part, "Predaj", which is left out.
  EXPECT_EQ(eva[0]["company"], "Novák, Syn a spol.; s.r.o.");
  EXPECT_EQ(ok("search_contacts", Json{{"q", "SIMK"}}).size(), 1u);
  EXPECT_EQ(ok("search_contacts", Json{{"q", "novak"}}).size(), 1u);  // through the firm
  const Json bez = ok("search_contacts", Json{{"q", "bez@"}});
  ASSERT_EQ(bez.size(), 1u);
  EXPECT_EQ(bez[0]["name"], "Mena, Jr. Bez");
  EXPECT_EQ(bez[0]["phone"], "+421-2-5555-0000");
  EXPECT_EQ(ok("search_contacts", Json{{"q", "kolegovia"}}), Json::array());
  // The card is marked as a company and its FN repeats the ORG, so the text is kept as the firm
  // and the name stays empty.
  const Json firm = ok("search_contacts", Json{{"q", "stavby"}});
  ASSERT_EQ(firm.size(), 1u);
  EXPECT_EQ(firm[0]["name"], "");
  EXPECT_EQ(firm[0]["company"], "Stavby a.s.");
  // The last card of the large book, which would be absent had reading stopped part-way.
  EXPECT_EQ(ok("search_contacts", Json{{"q", "fotka149@"}}).size(), 1u);
  // An empty name means that only the match is checked: Žofia is searched for in composed letters
  // while her card holds decomposed ones. The bakery has neither N nor FN filled in, so its firm
  // serves as the name.
  for (const auto& [q, name, without_uid] :
       {std::tuple{"recepcia", "Recepcia", true}, std::tuple{"vratnica", "Vrátnica", true},
        std::tuple{"sklad", "Sklad", true}, std::tuple{"expedicia", "Expedícia", true},
        std::tuple{"kvaskova", "Pekáreň Kváskova", false}, std::tuple{"Žofia Mátiková", "", false}}) {
    if (!keeps_as_sent && without_uid) continue;
    const Json found = ok("search_contacts", Json{{"q", q}, {"vsetky", true}});
    ASSERT_EQ(found.size(), 1u) << q;
    if (*name) {
      EXPECT_EQ(found[0]["name"], name) << q;
    }
  }
}

// The parameter doubles as the test's name, so a new server's name may hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Servers, DavPeers, ::testing::Values("radicale", "xandikos"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace tarvion::app

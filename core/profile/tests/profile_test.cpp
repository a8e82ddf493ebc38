/*
 * Checks the JSON form of the settings document and the small functions over its lists and
 * settings. Documents are read in two ways, straight from text and from a value parsed beforehand,
 * and both ways must give the same record or refuse the document. read_both serves the documents
 * that must be accepted, text_error and value_error those that must be refused. Written documents
 * are compared as text with a golden file or with literals, so the order of members counts as well
 * as their values. The last tests call the settings, snooze, signature and device functions
 * directly, without any JSON input.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "base/json_write.hpp"
#include "profile/profile.hpp"

namespace {

using tarvion::Profile;
namespace tj = tarvion::json;

// A file that cannot be opened gives an empty text, so a wrong TARVION_SOURCE_DIR shows up as
// failed comparisons in the tests that use it.
std::string golden_default() {
  std::ifstream in(std::string(TARVION_SOURCE_DIR) + "/core/profile/tests/data/default_profile.json");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The message without its place in the text.
std::string bare(const std::string& e) {
  // Cuts only a message that ends in a bracket and speaks of a line; any other passes through
  // unchanged. "chýba pole „version“ (riadok 1, stĺpec 2)" becomes "chýba pole „version“".
  if (!e.ends_with(")") || e.find("riadok ") == std::string::npos) return e;
  // The last opening bracket is the one of the place, so brackets earlier in the message are kept.
  return e.substr(0, e.rfind(" ("));
}

std::string text_error(const std::string& doc) {
  auto p = tarvion::profile_from_json(doc);
  // "(read)" equals no expected message, so a document that is accepted by mistake shows up as a
  // mismatch.
  return p ? "(read)" : tj::error_text(p.error());
}

std::string value_error(const std::string& doc) {
  auto v = tj::parse_value(doc);
  // Parsing can fail before a record is looked at; the prefix keeps such a failure apart from a
  // refusal by the record reader.
  if (!v) return "(parse) " + tj::error_text(v.error());
  auto p = tarvion::profile_from_json(*v);
  return p ? "(read)" : tj::error_text(p.error());
}

// Reads a document from both sources; they must agree on the record.
Profile read_both(const std::string& doc) {
  auto a = tarvion::profile_from_json(doc);
  auto v = tj::parse_value(doc);
  EXPECT_TRUE(a.has_value()) << doc << ": " << (a ? "" : tj::error_text(a.error()));
  EXPECT_TRUE(v.has_value()) << doc;
  // The EXPECT checks above do not leave the function, so this return keeps a missing result from
  // being used. The caller then goes on with an empty Profile, and the test has already failed.
  if (!a || !v) return {};
  auto b = tarvion::profile_from_json(*v);
  EXPECT_TRUE(b.has_value()) << doc;
  if (b) {
    // Comparing the written texts needs no equality operator on the record, and a failure prints
    // both documents in full.
    EXPECT_EQ(tarvion::serialize_profile_response(*a), tarvion::serialize_profile_response(*b)) << doc;
  }
  return *a;
}

// Puts one member behind the required version, so that only this member decides whether the
// document is read: "ai":7 becomes {"version":1,"ai":7}.
std::string doc_with(const std::string& member) { return "{\"version\":1," + member + "}"; }

TEST(Profile, DefaultDocumentIsTheGoldenText) {
  std::string text;
  tarvion::serialize_profile(tarvion::default_profile(), text);
  EXPECT_EQ(text, golden_default());
  // The function that fills a given string and the one that returns a new string must write the
  // same text.
  EXPECT_EQ(tarvion::serialize_profile_response(tarvion::default_profile()), golden_default());
}

TEST(Profile, VersionAloneTakesTheAbsentValues) {
  // Starts from the golden text and replaces only what differs, so the rest of the document is
  // shown to read like the built-in one.
  std::string want = golden_default();
  // The 11 characters replaced are the quoted name (9), the colon and the digit.
  want.replace(want.find("\"version\":1"), 11, "\"version\":7");
  const std::string builtin_look =
      "{\"theme\":\"system\",\"density\":\"comfortable\",\"font_size\":14,\"skin\":\"fresh\",\"threads\":true,";
  // A missing appearance record does not take the built-in look: its texts are empty, the size is
  // 0 and threads is false. If the golden file no longer holds this run of members, find gives
  // npos and replace throws, so the test fails here and not with a puzzling difference later.
  want.replace(want.find(builtin_look), builtin_look.size(),
               "{\"theme\":\"\",\"density\":\"\",\"font_size\":0,\"skin\":\"\",\"threads\":false,");
  EXPECT_EQ(tarvion::serialize_profile_response(read_both("{\"version\":7}")), want);
  // The whole document may be a list too, with the version as its first element; white space
  // around it is allowed.
  EXPECT_EQ(tarvion::serialize_profile_response(read_both(" [7] ")), want);
  // A document that carries every member in another order reads the same as the default.
  EXPECT_EQ(tarvion::serialize_profile_response(read_both(
                "{\"updated_at\":\"\",\"appearance\":{\"threads\":true,\"theme\":\"system\",\"density\":\"comfortable\","
                "\"font_size\":14,\"skin\":\"fresh\"},\"kabrix\":{\"google_kontakty\":false},\"version\":1}")),
            golden_default());
}

// A refused document with the messages expected from the two readers. When `text` speaks of no
// line, the place is cut off the real message before the comparison.
struct ErrorRow {
  std::string doc;
  std::string text;   // from stored text, with position
  std::string value;  // from the parsed argument; "" when it is the same message
};

TEST(Profile, DocumentErrorsOfBothSources) {
  // A full list has 17 elements, so the closing 0 is the first one too many. The text reader stops
  // at it, which is why its column is computed from rfind; the value reader has the whole list
  // before it and can give both counts, 18 and 17.
  const std::string arr18 = "[1,{},[],[],\"\",[],[],{},[],[],{},{},{},[],{},{},\"\",0]";
  // Columns mark the character where reading stopped: in {"version":-1} the number takes columns
  // 12 and 13, and the message says 13. Paths lead to the innermost member, with list positions
  // counted from 0. A list may end after its last required member, so a dav entry needs 6 elements
  // and may have 9.
  const std::vector<ErrorRow> rows = {
      {"{}", "chýba pole „version“ (riadok 1, stĺpec 2)", ""},
      {"[]", "hodnota: počet prvkov zoznamu je 0, treba aspoň 1 (riadok 1, stĺpec 2)", ""},
      {arr18, "nadbytočný obsah za koncom (riadok 1, stĺpec " + std::to_string(arr18.rfind('0') + 1) + ")",
       "hodnota: počet prvkov zoznamu je 18, najviac môže byť 17"},
      {"null", "hodnota má byť objekt, nie null (riadok 1, stĺpec 4)", ""},
      {"\"p\"", "hodnota má byť objekt, nie text (riadok 1, stĺpec 3)", ""},
      {"3", "hodnota má byť objekt, nie celé číslo (riadok 1, stĺpec 1)", ""},
      {"{\"version\":1}x", "nadbytočný obsah za koncom (riadok 1, stĺpec 14)",
       "(parse) nadbytočný obsah za koncom (riadok 1, stĺpec 14)"},
      {"{\"version\":1,\"version\":1}", "pole „version“ je v objekte dvakrát (riadok 1, stĺpec 22)", ""},
      {"{\"version\":-1}", "pole „version“ má byť celé číslo od 0 do 4294967295, nie -1 (riadok 1, stĺpec 13)", ""},
      {"{\"version\":4294967296}",
       "pole „version“ má byť celé číslo od 0 do 4294967295, nie 4294967296 (riadok 1, stĺpec 21)", ""},
      {"{\"version\":1.0}", "pole „version“ má byť celé číslo, nie desatinné číslo (riadok 1, stĺpec 14)", ""},
      {"{\"version\":\"1\"}", "pole „version“ má byť celé číslo, nie text (riadok 1, stĺpec 14)", ""},
      {doc_with("\"default_account\":null"), "pole „default_account“ má byť text, nie null", ""},
      {doc_with("\"account_groups\":[]"), "pole „account_groups“ má byť objekt, nie zoznam", ""},
      {doc_with("\"account_groups\":{\"a\":1}"), "pole „account_groups.a“ má byť text, nie celé číslo", ""},
      // DAV accounts and collections
      {doc_with("\"dav\":{}"), "pole „dav“ má byť zoznam, nie objekt", ""},
      {doc_with("\"dav\":[5]"), "pole „dav[0]“ má byť objekt, nie celé číslo", ""},
      {doc_with("\"dav\":[{\"id\":\"d\",\"name\":\"n\",\"provider\":\"p\",\"carddav_url\":\"\"}]"),
       "chýba pole „dav[0].username“", ""},
      {doc_with("\"dav\":[[\"a\",\"b\",\"c\",\"d\",\"e\"]]"), "pole „dav[0]“: počet prvkov zoznamu je 5, treba aspoň 6",
       ""},
      {doc_with("\"dav\":[[\"a\",\"b\",\"c\",\"d\",\"e\",\"f\",[[\"h\"]]]]"),
       "pole „dav[0].addressbooks[0]“: počet prvkov zoznamu je 1, treba aspoň 2", ""},
      {doc_with("\"dav\":[[\"a\",\"b\",\"c\",\"d\",\"e\",\"f\",[{\"href\":\"h\"}]]]"),
       "chýba pole „dav[0].addressbooks[0].name“", ""},
      {doc_with(
           "\"dav\":[[\"a\",\"b\",\"c\",\"d\",\"e\",\"f\",[{\"href\":\"h\",\"name\":\"n\",\"enabled\":\"yes\"}]]]"),
       "pole „dav[0].addressbooks[0].enabled“ má byť pravdivostná hodnota, nie text", ""},
      {doc_with("\"dav\":[[\"a\",\"b\",\"c\",\"d\",\"e\",\"f\",{}]]"),
       "pole „dav[0].addressbooks“ má byť zoznam, nie objekt", ""},
      {doc_with("\"dav\":[{\"id\":\"a\",\"id\":\"b\"}]"), "pole „dav[0].id“ je v objekte dvakrát", ""},
      {doc_with("\"dav\":[[\"a\",\"b\",\"c\",\"d\",\"e\",\"f\",[],[{\"href\":\"h\",\"href\":\"h\"}]]]"),
       "pole „dav[0].calendars[0].href“ je v objekte dvakrát", ""},
      {doc_with("\"dav\":[[\"a\",\"b\",\"c\",\"d\",\"e\",\"f\",[],[],\"\",0]]"), "nadbytočný obsah za koncom",
       "pole „dav[0]“: počet prvkov zoznamu je 10, najviac môže byť 9"},
      // signatures, rules, snoozes
      {doc_with("\"signatures\":[{\"id\":\"s\",\"name\":\"n\"}]"), "chýba pole „signatures[0].html“", ""},
      {doc_with("\"signatures\":[[\"s\",\"n\"]]"), "pole „signatures[0]“: počet prvkov zoznamu je 3, treba aspoň 4",
       ""},
      {doc_with("\"signatures\":[3]"), "pole „signatures[0]“ má byť objekt, nie celé číslo", ""},
      {doc_with("\"rules\":[{\"id\":\"r\",\"name\":\"n\",\"field\":\"from\",\"contains\":\"x\",\"action\":\"flag\"}]"),
       "chýba pole „rules[0].enabled“", ""},
      {doc_with("\"rules\":[[\"r\",\"n\",true,\"from\",\"x\"]]"),
       "pole „rules[0]“: počet prvkov zoznamu je 5, treba aspoň 6", ""},
      {doc_with("\"snoozes\":[[\"a\",\"m\",\"f\",\"s\",\"o\"]]"),
       "pole „snoozes[0]“: počet prvkov zoznamu je 5, treba aspoň 6", ""},
      {doc_with("\"snoozes\":[[\"a\"]]"), "pole „snoozes[0]“: počet prvkov zoznamu je 1, treba aspoň 6", ""},
      // appearance, devices, groups
      {doc_with("\"appearance\":null"), "pole „appearance“ má byť objekt, nie null", ""},
      {doc_with("\"appearance\":{\"font_size\":256}"),
       "pole „appearance.font_size“ má byť celé číslo od 0 do 255, nie 256", ""},
      {doc_with("\"appearance\":{\"font_size\":-1}"),
       "pole „appearance.font_size“ má byť celé číslo od 0 do 255, nie -1", ""},
      {doc_with("\"appearance\":{\"font_size\":14.5}"),
       "pole „appearance.font_size“ má byť celé číslo, nie desatinné číslo", ""},
      {doc_with("\"devices\":[{}]"), "chýba pole „devices[0].id“", ""},
      {doc_with("\"devices\":null"), "pole „devices“ má byť zoznam, nie null", ""},
      {doc_with("\"groups\":[[\"g\"]]"), "pole „groups[0]“: počet prvkov zoznamu je 1, treba aspoň 2", ""},
      {doc_with("\"groups\":[{\"id\":\"g\"}]"), "chýba pole „groups[0].name“", ""},
      // mail-cache, AI, spam
      {doc_with("\"sync\":{\"days\":-1}"), "pole „sync.days“ má byť celé číslo od 0 do 4294967295, nie -1", ""},
      {doc_with("\"sync\":{\"days\":1.5}"), "pole „sync.days“ má byť celé číslo, nie desatinné číslo", ""},
      {doc_with("\"sync\":{\"days\":4294967296}"),
       "pole „sync.days“ má byť celé číslo od 0 do 4294967295, nie 4294967296", ""},
      {doc_with("\"sync\":\"x\""), "pole „sync“ má byť objekt, nie text", ""},
      {doc_with("\"ai\":{\"enabled\":null}"), "pole „ai.enabled“ má byť pravdivostná hodnota, nie null", ""},
      {doc_with("\"ai\":7"), "pole „ai“ má byť objekt, nie celé číslo", ""},
      {doc_with("\"spam\":{\"pravidla\":{}}"), "pole „spam.pravidla“ má byť zoznam, nie objekt", ""},
      {doc_with("\"spam\":{\"pravidla\":[{\"id\":\"s\",\"druh\":\"blok\"}]}"), "chýba pole „spam.pravidla[0].hodnota“",
       ""},
      {doc_with("\"spam\":{\"pravidla\":[{}]}"), "chýba pole „spam.pravidla[0].id“", ""},
      {doc_with("\"spam\":{\"pravidla\":[[\"s\",\"blok\"]]}"),
       "pole „spam.pravidla[0]“: počet prvkov zoznamu je 2, treba aspoň 3", ""},
      {doc_with("\"spam\":[[],true,5,1]"), "nadbytočný obsah za koncom",
       "pole „spam“: počet prvkov zoznamu je 4, najviac môže byť 3"},
      // companion platform
      {doc_with("\"kabrix\":[\"\",\"\",\"\",\"\",[],false,[],false,false,0]"), "nadbytočný obsah za koncom",
       "pole „kabrix“: počet prvkov zoznamu je 10, najviac môže byť 9"},
      {doc_with("\"kabrix\":{\"nazov\":null}"), "pole „kabrix.nazov“ má byť text, nie null", ""},
      {doc_with("\"kabrix\":{\"firmy\":[1.5]}"), "pole „kabrix.firmy[0]“ má byť celé číslo, nie desatinné číslo", ""},
      {doc_with("\"kabrix\":{\"firmy\":[1e2]}"), "pole „kabrix.firmy[0]“ má byť celé číslo, nie desatinné číslo", ""},
      {doc_with("\"kabrix\":true"), "pole „kabrix“ má byť objekt, nie pravdivostná hodnota", ""},
  };
  for (const auto& row : rows) {
    std::string got = text_error(row.doc);
    if (row.text.find("riadok ") != std::string::npos) {
      EXPECT_EQ(got, row.text) << row.doc;
    } else {
      EXPECT_EQ(bare(got), row.text) << row.doc;
      EXPECT_NE(got.find("riadok 1, stĺpec "), std::string::npos) << got;
    }
    // A parsed value no longer knows where it stood in the text, so the same refusal is expected
    // without its place. Rows with a `value` of their own are those where the two readers word it
    // differently, or where the text does not parse at all and the place therefore stays.
    std::string want_value = row.value.empty() ? bare(row.text) : row.value;
    EXPECT_EQ(value_error(row.doc), want_value) << row.doc;
  }
}

TEST(Profile, SubRecordDefaultsAndForms) {
  // A member to set beside the version, and the check of the record read from that document.
  struct Row {
    std::string member;
    std::function<void(const Profile&)> check;
  };
  // The object form takes members in any order and skips unknown ones; the list form follows the
  // member order and may stop early. Members left out take the value for a missing member, which
  // these checks spell out.
  const std::vector<Row> rows = {
      {"\"dav\":[{\"id\":\"d\",\"name\":\"n\",\"provider\":\"custom\",\"username\":\"u\",\"carddav_url\":\"c\","
       "\"caldav_url\":\"\",\"password\":\"secret\"}]",
       [](const Profile& p) {
         // password is no member of the record: it is skipped on reading and not written again, so
         // it is gone from the document after the next save.
         EXPECT_EQ(tj::to_text(p.dav.at(0)),
                   "{\"id\":\"d\",\"name\":\"n\",\"provider\":\"custom\",\"username\":\"u\",\"carddav_url\":\"c\","
                   "\"caldav_url\":\"\",\"addressbooks\":[],\"calendars\":[],\"color\":\"\"}");
       }},
      {"\"dav\":[[\"d\",\"n\",\"custom\",\"u\",\"c\",\"\",[[\"h\",\"A\"]],[{\"href\":\"k\",\"name\":\"K\"}]]]",
       [](const Profile& p) {
         const auto& d = p.dav.at(0);
         EXPECT_EQ(d.username, "u");
         // One collection came as a list and the other as an object; neither gave `enabled`, and
         // both must read as true.
         EXPECT_TRUE(d.addressbooks.at(0).enabled);
         EXPECT_TRUE(d.calendars.at(0).enabled);
         EXPECT_EQ(d.calendars.at(0).color, "");
       }},
      {"\"signatures\":[{\"html\":\"<p>\",\"name\":\"n\",\"id\":\"s\"},[\"t\",\"m\",\"kabrix:4\",\"<b>\"]]",
       [](const Profile& p) {
         // Both forms may stand in one list, and the first signature gives its members in reverse.
         // They are written back as objects in the fixed member order, with the optional members
         // filled in.
         EXPECT_EQ(tj::to_text(p.signatures),
                   "[{\"id\":\"s\",\"name\":\"n\",\"source\":\"\",\"html\":\"<p>\",\"mobile_html\":\"\",\"default_for\":[]},"
                   "{\"id\":\"t\",\"name\":\"m\",\"source\":\"kabrix:4\",\"html\":\"<b>\",\"mobile_html\":\"\","
                   "\"default_for\":[]}]");
       }},
      {"\"snoozes\":[[\"a@b.sk\",\"m@x\",\"\",\"s\",\"f\",\"2026-01-01T00:00:00+00:00\"]]",
       [](const Profile& p) {
         // Six elements reach exactly to `until`; created_at is the optional one after it and
         // stays empty.
         EXPECT_EQ(p.snoozes.at(0).until, "2026-01-01T00:00:00+00:00");
         EXPECT_EQ(p.snoozes.at(0).created_at, "");
       }},
      {"\"appearance\":{}",
       [](const Profile& p) {
         // A record that is present but empty gives threads true, while a missing record gives
         // false, as VersionAloneTakesTheAbsentValues shows. The texts and the size are empty or 0
         // in both cases.
         EXPECT_EQ(tj::to_text(p.appearance),
                   "{\"theme\":\"\",\"density\":\"\",\"font_size\":0,\"skin\":\"\",\"threads\":true,\"swipe_right\":\"\","
                   "\"swipe_left\":\"\"}");
       }},
      {"\"appearance\":[\"dark\"]",
       [](const Profile& p) {
         // The only element of the list is the theme; the size becomes 0 and not the built-in 14,
         // and threads is true as for the empty record above.
         EXPECT_EQ(p.appearance.theme, "dark");
         EXPECT_EQ(p.appearance.font_size, 0);
         EXPECT_TRUE(p.appearance.threads);
       }},
      {"\"appearance\":{\"font_size\":255}", [](const Profile& p) { EXPECT_EQ(p.appearance.font_size, 255); }},
      {"\"devices\":[{\"id\":\"0123456789abcdef\",\"x\":1}],\"groups\":[[\"g1\",\"Práca\"]]",
       [](const Profile& p) {
         // The id alone is enough for a device; the unknown x is dropped and the other members are
         // written as empty texts.
         EXPECT_EQ(tj::to_text(p.devices),
                   "[{\"id\":\"0123456789abcdef\",\"name\":\"\",\"platform\":\"\",\"app_version\":\"\",\"last_sync\":\"\"}]");
         EXPECT_EQ(tj::to_text(p.groups), "[{\"id\":\"g1\",\"name\":\"Práca\",\"color\":\"\"}]");
       }},
      {"\"sync\":[90],\"ai\":[false],\"spam\":[[],false]",
       [](const Profile& p) {
         // Short lists set the first members and leave the rest at their initialisers: [90] sets
         // days to 90, and prilohy_dni stays 30.
         EXPECT_EQ(tj::to_text(p.sync), "{\"days\":90,\"prilohy\":\"pri_otvoreni\",\"prilohy_dni\":30,\"cache_dni\":0}");
         EXPECT_FALSE(p.ai.enabled);
         EXPECT_EQ(p.ai.ollama_url, "http://127.0.0.1:11434");
         EXPECT_EQ(tj::to_text(p.spam), "{\"pravidla\":[],\"skore\":false,\"prah\":5}");
       }},
      {"\"sync\":{},\"ai\":{\"ollama_url\":\"\"},\"spam\":{\"pravidla\":[[\"s1\",\"blok\",\"@x.sk\"]]}",
       [](const Profile& p) {
         // An empty record reads the same as a freshly built one, so the member initialisers are
         // the only source of these defaults.
         EXPECT_EQ(tj::to_text(p.sync), tj::to_text(tarvion::SyncNastavenie{}));
         // A member that is given but empty stays empty; the default address is only for a member
         // that is missing.
         EXPECT_EQ(p.ai.ollama_url, "");
         EXPECT_EQ(tj::to_text(p.spam),
                   "{\"pravidla\":[{\"id\":\"s1\",\"druh\":\"blok\",\"hodnota\":\"@x.sk\",\"ucet\":\"\",\"vytvorene\":\"\"}],"
                   "\"skore\":true,\"prah\":5}");
       }},
      {"\"sync\":{\"days\":4294967295}", [](const Profile& p) { EXPECT_EQ(p.sync.days, 4294967295u); }},
      {"\"kabrix\":{\"url\":\"\",\"extra\":[1]}",
       [](const Profile& p) {
         // A kabrix record without google_kontakty reads it as true. The check after the loop
         // covers the other case, where the whole record is missing and the value is false.
         EXPECT_TRUE(p.kabrix.google_kontakty);
         EXPECT_FALSE(p.kabrix.posta);
         EXPECT_FALSE(p.kabrix.pouzivam);
         EXPECT_EQ(tj::to_text(p.kabrix),
                   "{\"url\":\"\",\"nazov\":\"\",\"pouzivatel\":\"\",\"sparovane_at\":\"\",\"firmy\":[],\"posta\":false,"
                   "\"posta_ucty\":[],\"google_kontakty\":true,\"pouzivam\":false}");
       }},
      {"\"kabrix\":[\"u\",\"n\",\"p\",\"t\",[3,-1],true]",
       [](const Profile& p) {
         EXPECT_EQ(p.kabrix.sparovane_at, "t");
         // These numbers are signed, so -1 is kept here although version refuses it.
         EXPECT_EQ(p.kabrix.firmy, (std::vector<int64_t>{3, -1}));
         EXPECT_TRUE(p.kabrix.posta);
         EXPECT_TRUE(p.kabrix.posta_ucty.empty());
         EXPECT_TRUE(p.kabrix.google_kontakty);
         EXPECT_FALSE(p.kabrix.pouzivam);
       }},
      {"\"account_groups\":{\"a@b.sk\":\"g1\",\"a@b.sk\":\"g2\"},\"zzz\":{\"deep\":[null]}",
       [](const Profile& p) {
         // The keys of account_groups are data and not members: a repeated key keeps its last
         // value, while a repeated member of a record is refused.
         EXPECT_EQ(p.account_groups.at("a@b.sk"), "g2");
         // An unknown member is skipped with everything nested in it, and the written document no
         // longer has it.
         EXPECT_EQ(tarvion::serialize_profile_response(p).find("zzz"), std::string::npos);
       }},
  };
  for (const auto& row : rows) {
    // Adds the member text to failures reported inside read_both or the check, so the row that
    // caused them can be found.
    SCOPED_TRACE(row.member);
    row.check(read_both(doc_with(row.member)));
  }
  EXPECT_FALSE(read_both("{\"version\":1}").kabrix.google_kontakty);  // no record: reset state
}

TEST(Profile, EveryMemberRoundTrips) {
  // The values below differ from the built-in ones, so a member that is written but not read back
  // returns to its default and changes the second text.
  Profile p = tarvion::default_profile();
  // The largest version that is accepted; DocumentErrorsOfBothSources refuses 4294967296, the next
  // one.
  p.version = 4294967295u;
  p.kabrix = {"https://k.sk/", "K", "ja@k.sk", "2026-01-02T03:04:05+00:00", {-7, 9}, true, {1}, false, true};
  p.dav = {{"dav-1", "D", "custom", "u", "https://c", "", {{"https://c/a", "A", false, ""}}, {}, "#1F3A6B"}};
  // The repeated entry must come back twice: the order is carried as given, without removing
  // duplicates.
  p.account_order = {"x", "x"};
  p.default_account = "Ja@Firma.sk";
  p.signatures = {{"s", "Podpis", "kabrix:1", "<p>ahoj</p>", "m", {"acc", "grp:g"}}};
  p.rules = {{"r1", "n", true, "any", "newsletter", "move: Spravodaje"}};
  p.appearance = {"dark", "compact", 20, "tarvion", false, "kos", "ponuka:kos,archiv|nic"};
  p.devices = {{"0123456789abcdef", "notebook", "linux", "0.20.7", "2026-01-01T00:00:00.25+00:00"}};
  p.groups = {{"g", "Práca", "#1E3A6E"}};
  p.account_groups = {{"ja@firma.sk", "g"}};
  p.sync = {30, "automaticky", 7, 90};
  p.ai = {false, "ollama", "llama", "http://[::1]:11434", false, true, false};
  // The tab and the quotes have to be escaped in JSON, and Ž takes more than one byte in UTF-8, so
  // this entry covers both kinds of text.
  p.snoozes = {{"ja@firma.sk", "id@x", "INBOX", "Tab\there \"q\"", "Ž", "2026-02-01T00:00:00+00:00", "c"}};
  p.spam = {{{"s1", "slovo", "výhra", "ja@firma.sk", "2026-01-01T00:00:00.000Z"}}, false, 8};
  p.odpoved_na = {{"a@b.sk", "reply_to"}};
  // Nine digits of fraction must survive, which works because the stamp is carried as text and not
  // converted to a time.
  p.updated_at = "2026-03-01T00:00:00.123456789+00:00";
  std::string text = tarvion::serialize_profile_response(p);
  auto back = tarvion::profile_from_json(text);
  ASSERT_TRUE(back) << tj::error_text(back.error());
  EXPECT_EQ(tarvion::serialize_profile_response(*back), text);
  // The same text goes through a parsed value this time, and writing the result must give the same
  // bytes again.
  auto from_value = tarvion::profile_from_json(tj::Value::parse(text));
  ASSERT_TRUE(from_value);
  EXPECT_EQ(tarvion::serialize_profile_response(*from_value), text);
  // Looks for the literal numbers, so this check does not rest on the reader and the writer
  // agreeing with each other.
  EXPECT_NE(text.find("\"firmy\":[-7,9]"), std::string::npos);
}

TEST(ProfileSettings, ValueMeanings) {
  // 1 and 21 lie just outside the accepted range and, like 0 and 100, give 5; the two bounds
  // checked below are accepted as they are.
  for (uint32_t prah : {0u, 1u, 21u, 100u}) EXPECT_EQ(tarvion::spam_threshold({{}, true, prah}), 5u) << prah;
  EXPECT_EQ(tarvion::spam_threshold({{}, true, 2}), 2u);
  EXPECT_EQ(tarvion::spam_threshold({{}, true, 20}), 20u);
  // The text is compared exactly, so a capital letter or a trailing space already means no
  // prefetching.
  EXPECT_FALSE(tarvion::prefetch_enabled({0, "Automaticky", 30, 0}));
  EXPECT_FALSE(tarvion::prefetch_enabled({0, "automaticky ", 30, 0}));
  EXPECT_TRUE(tarvion::prefetch_enabled({0, "automaticky", 30, 0}));
  EXPECT_EQ(tarvion::prefetch_days({0, "automaticky", 0, 0}), 1u);
  // A rule whose search text is only white space is not active, even when it is enabled; the
  // no-break space at the end counts as white space here.
  EXPECT_FALSE(tarvion::rule_active({"r", "n", true, "from", " \t\xc2\xa0", "flag"}));
  EXPECT_FALSE(tarvion::rule_active({"r", "n", false, "from", "x", "flag"}));
  EXPECT_TRUE(tarvion::rule_active({"r", "n", true, "from", " x ", "flag"}));
  tarvion::Snooze s{"ja@firma.sk", "id@x"};
  EXPECT_TRUE(tarvion::same_snoozed_message(s, "JA@Firma.sk", "id@x"));
  // Only the account is compared without regard to case: a message id in other letters is another
  // message.
  EXPECT_FALSE(tarvion::same_snoozed_message(s, "ja@firma.sk", "ID@x"));
  // The account is folded by full Unicode lower-casing on both sides.
  tarvion::Snooze u{tarvion::snooze_account_key("ÉVA@Firma.sk"), "id@x"};
  EXPECT_EQ(u.account, "éva@firma.sk");
  EXPECT_TRUE(tarvion::same_snoozed_message(u, "Éva@firma.SK", "id@x"));
  // Folding changes the case and nothing else, so é and e remain different letters and the
  // accounts differ.
  EXPECT_FALSE(tarvion::same_snoozed_message(u, "eva@firma.sk", "id@x"));
}

TEST(ProfileLists, EditsKeepTheirContracts) {
  std::vector<tarvion::Snooze> snoozes = {{"a@b.sk", "m1"}, {"c@d.sk", "m2"}, {"A@B.sk", "m1"}};
  // The first and third entries are the same message, since the account ignores case. They carry
  // no folder, and the new entry replaces both: 3 - 2 + 1 leaves 2.
  tarvion::record_snooze(snoozes, {"a@b.sk", "m1", "INBOX"});
  ASSERT_EQ(snoozes.size(), 2u);
  EXPECT_EQ(snoozes.back().folder, "INBOX");  // one entry, the new one, at the end
  // A copy of the same message in another folder keeps an entry of its own.
  tarvion::record_snooze(snoozes, {"a@b.sk", "m1", "Kôš"});
  ASSERT_EQ(snoozes.size(), 3u);
  // The call takes no folder, so the entries for INBOX and Kôš go together and the answer is their
  // count; the entry of the other account stays.
  EXPECT_EQ(tarvion::remove_snoozes(snoozes, "A@b.SK", "m1"), 2u);

  std::vector<tarvion::Signature> sigs = {{"1", "a"}, {"2", "b", "kabrix:7"}, {"3", "c"}, {"4", "d", "kabrix:8"}};
  // Signatures with a source such as kabrix:7 are the imported ones; those without a source are
  // kept. The answer says whether something was removed, so the repeated call below gives false.
  EXPECT_TRUE(tarvion::remove_imported_signatures(sigs));
  ASSERT_EQ(sigs.size(), 2u);
  // The remaining signatures keep their order: number 3 moves up to the place of the removed 2.
  EXPECT_EQ(sigs[1].id, "3");
  EXPECT_FALSE(tarvion::remove_imported_signatures(sigs));
}

TEST(ProfileLists, DeviceRecordUpdate) {
  std::vector<tarvion::DeviceInfo> devices = {{"aa", "notebook", "linux", "0.20.7", "t0"}};
  // With the same name and version only last_sync moves on. The answer is false, yet the record
  // was written to, as the next check shows.
  EXPECT_FALSE(tarvion::upsert_device_record(devices, "aa", "notebook", "0.20.7", "t1"));
  EXPECT_EQ(devices[0].last_sync, "t1");
  // A new version of a known device is a change, so the answer is true and no second record for
  // "aa" appears.
  EXPECT_TRUE(tarvion::upsert_device_record(devices, "aa", "notebook", "0.20.8", "t2"));
  // An unknown id is added at the end, which also counts as a change.
  EXPECT_TRUE(tarvion::upsert_device_record(devices, "bb", "pc", "0.20.8", "t3"));
  ASSERT_EQ(devices.size(), 2u);
  // The call passes no platform, so the "linux" in the new record is filled in by
  // upsert_device_record itself.
  EXPECT_EQ(tj::to_text(devices[1]),
            "{\"id\":\"bb\",\"name\":\"pc\",\"platform\":\"linux\",\"app_version\":\"0.20.8\",\"last_sync\":\"t3\"}");
}

}  // namespace

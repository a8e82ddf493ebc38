#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "base/json_write.hpp"
#include "profile/profile.hpp"

namespace {

using tarvion::Profile;
namespace tj = tarvion::json;

std::string golden_default() {
  std::ifstream in(std::string(TARVION_SOURCE_DIR) + "/core/profile/tests/data/default_profile.json");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The message without its position.
std::string bare(const std::string& e) { return e.substr(0, e.rfind(" at line ")); }

std::string text_error(const std::string& doc) {
  auto p = tarvion::profile_from_json(doc);
  return p ? "(read)" : tj::error_text(p.error());
}

std::string value_error(const std::string& doc) {
  auto v = tj::parse_value(doc);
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
  if (!a || !v) return {};
  auto b = tarvion::profile_from_json(*v);
  EXPECT_TRUE(b.has_value()) << doc;
  if (b) {
    EXPECT_EQ(tarvion::serialize_profile_response(*a), tarvion::serialize_profile_response(*b)) << doc;
  }
  return *a;
}

std::string doc_with(const std::string& member) { return "{\"version\":1," + member + "}"; }

TEST(Profile, DefaultDocumentIsTheGoldenText) {
  std::string text;
  tarvion::serialize_profile(tarvion::default_profile(), text);
  EXPECT_EQ(text, golden_default());
  EXPECT_EQ(tarvion::serialize_profile_response(tarvion::default_profile()), golden_default());
}

TEST(Profile, VersionAloneTakesTheAbsentValues) {
  std::string want = golden_default();
  want.replace(want.find("\"version\":1"), 11, "\"version\":7");
  const std::string builtin_look =
      "{\"theme\":\"system\",\"density\":\"comfortable\",\"font_size\":14,\"skin\":\"fresh\",\"threads\":true,";
  want.replace(want.find(builtin_look), builtin_look.size(),
               "{\"theme\":\"\",\"density\":\"\",\"font_size\":0,\"skin\":\"\",\"threads\":false,");
  EXPECT_EQ(tarvion::serialize_profile_response(read_both("{\"version\":7}")), want);
  EXPECT_EQ(tarvion::serialize_profile_response(read_both(" [7] ")), want);
  // A document that carries every member in another order reads the same as the default.
  EXPECT_EQ(tarvion::serialize_profile_response(read_both(
                "{\"updated_at\":\"\",\"appearance\":{\"threads\":true,\"theme\":\"system\",\"density\":\"comfortable\","
                "\"font_size\":14,\"skin\":\"fresh\"},\"kabrix\":{\"google_kontakty\":false},\"version\":1}")),
            golden_default());
}

struct ErrorRow {
  std::string doc;
  std::string text;   // from stored text, with position
  std::string value;  // from the parsed argument; "" when it is the same message
};

TEST(Profile, DocumentErrorsOfBothSources) {
  const std::string arr18 = "[1,{},[],[],\"\",[],[],{},[],[],{},{},{},[],{},{},\"\",0]";
  const std::vector<ErrorRow> rows = {
      {"{}", "missing field `version` at line 1 column 2", ""},
      {"[]", "invalid length 0, expected struct Profile with 17 elements at line 1 column 2", ""},
      {arr18, "trailing characters at line 1 column " + std::to_string(arr18.rfind('0') + 1),
       "invalid length 18, expected fewer elements in array"},
      {"null", "invalid type: null, expected struct Profile at line 1 column 4", ""},
      {"\"p\"", "invalid type: string \"p\", expected struct Profile at line 1 column 3", ""},
      {"3", "invalid type: integer `3`, expected struct Profile at line 1 column 1", ""},
      {"{\"version\":1}x", "trailing characters at line 1 column 14", "(parse) trailing characters at line 1 column 14"},
      {"{\"version\":1,\"version\":1}", "duplicate field `version` at line 1 column 22", ""},
      {"{\"version\":-1}", "invalid value: integer `-1`, expected u32 at line 1 column 13", ""},
      {"{\"version\":4294967296}", "invalid value: integer `4294967296`, expected u32 at line 1 column 21", ""},
      {"{\"version\":1.0}", "invalid type: floating point `1.0`, expected u32 at line 1 column 14", ""},
      {"{\"version\":\"1\"}", "invalid type: string \"1\", expected u32 at line 1 column 14", ""},
      {doc_with("\"default_account\":null"), "invalid type: null, expected a string", ""},
      {doc_with("\"account_groups\":[]"), "invalid type: sequence, expected a map", ""},
      {doc_with("\"account_groups\":{\"a\":1}"), "invalid type: integer `1`, expected a string", ""},
      // DAV accounts and collections
      {doc_with("\"dav\":{}"), "invalid type: map, expected a sequence", ""},
      {doc_with("\"dav\":[5]"), "invalid type: integer `5`, expected struct DavAccount", ""},
      {doc_with("\"dav\":[{\"id\":\"d\",\"name\":\"n\",\"provider\":\"p\",\"carddav_url\":\"\"}]"),
       "missing field `username`", ""},
      {doc_with("\"dav\":[[\"a\",\"b\",\"c\",\"d\",\"e\"]]"), "invalid length 5, expected struct DavAccount with 9 elements",
       ""},
      {doc_with("\"dav\":[[\"a\",\"b\",\"c\",\"d\",\"e\",\"f\",[[\"h\"]]]]"),
       "invalid length 1, expected struct Collection with 4 elements", ""},
      {doc_with("\"dav\":[[\"a\",\"b\",\"c\",\"d\",\"e\",\"f\",[{\"href\":\"h\"}]]]"), "missing field `name`", ""},
      {doc_with("\"dav\":[[\"a\",\"b\",\"c\",\"d\",\"e\",\"f\",[{\"href\":\"h\",\"name\":\"n\",\"enabled\":\"yes\"}]]]"),
       "invalid type: string \"yes\", expected a boolean", ""},
      {doc_with("\"dav\":[[\"a\",\"b\",\"c\",\"d\",\"e\",\"f\",{}]]"), "invalid type: map, expected a sequence", ""},
      {doc_with("\"dav\":[{\"id\":\"a\",\"id\":\"b\"}]"), "duplicate field `id`", ""},
      {doc_with("\"dav\":[[\"a\",\"b\",\"c\",\"d\",\"e\",\"f\",[],[{\"href\":\"h\",\"href\":\"h\"}]]]"),
       "duplicate field `href`", ""},
      {doc_with("\"dav\":[[\"a\",\"b\",\"c\",\"d\",\"e\",\"f\",[],[],\"\",0]]"), "trailing characters",
       "invalid length 10, expected fewer elements in array"},
      // signatures, rules, snoozes
      {doc_with("\"signatures\":[{\"id\":\"s\",\"name\":\"n\"}]"), "missing field `html`", ""},
      {doc_with("\"signatures\":[[\"s\",\"n\"]]"), "invalid length 3, expected struct Signature with 6 elements", ""},
      {doc_with("\"signatures\":[3]"), "invalid type: integer `3`, expected struct Signature", ""},
      {doc_with("\"rules\":[{\"id\":\"r\",\"name\":\"n\",\"field\":\"from\",\"contains\":\"x\",\"action\":\"flag\"}]"),
       "missing field `enabled`", ""},
      {doc_with("\"rules\":[[\"r\",\"n\",true,\"from\",\"x\"]]"), "invalid length 5, expected struct Rule with 6 elements",
       ""},
      {doc_with("\"snoozes\":[[\"a\",\"m\",\"f\",\"s\",\"o\"]]"), "invalid length 5, expected struct Snooze with 7 elements",
       ""},
      {doc_with("\"snoozes\":[[\"a\"]]"), "invalid length 1, expected struct Snooze with 7 elements", ""},
      // appearance, devices, groups
      {doc_with("\"appearance\":null"), "invalid type: null, expected struct Appearance", ""},
      {doc_with("\"appearance\":{\"font_size\":256}"), "invalid value: integer `256`, expected u8", ""},
      {doc_with("\"appearance\":{\"font_size\":-1}"), "invalid value: integer `-1`, expected u8", ""},
      {doc_with("\"appearance\":{\"font_size\":14.5}"), "invalid type: floating point `14.5`, expected u8", ""},
      {doc_with("\"devices\":[{}]"), "missing field `id`", ""},
      {doc_with("\"devices\":null"), "invalid type: null, expected a sequence", ""},
      {doc_with("\"groups\":[[\"g\"]]"), "invalid length 1, expected struct Group with 3 elements", ""},
      {doc_with("\"groups\":[{\"id\":\"g\"}]"), "missing field `name`", ""},
      // mail-cache, AI, spam
      {doc_with("\"sync\":{\"days\":-1}"), "invalid value: integer `-1`, expected u32", ""},
      {doc_with("\"sync\":{\"days\":1.5}"), "invalid type: floating point `1.5`, expected u32", ""},
      {doc_with("\"sync\":{\"days\":4294967296}"), "invalid value: integer `4294967296`, expected u32", ""},
      {doc_with("\"sync\":\"x\""), "invalid type: string \"x\", expected struct SyncNastavenie", ""},
      {doc_with("\"ai\":{\"enabled\":null}"), "invalid type: null, expected a boolean", ""},
      {doc_with("\"ai\":7"), "invalid type: integer `7`, expected struct AiNastavenie", ""},
      {doc_with("\"spam\":{\"pravidla\":{}}"), "invalid type: map, expected a sequence", ""},
      {doc_with("\"spam\":{\"pravidla\":[{\"id\":\"s\",\"druh\":\"blok\"}]}"), "missing field `hodnota`", ""},
      {doc_with("\"spam\":{\"pravidla\":[{}]}"), "missing field `id`", ""},
      {doc_with("\"spam\":{\"pravidla\":[[\"s\",\"blok\"]]}"),
       "invalid length 2, expected struct SpamPravidlo with 5 elements", ""},
      {doc_with("\"spam\":[[],true,5,1]"), "trailing characters", "invalid length 4, expected fewer elements in array"},
      // companion platform
      {doc_with("\"kabrix\":[\"\",\"\",\"\",\"\",[],false,[],false,false,0]"), "trailing characters",
       "invalid length 10, expected fewer elements in array"},
      {doc_with("\"kabrix\":{\"nazov\":null}"), "invalid type: null, expected a string", ""},
      {doc_with("\"kabrix\":{\"firmy\":[1.5]}"), "invalid type: floating point `1.5`, expected i64", ""},
      {doc_with("\"kabrix\":{\"firmy\":[1e2]}"), "invalid type: floating point `100.0`, expected i64", ""},
      {doc_with("\"kabrix\":true"), "invalid type: boolean `true`, expected struct KabrixNastavenie", ""},
  };
  for (const auto& row : rows) {
    std::string got = text_error(row.doc);
    if (row.text.find(" at line ") != std::string::npos) {
      EXPECT_EQ(got, row.text) << row.doc;
    } else {
      EXPECT_EQ(bare(got), row.text) << row.doc;
      EXPECT_NE(got.find(" at line 1 column "), std::string::npos) << got;
    }
    std::string want_value = row.value.empty() ? bare(row.text) : row.value;
    EXPECT_EQ(value_error(row.doc), want_value) << row.doc;
  }
}

TEST(Profile, SubRecordDefaultsAndForms) {
  struct Row {
    std::string member;
    std::function<void(const Profile&)> check;
  };
  const std::vector<Row> rows = {
      {"\"dav\":[{\"id\":\"d\",\"name\":\"n\",\"provider\":\"custom\",\"username\":\"u\",\"carddav_url\":\"c\","
       "\"caldav_url\":\"\",\"password\":\"secret\"}]",
       [](const Profile& p) {
         EXPECT_EQ(tj::to_text(p.dav.at(0)),
                   "{\"id\":\"d\",\"name\":\"n\",\"provider\":\"custom\",\"username\":\"u\",\"carddav_url\":\"c\","
                   "\"caldav_url\":\"\",\"addressbooks\":[],\"calendars\":[],\"color\":\"\"}");
       }},
      {"\"dav\":[[\"d\",\"n\",\"custom\",\"u\",\"c\",\"\",[[\"h\",\"A\"]],[{\"href\":\"k\",\"name\":\"K\"}]]]",
       [](const Profile& p) {
         const auto& d = p.dav.at(0);
         EXPECT_EQ(d.username, "u");
         EXPECT_TRUE(d.addressbooks.at(0).enabled);
         EXPECT_TRUE(d.calendars.at(0).enabled);
         EXPECT_EQ(d.calendars.at(0).color, "");
       }},
      {"\"signatures\":[{\"html\":\"<p>\",\"name\":\"n\",\"id\":\"s\"},[\"t\",\"m\",\"kabrix:4\",\"<b>\"]]",
       [](const Profile& p) {
         EXPECT_EQ(tj::to_text(p.signatures),
                   "[{\"id\":\"s\",\"name\":\"n\",\"source\":\"\",\"html\":\"<p>\",\"mobile_html\":\"\",\"default_for\":[]},"
                   "{\"id\":\"t\",\"name\":\"m\",\"source\":\"kabrix:4\",\"html\":\"<b>\",\"mobile_html\":\"\","
                   "\"default_for\":[]}]");
       }},
      {"\"snoozes\":[[\"a@b.sk\",\"m@x\",\"\",\"s\",\"f\",\"2026-01-01T00:00:00+00:00\"]]",
       [](const Profile& p) {
         EXPECT_EQ(p.snoozes.at(0).until, "2026-01-01T00:00:00+00:00");
         EXPECT_EQ(p.snoozes.at(0).created_at, "");
       }},
      {"\"appearance\":{}",
       [](const Profile& p) {
         EXPECT_EQ(tj::to_text(p.appearance),
                   "{\"theme\":\"\",\"density\":\"\",\"font_size\":0,\"skin\":\"\",\"threads\":true,\"swipe_right\":\"\","
                   "\"swipe_left\":\"\"}");
       }},
      {"\"appearance\":[\"dark\"]",
       [](const Profile& p) {
         EXPECT_EQ(p.appearance.theme, "dark");
         EXPECT_EQ(p.appearance.font_size, 0);
         EXPECT_TRUE(p.appearance.threads);
       }},
      {"\"appearance\":{\"font_size\":255}", [](const Profile& p) { EXPECT_EQ(p.appearance.font_size, 255); }},
      {"\"devices\":[{\"id\":\"0123456789abcdef\",\"x\":1}],\"groups\":[[\"g1\",\"Práca\"]]",
       [](const Profile& p) {
         EXPECT_EQ(tj::to_text(p.devices),
                   "[{\"id\":\"0123456789abcdef\",\"name\":\"\",\"platform\":\"\",\"app_version\":\"\",\"last_sync\":\"\"}]");
         EXPECT_EQ(tj::to_text(p.groups), "[{\"id\":\"g1\",\"name\":\"Práca\",\"color\":\"\"}]");
       }},
      {"\"sync\":[90],\"ai\":[false],\"spam\":[[],false]",
       [](const Profile& p) {
         EXPECT_EQ(tj::to_text(p.sync), "{\"days\":90,\"prilohy\":\"pri_otvoreni\",\"prilohy_dni\":30,\"cache_dni\":0}");
         EXPECT_FALSE(p.ai.enabled);
         EXPECT_EQ(p.ai.ollama_url, "http://127.0.0.1:11434");
         EXPECT_EQ(tj::to_text(p.spam), "{\"pravidla\":[],\"skore\":false,\"prah\":5}");
       }},
      {"\"sync\":{},\"ai\":{\"ollama_url\":\"\"},\"spam\":{\"pravidla\":[[\"s1\",\"blok\",\"@x.sk\"]]}",
       [](const Profile& p) {
         EXPECT_EQ(tj::to_text(p.sync), tj::to_text(tarvion::SyncNastavenie{}));
         EXPECT_EQ(p.ai.ollama_url, "");
         EXPECT_EQ(tj::to_text(p.spam),
                   "{\"pravidla\":[{\"id\":\"s1\",\"druh\":\"blok\",\"hodnota\":\"@x.sk\",\"ucet\":\"\",\"vytvorene\":\"\"}],"
                   "\"skore\":true,\"prah\":5}");
       }},
      {"\"sync\":{\"days\":4294967295}", [](const Profile& p) { EXPECT_EQ(p.sync.days, 4294967295u); }},
      {"\"kabrix\":{\"url\":\"\",\"extra\":[1]}",
       [](const Profile& p) {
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
         EXPECT_EQ(p.kabrix.firmy, (std::vector<int64_t>{3, -1}));
         EXPECT_TRUE(p.kabrix.posta);
         EXPECT_TRUE(p.kabrix.posta_ucty.empty());
         EXPECT_TRUE(p.kabrix.google_kontakty);
         EXPECT_FALSE(p.kabrix.pouzivam);
       }},
      {"\"account_groups\":{\"a@b.sk\":\"g1\",\"a@b.sk\":\"g2\"},\"zzz\":{\"deep\":[null]}",
       [](const Profile& p) {
         EXPECT_EQ(p.account_groups.at("a@b.sk"), "g2");
         EXPECT_EQ(tarvion::serialize_profile_response(p).find("zzz"), std::string::npos);
       }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.member);
    row.check(read_both(doc_with(row.member)));
  }
  EXPECT_FALSE(read_both("{\"version\":1}").kabrix.google_kontakty);  // no record: reset state
}

TEST(Profile, EveryMemberRoundTrips) {
  Profile p = tarvion::default_profile();
  p.version = 4294967295u;
  p.kabrix = {"https://k.sk/", "K", "ja@k.sk", "2026-01-02T03:04:05+00:00", {-7, 9}, true, {1}, false, true};
  p.dav = {{"dav-1", "D", "custom", "u", "https://c", "", {{"https://c/a", "A", false, ""}}, {}, "#1F3A6B"}};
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
  p.snoozes = {{"ja@firma.sk", "id@x", "INBOX", "Tab\there \"q\"", "Ž", "2026-02-01T00:00:00+00:00", "c"}};
  p.spam = {{{"s1", "slovo", "výhra", "ja@firma.sk", "2026-01-01T00:00:00.000Z"}}, false, 8};
  p.odpoved_na = {{"a@b.sk", "reply_to"}};
  p.updated_at = "2026-03-01T00:00:00.123456789+00:00";
  std::string text = tarvion::serialize_profile_response(p);
  auto back = tarvion::profile_from_json(text);
  ASSERT_TRUE(back) << tj::error_text(back.error());
  EXPECT_EQ(tarvion::serialize_profile_response(*back), text);
  auto from_value = tarvion::profile_from_json(tj::Value::parse(text));
  ASSERT_TRUE(from_value);
  EXPECT_EQ(tarvion::serialize_profile_response(*from_value), text);
  EXPECT_NE(text.find("\"firmy\":[-7,9]"), std::string::npos);
}

TEST(ProfileSettings, ValueMeanings) {
  for (uint32_t prah : {0u, 1u, 21u, 100u}) EXPECT_EQ(tarvion::spam_threshold({{}, true, prah}), 5u) << prah;
  EXPECT_EQ(tarvion::spam_threshold({{}, true, 2}), 2u);
  EXPECT_EQ(tarvion::spam_threshold({{}, true, 20}), 20u);
  EXPECT_FALSE(tarvion::prefetch_enabled({0, "Automaticky", 30, 0}));
  EXPECT_FALSE(tarvion::prefetch_enabled({0, "automaticky ", 30, 0}));
  EXPECT_TRUE(tarvion::prefetch_enabled({0, "automaticky", 30, 0}));
  EXPECT_EQ(tarvion::prefetch_days({0, "automaticky", 0, 0}), 1u);
  EXPECT_FALSE(tarvion::rule_active({"r", "n", true, "from", " \t\xc2\xa0", "flag"}));
  EXPECT_FALSE(tarvion::rule_active({"r", "n", false, "from", "x", "flag"}));
  EXPECT_TRUE(tarvion::rule_active({"r", "n", true, "from", " x ", "flag"}));
  tarvion::Snooze s{"ja@firma.sk", "id@x"};
  EXPECT_TRUE(tarvion::same_snoozed_message(s, "JA@Firma.sk", "id@x"));
  EXPECT_FALSE(tarvion::same_snoozed_message(s, "ja@firma.sk", "ID@x"));
  // The account is folded by full Unicode lower-casing on both sides.
  tarvion::Snooze u{tarvion::snooze_account_key("ÉVA@Firma.sk"), "id@x"};
  EXPECT_EQ(u.account, "éva@firma.sk");
  EXPECT_TRUE(tarvion::same_snoozed_message(u, "Éva@firma.SK", "id@x"));
  EXPECT_FALSE(tarvion::same_snoozed_message(u, "eva@firma.sk", "id@x"));
}

TEST(ProfileLists, EditsKeepTheirContracts) {
  std::vector<tarvion::Snooze> snoozes = {{"a@b.sk", "m1"}, {"c@d.sk", "m2"}, {"A@B.sk", "m1"}};
  tarvion::record_snooze(snoozes, {"a@b.sk", "m1", "INBOX"});
  ASSERT_EQ(snoozes.size(), 2u);
  EXPECT_EQ(snoozes.back().folder, "INBOX");  // one entry, the new one, at the end
  // A copy of the same message in another folder keeps an entry of its own.
  tarvion::record_snooze(snoozes, {"a@b.sk", "m1", "Kôš"});
  ASSERT_EQ(snoozes.size(), 3u);
  EXPECT_EQ(tarvion::remove_snoozes(snoozes, "A@b.SK", "m1"), 2u);

  std::vector<tarvion::Signature> sigs = {{"1", "a"}, {"2", "b", "kabrix:7"}, {"3", "c"}, {"4", "d", "kabrix:8"}};
  EXPECT_TRUE(tarvion::remove_imported_signatures(sigs));
  ASSERT_EQ(sigs.size(), 2u);
  EXPECT_EQ(sigs[1].id, "3");
  EXPECT_FALSE(tarvion::remove_imported_signatures(sigs));
}

TEST(ProfileLists, DeviceRecordUpdate) {
  std::vector<tarvion::DeviceInfo> devices = {{"aa", "notebook", "linux", "0.20.7", "t0"}};
  EXPECT_FALSE(tarvion::upsert_device_record(devices, "aa", "notebook", "0.20.7", "t1"));
  EXPECT_EQ(devices[0].last_sync, "t1");
  EXPECT_TRUE(tarvion::upsert_device_record(devices, "aa", "notebook", "0.20.8", "t2"));
  EXPECT_TRUE(tarvion::upsert_device_record(devices, "bb", "pc", "0.20.8", "t3"));
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(tj::to_text(devices[1]),
            "{\"id\":\"bb\",\"name\":\"pc\",\"platform\":\"linux\",\"app_version\":\"0.20.8\",\"last_sync\":\"t3\"}");
}

}  // namespace

// The platform's reply records read by the shared strict reader: the declarations carry
// the right required members, defaults, ranges and null rules.
#include <gtest/gtest.h>

#include "base/json_write.hpp"
#include "kabrix/kabrix_kalendar.hpp"
#include "kabrix/kabrix_kontakty.hpp"
#include "kabrix/kabrix_parovanie.hpp"
#include "kabrix/kabrix_podpisy.hpp"
#include "kabrix/kabrix_posta.hpp"
#include "kabrix/kabrix_ucty.hpp"
#include "kabrix/kabrix_zariadenia.hpp"

namespace tarvion {
namespace {

// Reduces a reading to one string, "ok" or the reader's message, so that records of different
// types can be compared in one line each.
template <class T>
std::string outcome(std::string_view text) {
  auto r = json::from_text<T>(text);
  return r ? "ok" : json::error_text(r.error());
}

// The closing brace is left off on purpose: each test appends further members, or nothing, and
// then "}".
constexpr const char* kJa = R"({"pouzivatel":{"id":-3,"meno":"J","email":"j@x"},"instancia":{"url":"u","nazov":"n","verzia":"v"})";

TEST(KabrixRecords, FirmsComeAsBareIdsOrObjects) {
  // One list mixes the three accepted forms. A bare 7 gets the made-up name "Firma #7", the object
  // is taken as it is, and the pair [4,"Beta"] is read as id and name. Written back, all three are
  // objects.
  auto ja = json::from_text<KabrixJa>(std::string(kJa) + R"(,"firmy":[7,{"id":9,"nazov":"Alfa"},[4,"Beta"]]})");
  ASSERT_TRUE(ja) << json::error_text(ja.error());
  ASSERT_EQ(ja->firmy.size(), 3u);
  EXPECT_EQ(json::to_text(ja->firmy), R"([{"id":7,"nazov":"Firma #7"},{"id":9,"nazov":"Alfa"},{"id":4,"nazov":"Beta"}])");
  EXPECT_EQ(ja->pouzivatel.id, -3);
  EXPECT_EQ(outcome<KabrixJa>(std::string(kJa) + "}"), "ok");
  // None of these fits a known form: an id in quotes, a fraction, null, and an object without its
  // name. The message points at the element, firmy[0], not at the whole list.
  for (const char* firm : {R"("7")", "7.5", "null", R"({"id":9})"})
    EXPECT_TRUE(outcome<KabrixJa>(std::string(kJa) + R"(,"firmy":[)" + firm + "]}")
                    .starts_with("pole „firmy[0]“ nemá žiadny z tvarov, aké Tarvion pozná"))
        << firm;
  // The list may be missing, as the "ok" above shows, but it may not be null.
  EXPECT_NE(outcome<KabrixJa>(std::string(kJa) + R"(,"firmy":null})"), "ok");
  // 1.0 is refused although its value is whole: the reader goes by how the number is written.
  EXPECT_TRUE(
      outcome<KabrixJa>(
          R"({"pouzivatel":{"id":1.0,"meno":"J","email":"j"},"instancia":{"url":"u","nazov":"n","verzia":"v"}})")
          .starts_with("pole „pouzivatel.id“ má byť celé číslo, nie desatinné číslo"));
}

TEST(KabrixRecords, PairingReportsTheTokenFirst) {
  // Column 2 is the closing brace of "{}", the place where the first required member is found to
  // be missing.
  EXPECT_EQ(outcome<KabrixSparovanie>("{}"), "chýba pole „token“ (riadok 1, stĺpec 2)");
  EXPECT_TRUE(outcome<KabrixSparovanie>("5").starts_with("hodnota má byť objekt, nie celé číslo"));
}

TEST(KabrixRecords, DefaultsRangesAndNulls) {
  // Holds the required members except imap_port, without braces, so that each case can add its own
  // port.
  const std::string ucet =
      R"("id":1,"nazov":"n","email":"e","username":"u","heslo":"h","imap_host":"i","imap_security":"tls","smtp_host":"s","smtp_port":465,"smtp_security":"tls")";
  auto row = json::from_text<KabrixUcet>("{" + ucet + R"(,"imap_port":993})");
  ASSERT_TRUE(row);
  EXPECT_EQ(row->auth, "heslo");
  EXPECT_FALSE(row->skupina);
  // 65536 is one above the largest port number, and -1 below it is refused as well.
  EXPECT_NE(outcome<KabrixUcet>("{" + ucet + R"(,"imap_port":65536})"), "ok");
  EXPECT_NE(outcome<KabrixUcet>("{" + ucet + R"(,"imap_port":-1})"), "ok");
  // A default does not make a member accept null: auth may be left out and becomes "heslo", but
  // null fails. The optional skupina takes both.
  EXPECT_NE(outcome<KabrixUcet>("{" + ucet + R"(,"imap_port":1,"auth":null})"), "ok");
  EXPECT_EQ(outcome<KabrixUcet>("{" + ucet + R"(,"imap_port":1,"skupina":null,"stav":"x"})"), "ok");
  EXPECT_NE(outcome<NahratieVysledok>(R"({"nove":-1,"upravene":0,"preskocene":0})"), "ok");
  EXPECT_TRUE(outcome<NahratieVysledok>(R"({"nove":1,"upravene":0})").starts_with("chýba pole „preskocene“"));
  EXPECT_NE(outcome<KabrixKontakty>(R"({"kontakty":[{"id":1,"meno":"m","email":null}],"firmy":[]})"), "ok");
  // An empty object is enough here, so no member of this record is required.
  EXPECT_EQ(outcome<GoogleKontakty>("{}"), "ok");
  EXPECT_EQ(outcome<NovyKontaktVysledok>(R"({"id":41,"existuje":true})"), "ok");
  EXPECT_NE(outcome<KabrixPriloha>(R"({"nazov":"a","velkost":-1,"url":"u"})"), "ok");
  EXPECT_NE(outcome<KabrixUdalost>(R"({"id":1,"zdroj":"z","nazov":"n","datum":"d","cely_den":true})"), "ok");
  EXPECT_EQ(outcome<KabrixKalendar>(R"({"od":"a","do":"b","udalosti":[]})"), "ok");
  EXPECT_EQ(outcome<KabrixPolozka>(R"({"typ":"task","id":42,"nazov":"n"})"), "ok");
  EXPECT_NE(outcome<KabrixZariadenie>(R"({"id":1,"nazov":null})"), "ok");
  EXPECT_EQ(outcome<std::vector<KabrixPodpis>>("[]"), "ok");
  EXPECT_TRUE(outcome<std::vector<KabrixPodpis>>("{}").starts_with("hodnota má byť zoznam, nie objekt"));
}

TEST(KabrixRecords, UploadsAreWrittenInDeclarationOrderWithNulls) {
  // Members that were not set are still written: the group as null, the texts as empty strings.
  // The order is that of the declaration, unlike the request bodies built from KabrixBody, which
  // go out sorted by name.
  EXPECT_EQ(json::to_text(AccountUpload{.nazov = "n", .imap_port = 993, .smtp_port = 587}),
            R"({"skupina":null,"nazov":"n","email":"","username":"","heslo":"","imap_host":"","imap_port":993,"imap_security":"","smtp_host":"","smtp_port":587,"smtp_security":"","farba":""})");
}

}  // namespace
}  // namespace tarvion

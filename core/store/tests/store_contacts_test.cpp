/*
 * Checks, against a cache database, how contacts are replaced, searched, counted and serialized,
 * and how the text of a firm list is parsed. The fixture's helpers write through the store's own
 * calls, then read back either by plain SQL, to see what the table holds, or through the search,
 * to see what a caller gets. Each contact test fills the table itself, and its later expectations
 * build on the replacements before them. The parser test needs no database.
 */
#include "store/store_contacts.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "store/tests/cache_fixture.hpp"

namespace tarvion {
namespace {

using Names = std::vector<std::string>;

// The phone, firm and position are the same for each entry, so a search for them matches on shared
// text; companies is JSON text, not a list.
ContactEntry entry(std::string id, std::string name, std::string email, std::string companies = "[]") {
  return {std::move(id), std::move(name), std::move(email), "+421 900 000 000", "Firma s.r.o.", "konateľ",
          std::move(companies)};
}

class ContactsTest : public testing::CacheTest {
 protected:
  // A fatal assertion here leaves only this helper; the calling test still runs on.
  void replace(const std::string& source, const std::vector<ContactEntry>& list) {
    auto r = replace_contacts(store_, source, list);
    ASSERT_TRUE(r) << r.error().text;
  }
  Names ids_of(const std::string& source) {
    return column("SELECT id FROM contacts WHERE source='" + source + "' ORDER BY id");
  }
  // Names stay in the order the search returned them, so comparisons also check sorting. A failed
  // search is recorded and gives an empty list.
  Names search(const std::string& text, bool all = false) {
    Names out;
    auto r = contact_search(store_, text, 50, all);
    EXPECT_TRUE(r) << (r ? "" : r.error().text);
    if (r) {
      for (const auto& c : *r) out.push_back(c.name);
    }
    return out;
  }
};

TEST_F(ContactsTest, ReplacementIsPerSource) {
  replace("kabrix", {entry("k1", "Ana", "ana@x.sk"), entry("k2", "Boris", "boris@x.sk")});
  replace("google", {entry("g1", "Cyril", "cyril@gmail.com")});
  replace("dav:abc", {entry("d1", "Dana", "dana@x.sk")});

  // An empty list clears the source and leaves the others alone.
  replace("google", {});
  EXPECT_EQ(ids_of("google"), Names{});
  EXPECT_EQ(ids_of("kabrix"), (Names{"k1", "k2"}));
  EXPECT_EQ(ids_of("dav:abc"), Names{"d1"});

  replace("kabrix", {entry("k3", "Eva", "eva@x.sk")});
  EXPECT_EQ(ids_of("kabrix"), Names{"k3"});

  // An id another source holds moves over, and a repeated id keeps the later entry.
  replace("google", {entry("d1", "Dana G", "dana@gmail.com"), entry("g2", "F", ""), entry("g2", "Filip", "")});
  EXPECT_EQ(ids_of("dav:abc"), Names{});
  EXPECT_EQ(ids_of("google"), (Names{"d1", "g2"}));
  EXPECT_EQ(column("SELECT name FROM contacts WHERE id='g2'"), Names{"Filip"});

  // The id d1 moved to google, so dav:abc has no rows and no count: d1 and g2 make 2, k3 makes 1,
  // 3 in total.
  auto counts = contact_counts_by_source(store_);
  ASSERT_TRUE(counts);
  EXPECT_EQ(*counts, (std::vector<std::pair<std::string, uint32_t>>{{"google", 2}, {"kabrix", 1}}));
  EXPECT_EQ(contacts_count(store_), 3u);
}

TEST_F(ContactsTest, FailedReplacementKeepsThePreviousContacts) {
  replace("kabrix", {entry("k1", "Ana", "ana@x.sk")});
  exec("CREATE TRIGGER refuse BEFORE INSERT ON contacts WHEN NEW.id = 'zly' BEGIN SELECT RAISE(ABORT, 'nie'); END");
  // The trigger refuses only the second entry. Finding k1 alone afterwards shows that both the
  // removal of old rows and the insert of k2 were undone.
  auto r = replace_contacts(store_, "kabrix", std::vector{entry("k2", "Boris", "b@x.sk"), entry("zly", "X", "")});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, CoreErrorKind::Db);
  EXPECT_EQ(ids_of("kabrix"), Names{"k1"});
}

TEST_F(ContactsTest, SearchLikeMatchesAsciiCaseOnly) {
  replace("kabrix", {entry("1", "Novák Peter", "peter@x.sk"), entry("2", "Nová Zuzana", "zuzana@x.sk"),
                     entry("3", "Bez Adresy", ""), entry("4", "Adam", "adam@x.sk", R"(["Tarvion", "Kabrix a.s."])")});
  // The space after "Nová" sorts before the "k" of "Novák", hence Zuzana first.
  EXPECT_EQ(search("nov"), (Names{"Nová Zuzana", "Novák Peter"}));
  // Both sides folded as mail search folds them: case and accents.
  EXPECT_EQ(search("NOVÁ"), (Names{"Nová Zuzana", "Novák Peter"}));
  EXPECT_EQ(search("nova"), (Names{"Nová Zuzana", "Novák Peter"}));
  EXPECT_EQ(search("novák"), Names{"Novák Peter"});
  EXPECT_EQ(search("  kabrix a.s. "), Names{"Adam"});  // the firm list, trimmed
  // Bez Adresy has this phone too, but an entry without an email is listed only when all is true.
  EXPECT_EQ(search("900 000"), (Names{"Adam", "Nová Zuzana", "Novák Peter"}));
  EXPECT_EQ(search(""), (Names{"Adam", "Nová Zuzana", "Novák Peter"}));
  EXPECT_EQ(search("", true), (Names{"Adam", "Bez Adresy", "Nová Zuzana", "Novák Peter"}));

  auto one = contact_search(store_, "adam", 8, false);
  ASSERT_TRUE(one && one->size() == 1);
  EXPECT_EQ(serialize_contact_row((*one)[0]).dump(),
            R"({"id":"4","source":"kabrix","name":"Adam","email":"adam@x.sk","phone":"+421 900 000 000",)"
            R"("company":"Firma s.r.o.","position":"konateľ","companies":["Tarvion","Kabrix a.s."]})");
}

TEST(CompaniesJson, OnlyAWholeArrayOfStringsCounts) {
  struct Case {
    const char* text;
    Names firms;
  };
  // One bad element voids the whole list: ["A", 1] gives no firms, not just A.
  const Case cases[] = {
      {"[]", {}},
      {" \t\r\n[\"A\", \"B s.r.o.\"]\n", {"A", "B s.r.o."}},
      {"[\"A\"] x", {}},
      {"[\"A\", 1]", {}},
      {"{\"a\": \"b\"}", {}},
      {"\"A\"", {}},
      {"", {}},
      {"[\"A\",]", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_companies_json(c.text), c.firms) << c.text;
}

}  // namespace
}  // namespace tarvion

// The indexed search against the plain statement: same rows, same order, on a seeded
// cache, after every kind of write, and on a cache written before the index existed.
#include "store/search_index.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <future>

#include "store/accounts.hpp"
#include "store/db_row.hpp"
#include "store/store_bodies.hpp"
#include "store/store_messages.hpp"
#include "store/store_search.hpp"
#include "store/tests/cache_fixture.hpp"
#include "store/tests/search_reference.hpp"

namespace tarvion {
namespace {

using testing::header;
using testing::Keys;
using testing::keys_of;
using testing::reference;
using testing::searched;

bool ready(const Store& store) {
  auto lk = store.lock();
  auto r = search_index_ready(lk.conn());
  return r && *r;
}

int64_t indexed_upto(const Store& store) {
  auto lk = store.lock();
  return headers_indexed_upto(lk.conn()).value_or(-1);
}

void fill(const Store& store) { testing::fill_search_index(store); }

// What the index holds, with the word tables when they cover it.
IndexedUpto whole_index(const Store& store) {
  auto lk = store.lock();
  auto words = word_tables_cover(lk.conn());
  return {headers_indexed_upto(lk.conn()).value_or(-1), bodies_indexed_upto(lk.conn()).value_or(-1),
          words && *words};
}

// Every case of the table, each with a description; dates of the seeded rows are distinct,
// so the order of the rows is fixed.
const std::vector<std::pair<const char*, MessageSearch>> kCases = {
    {"no criteria", {}},
    {"accents and case", {.words = {"Faktúra"}}},
    {"upper case word", {.words = {"FAKTURA"}}},
    {"only inside HTML markup", {.words = {"zľava"}}},
    {"markup attribute name", {.words = {"class="}}},
    {"only in an attachment name", {.words = {"výkaz_máj"}}},
    {"percent wildcard", {.words = {"fak%ra"}}},
    {"underscore wildcard", {.words = {"2024_06"}}},
    {"underscore matching any character", {.words = {"fak_ura"}}},
    {"percent only", {.words = {"%"}}},
    {"two letters (no trigram)", {.words = {"ah"}}},
    {"one accented letter", {.words = {"č"}}},
    {"one upper case letter", {.words = {"Č"}}},
    {"two letters in one word only", {.words = {"zo"}}},
    {"two letters found nowhere", {.words = {"qx"}}},
    {"two short words, one found nowhere", {.words = {"zo", "qx"}}},
    {"two short words in different texts", {.words = {"ah", "sk"}}},
    {"short word beside a long one", {.words = {"po", "faktura"}}},
    {"short parts between wildcards", {.words = {"fa%ra"}}},
    {"one letter each side of a wildcard", {.words = {"a_o"}}},
    {"a pair across the texts' border", {.words = {"5\nm"}}},
    {"underscore only", {.words = {"_"}}},
    {"short sender", {.sender = "ve"}},
    {"short sender and word", {.sender = "má", .words = {"j"}}},
    {"digit and letter", {.words = {"4_"}}},
    {"two words, both needed", {.words = {"faktura", "poslali"}}},
    {"two words never together", {.words = {"pozvánka", "výkaz"}}},
    {"subject of a message without a body", {.words = {"dátumu"}}},
    {"body text of a message without a body row", {.words = {"neuložené"}}},
    {"sender by name", {.sender = " Ján "}},
    {"sender by address", {.sender = "maria@"}},
    {"sender and word", {.sender = "mária", .words = {"faktura"}}},
    {"sender that matches nothing", {.sender = "Ignác", .words = {"faktura"}}},
    {"word that matches nothing", {.words = {"xylofónový"}}},
    {"first day edge", {.words = {"e"}, .date_from = "2024-05-31"}},
    {"last day edge", {.date_to = "2024-05-01"}},
    {"both days", {.words = {"dobrý"}, .date_from = "2024-05-01", .date_to = "2024-05-31"}},
    {"blank date is bound", {.date_from = " "}},
    {"unread and attachments", {.words = {"dobry"}, .unread = true}},
    {"attachments only", {.with_attachments = true}},
    {"quote in word", {.words = {"\"citát\""}}},
    {"limit", {.words = {"dobrý"}, .limit = 2}},
    {"every trigram there, the word nowhere", {.words = {"bystrik"}}},
    {"a word across two words", {.words = {"a patr"}}},
    // Where the word tables could answer otherwise than the statement.
    {"a word inside a longer word", {.words = {"stríkov"}}},
    {"the end of a longer word", {.words = {"kovy"}}},
    {"a word without its accents, the text with them", {.words = {"nezastrikovy"}}},
    {"a word with accents the text lacks", {.words = {"kolobežka"}}},
    {"upper case letters of a word", {.words = {"KOLOBEZKA"}}},
    {"a word across a dot", {.words = {"kolobezka.sk"}}},
    {"a word up to a dot", {.words = {"kolobezka."}}},
    {"a word after a slash", {.words = {"cennik"}}},
    {"a named entity as written", {.words = {"aacute"}}},
    {"the letter a named entity stands for", {.words = {"áno"}}},
    {"a numeric entity as written", {.words = {"#269"}}},
    {"the digits of a numeric entity", {.words = {"269"}}},
    {"an entity's text and the next word", {.words = {"aacute;no"}}},
    {"a word longer than a piece", {.words = {"superdlheslovoktoremaviacakodvanastznakov"}}},
    {"a long word that parts after a piece", {.words = {"superdlheslovokto_nie"}}},
    {"a long word differing after a piece", {.words = {"superdlhesloxx"}}},
    {"letters of another script", {.words = {"привет"}}},
    {"letters of another script, upper case", {.words = {"ПРИВЕТ"}}},
    {"a word and a sender by the word tables", {.sender = "novak", .words = {"predplatne"}}},
    // Where the index's documents could answer otherwise than the statement's comparison.
    {"a sigma where the text has a final sigma", {.words = {"Νίκοσ"}}},
    {"the final sigma as written", {.words = {"νίκος"}}},
    {"an s where the text has a long s", {.words = {"strasse"}}},
    {"a word after a NUL of a text", {.words = {"skryté"}}},
    {"the word before it", {.words = {"viditeľné"}}},
    {"two letters, one of them a sign", {.words = {"a."}}},
};

// The search tests' sample, a row whose subject holds a quoted word and near misses of
// "faktura", and a body without its header row (never a result, indexed all the same).
void seed(const Store& store) {
  testing::seed_search_sample(store);
  auto later = header(6, "2024-07-01T08:00:00+00:00", "Fakxura a fak ura \"citát\" Νίκος Straſſe");
  ASSERT_TRUE(upsert_headers(store, "acc-2", "Archív", std::vector{later}));
  ASSERT_TRUE(body_put(store, "acc-1", "INBOX", 99, "neuložené", std::nullopt, ""));
  ASSERT_TRUE(body_put(store, "acc-1", "INBOX", 4, "<p>Bystrica a Patrik</p>",
                       std::string("viditeľné\0skryté", sizeof "viditeľné\0skryté" - 1), ""));
  ASSERT_TRUE(body_put(store, "acc-2", "Archív", 6,
                       "<p>Nezastríkový Koloběžka &amp; &aacute;no: ťava-&#269;aj</p>",
                       "Predplatné: kolobeZKA.sk/cennik?id=42; superdlhéslovoktorémáviacakodvanásťznakov, Привет", ""));
}

// How many candidates the index gives for the search, everything indexed (the trigram
// tables alone, or with `words` the word tables for a whole word).
int64_t candidates(const Store& store, const MessageSearch& q, bool words = false) {
  IndexedUpto indexed = whole_index(store);
  indexed.words = words && indexed.words;
  auto lk = store.lock();
  auto s = candidate_count_statement(q, indexed);
  if (!s) return -1;
  auto st = lk->prepare(s->sql);
  EXPECT_TRUE(st);
  for (size_t i = 0; i < s->values.size(); ++i) EXPECT_TRUE(st->bind(static_cast<int>(i + 1), s->values[i]));
  auto row = st->step();
  return row && *row ? st->int64(0) : -1;
}

class SearchIndexTest : public testing::CacheTest {
 protected:
  void SetUp() override {
    CacheTest::SetUp();
    seed(store_);
  }

  // Right after the writes (new headers may wait for the filler) and once it is done; the
  // search as it runs, and both ways of running the prefilter with no header indexed yet
  // and with everything indexed.
  void expect_same(const char* when) {
    ASSERT_TRUE(ready(store_)) << when;
    for (int round = 0; round < 2; ++round) {
      if (round == 1) fill(store_);
      int64_t all = indexed_upto(store_);
      for (const auto& [what, q] : kCases) {
        auto want = reference(store_, q);
        EXPECT_EQ(searched(store_, q), want) << when << ": " << what;
        for (auto plan : {SearchPlan::Candidates, SearchPlan::Newest}) {
          EXPECT_EQ(reference(store_, q, plan, 0), want) << when << ": " << what;
          EXPECT_EQ(reference(store_, q, plan, IndexedUpto{0, 0, true}), want) << when << ": " << what;
          if (round == 1) {
            EXPECT_EQ(reference(store_, q, plan, all), want) << when << ": " << what;
            EXPECT_EQ(reference(store_, q, plan, whole_index(store_)), want) << when << ": " << what;
          }
        }
      }
    }
  }
};

TEST_F(SearchIndexTest, SameRowsAsTheStatement) {
  expect_same("seeded");
  // The table finds something in most cases, or it would prove little.
  EXPECT_EQ(searched(store_, {.words = {"zľava"}}), Keys{"acc-1/INBOX/2"});
  EXPECT_EQ(searched(store_, {.words = {"výkaz_máj"}}), Keys{"acc-1/INBOX/3"});
  EXPECT_EQ(searched(store_, {.words = {"fak_ura"}}), (Keys{"acc-2/Archív/6", "acc-1/INBOX/1", "acc-1/INBOX/2"}));
}

// A word without wildcards is decided by the index for the rows it holds: their bodies are
// never read, so a malformed byte in a stored HTML (which the comparison of the texts
// refuses) fails no search once the row is indexed, and its words are found.
TEST_F(SearchIndexTest, AnIndexedBodyIsNotReadBySearches) {
  ASSERT_TRUE(body_put(store_, "acc-2", "Archív", 5, "<p>zmluva \xff podpísaná</p>", std::nullopt, ""));
  fill(store_);
  for (const char* word : {"podpisaná", "zmluva", "ml"})
    EXPECT_EQ(searched(store_, {.words = {word}}), Keys{"acc-2/Archív/5"}) << word;
  EXPECT_EQ(searched(store_, {.words = {"zmluva", "ahoj"}}), Keys{});
  EXPECT_EQ(searched(store_, {.sender = "novák", .words = {"podpisana"}}), Keys{"acc-2/Archív/5"});
}

// The index narrows a word as a whole, not by its trigrams one by one: a body holding
// every trigram of "bystrik" (in "Bystrica a Patrik") but not the word is no candidate.
TEST_F(SearchIndexTest, AWordNarrowsAsAWhole) {
  fill(store_);
  EXPECT_EQ(candidates(store_, {.words = {"bystrik"}}), 0);
  EXPECT_EQ(candidates(store_, {.words = {"bystrica"}}), 1);
  EXPECT_EQ(candidates(store_, {.words = {"BYSTRICA A PAT"}}), 1);
  EXPECT_EQ(candidates(store_, {.words = {"bys%rik"}}), 1);  // each part alone
  EXPECT_EQ(searched(store_, {.words = {"bystrík"}}), Keys{});
  EXPECT_EQ(searched(store_, {.words = {"Bystrica"}}), Keys{"acc-1/INBOX/4"});
}

// A whole word is looked up in the word tables once they cover the index: by its pieces,
// so a word inside a longer one is a candidate, and a body holding every trigram of the
// word (or its first letters alone) is not.
TEST_F(SearchIndexTest, AWholeWordIsNarrowedByTheWordTables) {
  fill(store_);
  ASSERT_TRUE(whole_index(store_).words);
  auto asks = [](const MessageSearch& q, const char* table) {
    auto s = candidate_count_statement(q, IndexedUpto{1, 1, true});
    return s && s->sql.find(table) != std::string::npos;
  };
  EXPECT_TRUE(asks({.words = {"bystrik"}}, "hladanie_tela_slova"));
  EXPECT_TRUE(asks({.sender = "Novák"}, "hladanie_hlavicky_slova"));
  EXPECT_FALSE(asks({.words = {"a patr"}}, "_slova"));
  EXPECT_TRUE(asks({.words = {"zo"}}, "hladanie_tela_slova"));
  EXPECT_FALSE(asks({.words = {".p"}}, "_slova"));
  EXPECT_EQ(candidates(store_, {.words = {"bystrik"}}, true), 0);
  EXPECT_EQ(candidates(store_, {.words = {"strikov"}}, true), 1);
  EXPECT_EQ(candidates(store_, {.words = {"superdlhesloxx"}}, true), 1);  // its first piece's worth
  EXPECT_EQ(searched(store_, {.words = {"superdlhesloxx"}}), Keys{});
  EXPECT_EQ(searched(store_, {.words = {"STRÍKOV"}}), Keys{"acc-2/Archív/6"});
  EXPECT_EQ(searched(store_, {.words = {"aacute"}}), Keys{"acc-2/Archív/6"});
  EXPECT_EQ(searched(store_, {.words = {"áno"}}), Keys{});
}

TEST_F(SearchIndexTest, EveryWriteKeepsTheIndexCurrent) {
  // Replaced body (INSERT OR REPLACE), changed header texts, flags, deletions of every kind.
  ASSERT_TRUE(body_put(store_, "acc-1", "INBOX", 2, "<b>nový obsah</b>", std::nullopt, "zmluva.pdf"));
  exec("UPDATE messages SET subject='Dodatok k zmluve', snippet='' WHERE uid=1");
  ASSERT_TRUE(upsert_headers(store_, "acc-1", "INBOX", std::vector{header(1, "2024-05-31T23:30:00+00:00", "x")}));
  expect_same("after updates");
  EXPECT_EQ(searched(store_, {.words = {"zľava"}}), Keys{});
  EXPECT_EQ(searched(store_, {.words = {"zmluv"}}), (Keys{"acc-1/INBOX/1", "acc-1/INBOX/2"}));

  const uint32_t gone[] = {2};
  ASSERT_TRUE(delete_uids(store_, "acc-1", "INBOX", gone));
  const uint32_t kept[] = {3};
  ASSERT_TRUE(reconcile_folder(store_, "acc-1", "INBOX", kept, true));
  exec("DELETE FROM messages WHERE account_id='acc-2'");
  expect_same("after deletions");
  fill(store_);
  // Nothing stale is left behind in either table.
  EXPECT_EQ(column("SELECT rowid FROM hladanie_hlavicky WHERE hladanie_hlavicky MATCH '\"fak\"'"), Keys{});
  EXPECT_EQ(column("SELECT count(*) FROM hladanie_hlavicky WHERE hladanie_hlavicky MATCH '\"pod\" AND \"kla\"'"),
            Keys{"1"});
  EXPECT_EQ(column("SELECT count(*) FROM hladanie_tela WHERE hladanie_tela MATCH '\"zml\"'"), Keys{"0"});
  EXPECT_EQ(column("SELECT count(*) FROM hladanie_tela WHERE hladanie_tela MATCH '\"vyk\"'"), Keys{"1"});
  // Inserted again under the same keys, so with rowids that were used before.
  seed(store_);
  expect_same("after re-seeding");
}

// The filler and the triggers make a row's documents by two roads (the filler folds each
// text once for all of them; the triggers call the SQL functions): a contentless table
// takes a document out only when given the same text again, so the triggers' removals must
// meet exactly what the filler put in. Rewritten through the triggers, every table holds
// the same entries as before; removed through them, none is left.
TEST_F(SearchIndexTest, TheTriggersTakeOutWhatTheFillerPutIn) {
  ASSERT_TRUE(
      body_put(store_, "acc-2", "Archív", 5, "<p>zmluva \xff podpísaná \xe2\x82</p>", std::nullopt, "výkaz.pdf"));
  exec("UPDATE messages SET snippet=CAST(x'c5be6c75c5a5ff6bc3a1' AS TEXT) WHERE uid=2");  // a malformed byte
  fill(store_);
  const char* tables[] = {"hladanie_hlavicky", "hladanie_hlavicky_dvojice", "hladanie_hlavicky_slova",
                          "hladanie_tela",     "hladanie_tela_dvojice",     "hladanie_tela_slova"};
  for (const char* t : tables)
    exec(std::string("CREATE VIRTUAL TABLE temp.slovnik_") + t + " USING fts5vocab(main, " + t + ", instance)");
  auto entries = [&] {
    std::vector<Keys> out;
    for (const char* t : tables)
      out.push_back(column(std::string("SELECT term || ' ' || doc || ' ' || coalesce(offset, '') FROM "
                                       "temp.slovnik_") +
                           t + " ORDER BY term, doc, offset"));
    return out;
  };
  const auto filled = entries();
  for (const Keys& table : filled) ASSERT_FALSE(table.empty());
  exec("UPDATE messages SET subject=subject, snippet=snippet, from_name=from_name, from_email=from_email");
  exec("UPDATE bodies SET text=text, html=html, att_names=att_names");
  EXPECT_EQ(entries(), filled);
  exec("DELETE FROM messages; DELETE FROM bodies");
  EXPECT_EQ(entries(), std::vector<Keys>(std::size(tables)));
}

// A sync's headers go in without the index's triggers only where those would leave them to
// the filler anyway: headers that take rowids the index already covers (the newest rows
// deleted after the filler reached them) are indexed as they are written, and a trigger
// of another kind on the table runs for every row.
TEST_F(SearchIndexTest, HeadersOnIndexedRowidsAreIndexedAsWritten) {
  auto left = [&](int64_t rows) {
    auto lk = store_.lock();
    auto r = header_inserts_left_to_filler(lk.conn(), rows);
    EXPECT_TRUE(r);
    return r && *r;
  };
  EXPECT_TRUE(left(1500));  // rows above the index's reach: the filler's
  fill(store_);
  EXPECT_TRUE(left(1500));
  exec("DELETE FROM messages WHERE account_id='acc-2'");
  EXPECT_FALSE(left(1));
  auto again = header(7, "2024-07-02T08:00:00+00:00", "Zápisnica z porady");
  again.from_name = "Ľudmila Šťastná";
  ASSERT_TRUE(upsert_headers(store_, "acc-2", "Archív",
                             std::vector{again, header(8, "2024-07-03T08:00:00+00:00", "Faktúra za júl")}));
  expect_same("on rowids the index covered");
  EXPECT_EQ(searched(store_, {.words = {"zapisnica"}}), Keys{"acc-2/Archív/7"});
  EXPECT_EQ(searched(store_, {.sender = "Šťastná"}), Keys{"acc-2/Archív/7"});

  exec(
      "CREATE TEMP TABLE zapisane (uid); CREATE TEMP TRIGGER zapisane_ai AFTER INSERT ON main.messages "
      "BEGIN INSERT INTO zapisane VALUES (new.uid); END");
  EXPECT_FALSE(left(1));
  ASSERT_TRUE(
      upsert_headers(store_, "acc-1", "INBOX",
                     std::vector{header(9, "2024-07-04T08:00:00+00:00"), header(10, "2024-07-05T08:00:00+00:00")}));
  EXPECT_EQ(column("SELECT uid FROM temp.zapisane ORDER BY uid"), (Keys{"9", "10"}));
}

// The seeded cache in `dir`, its index filled or not, then changed by `sql` into the cache an
// older program would have left; answers the file.
std::filesystem::path older_cache(const testing::TempDir& dir, bool filled, const char* sql) {
  auto path = dir.path() / "tarvion.sqlite";
  auto s = open_store(path);
  EXPECT_TRUE(s);
  if (!s) return path;
  seed(*s);
  if (filled) fill(*s);
  auto lk = s->lock();
  EXPECT_TRUE(lk->exec_batch(sql));
  return path;
}

TEST(SearchIndexFill, OlderCacheIsCoveredAfterOpening) {
  testing::TempDir dir("search-fill");
  // A cache of the program before the index: no index, no triggers, no state.
  auto s = open_store(older_cache(dir, false,
                                  "DROP TABLE hladanie_hlavicky; DROP TABLE hladanie_tela; DROP TABLE hladanie_stav; "
                                  "DROP INDEX hladanie_messages_prilohy"));
  ASSERT_TRUE(s);
  // Until the filler is done the search still answers, without the index.
  auto early = search_messages(*s, {.words = {"zľava"}});
  ASSERT_TRUE(early);
  EXPECT_EQ(keys_of(*early), Keys{"acc-1/INBOX/2"});
  // Writes during the fill: above the boundary (new rows) and below it (old rows).
  ASSERT_TRUE(upsert_headers(*s, "acc-2", "Nový", std::vector{header(7, "2024-08-01T00:00:00+00:00", "zľava")}));
  ASSERT_TRUE(body_put(*s, "acc-1", "INBOX", 3, "<i>prepísaný</i>", std::nullopt, ""));
  fill(*s);
  ASSERT_TRUE(ready(*s));
  for (const auto& [what, q] : kCases) {
    EXPECT_EQ(searched(*s, q), reference(*s, q)) << what;
    EXPECT_EQ(reference(*s, q, SearchPlan::Candidates, indexed_upto(*s)), reference(*s, q)) << what;
  }
  EXPECT_EQ(searched(*s, {.words = {"zľava"}}), (Keys{"acc-2/Nový/7", "acc-1/INBOX/2"}));
  EXPECT_EQ(searched(*s, {.words = {"prepísaný"}}), Keys{"acc-1/INBOX/3"});
}

// A cache whose index an older program made in another form: the index is made again
// (the tables too) in the background, and no cached row is lost on the way.
TEST(SearchIndexFill, AnIndexOfAnOlderFormIsMadeAgain) {
  testing::TempDir dir("search-older-form");
  auto s = open_store(older_cache(dir, true,
                                  "DROP TABLE hladanie_tela; CREATE VIRTUAL TABLE hladanie_tela USING fts5(doc, "
                                  "content='', tokenize='trigram', detail=none); UPDATE hladanie_stav SET verzia=3"));
  ASSERT_TRUE(s);
  auto form = [&](const char* table) {
    auto lk = s->lock();
    auto st = lk->prepare("SELECT sql FROM sqlite_master WHERE name=?1");
    EXPECT_TRUE(st && st->bind(1, table));
    auto row = st->step();
    return row && *row ? st->text(0) : std::string();
  };
  EXPECT_NE(form("hladanie_tela").find("detail=full"), std::string::npos);
  EXPECT_NE(form("hladanie_hlavicky").find("detail=full"), std::string::npos);
  auto count = [&](const char* sql) {
    auto lk = s->lock();
    auto st = lk->prepare(sql);
    auto row = st->step();
    return row && *row ? st->int64(0) : -1;
  };
  EXPECT_EQ(count("SELECT count(*) FROM messages"), 6);
  EXPECT_EQ(count("SELECT count(*) FROM bodies"), 5);
  fill(*s);
  for (const auto& [what, q] : kCases) EXPECT_EQ(searched(*s, q), reference(*s, q)) << what;
  EXPECT_EQ(candidates(*s, {.words = {"bystrik"}}), 0);
}

// While the index is filled, a search reads the newest rows it does not hold yet, at
// most a bounded number of them, and says that it left the rest unread.
TEST(SearchWhileIndexing, ReadsTheNewestRowsNotIndexedAndSaysSo) {
  testing::TempDir dir("search-while-indexing");
  auto s = open_store(dir.path() / "tarvion.sqlite");
  ASSERT_TRUE(s);
  const uint32_t n = static_cast<uint32_t>(kUnindexedHeadersRead) + 100;
  auto rows = testing::headers_a_second_apart(n, [&](uint32_t uid) {
    return uid == 1 ? "Bystrík starý" : uid == n ? "Bystrík nový" : "Správa";
  });
  ASSERT_TRUE(upsert_headers(*s, "acc-1", "INBOX", rows));
  fill(*s);
  {
    auto hold = s->lock();
    testing::empty_header_index(hold.conn());
    auto early = find_messages(*s, {.words = {"bystrik"}});
    ASSERT_TRUE(early);
    EXPECT_EQ(testing::uids_of(early->rows), std::vector<uint32_t>{n});
    EXPECT_TRUE(early->index_incomplete);
    // A search the index does not narrow reads every row: nothing is left out.
    auto every = find_messages(*s, {.words = {"%"}, .limit = 1});
    ASSERT_TRUE(every);
    EXPECT_FALSE(every->index_incomplete);
  }
  fill(*s);
  auto later = find_messages(*s, {.words = {"bystrik"}});
  ASSERT_TRUE(later);
  EXPECT_EQ(testing::uids_of(later->rows), (std::vector<uint32_t>{n, 1}));
  EXPECT_FALSE(later->index_incomplete);
}

// Words with no part of three characters are narrowed by the pairs documents: each
// lone character and each pair of neighbouring ones.
TEST(PairQuery, ShortPartsGetAPrefilter) {
  EXPECT_EQ(pair_query("zo"), "b7ax6f");
  EXPECT_EQ(pair_query("c"), "u63");
  EXPECT_EQ(pair_query("č"), "u10d");
  EXPECT_EQ(pair_query("ab%cde_f"), "b61x62 AND b63x64 AND b64x65 AND u66");
  EXPECT_EQ(pair_query("A"), "u61");
  EXPECT_FALSE(pair_query("%_%"));
  EXPECT_FALSE(pair_query(""));
  for (const char* word : {"zo", "ab", "č", "a_b"})
    EXPECT_TRUE(candidate_count_statement({.words = {word}}, 0)) << word;
  EXPECT_FALSE(candidate_count_statement({.words = {"%"}}, 0));
}

TEST(TrigramQuery, PartsBetweenWildcards) {
  EXPECT_EQ(trigram_query("faktura"), "\"faktura\"");
  EXPECT_EQ(trigram_query("ab%cde_fg"), "\"cde\"");
  EXPECT_EQ(trigram_query("fakt%ura_x"), "\"fakt\" AND \"ura\"");
  EXPECT_EQ(trigram_query("účet"), "\"účet\"");
  EXPECT_EQ(trigram_query("a\"bc"), "\"a\"\"bc\"");
  EXPECT_FALSE(trigram_query("ab"));
  EXPECT_FALSE(trigram_query("ab_cd%ef"));
  EXPECT_FALSE(trigram_query(""));
}

}  // namespace
}  // namespace tarvion

namespace tarvion {
namespace {

// A search in progress holds only the searches' own lock: the other operations go on, and
// the search's connection sees what they commit.
TEST(SearchConnection, OtherOperationsDoNotWaitForASearch) {
  testing::TempDir dir("search-reader");
  auto s = open_store(dir.path() / "tarvion.sqlite");
  ASSERT_TRUE(s);
  auto searching = s->read_lock();
  auto other = std::async(std::launch::async, [&] {
    return upsert_headers(*s, "acc", "INBOX", std::vector{testing::header(1, "2024-01-01T00:00:00+00:00")});
  });
  ASSERT_EQ(other.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  ASSERT_TRUE(other.get());
  auto st = searching->prepare("SELECT count(*) FROM messages");
  ASSERT_TRUE(st);
  ASSERT_TRUE(*st->step());
  EXPECT_EQ(st->int64(0), 1);
}

// A batch of the filler is bounded by its bytes: many short bodies go in one batch, and a
// big body goes alone.
TEST(SearchIndexFill, ABatchIsBoundedByItsBytes) {
  testing::TempDir dir("search-batch");
  auto s = open_store(dir.path() / "tarvion.sqlite");
  ASSERT_TRUE(s);
  testing::fill_search_index(*s);
  auto lk = s->lock();  // held throughout: the background filler does none of it
  auto upto = [&] { return bodies_indexed_upto(lk.conn()).value_or(-1); };
  struct Case {
    std::vector<size_t> sizes;
    int64_t rows_in_one_batch;
  };
  const Case cases[] = {{std::vector<size_t>(20, 1000), 20}, {{300 * 1024, 100, 100, 100}, 1}};
  uint32_t uid = 1;
  for (const auto& c : cases) {
    const int64_t before = upto();
    for (size_t size : c.sizes)
      ASSERT_TRUE(lk->execute("INSERT INTO bodies (account_id,folder,uid,html) VALUES ('acc','INBOX',?1,?2)", uid++,
                              std::string(size, 'x')));
    ASSERT_EQ(upto(), before);
    ASSERT_TRUE(search_index_fill_step(lk.conn()));
    EXPECT_EQ(upto() - before, c.rows_in_one_batch);
    for (auto done = search_index_fill_step(lk.conn()); done && !*done;) done = search_index_fill_step(lk.conn());
    EXPECT_EQ(upto() - before, static_cast<int64_t>(c.sizes.size()));
  }
}

}  // namespace
}  // namespace tarvion

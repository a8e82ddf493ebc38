// The local search's relaxation steps over a real cache, and the server search's steps
// with the servers replaced by the recording fake.
#include <gtest/gtest.h>

#include <memory>

#include "mail/search.hpp"
#include "mail/tests/fake_mail_server.hpp"
#include "store/accounts.hpp"
#include "store/store_bodies.hpp"
#include "store/search_index.hpp"
#include "store/tests/cache_fixture.hpp"
#include "store/store_messages.hpp"
#include "support/temp_dir.hpp"
#include "vault/vault.hpp"
#include "vault/vault_backend.hpp"

namespace tarvion {
namespace {

using Uids = std::vector<uint32_t>;

// Each row gets the same sender, so a test that searches by sender has to change the row it wants
// found.
MessageSummary row(uint32_t uid, std::string date, std::string subject, bool seen = true, bool attachments = false) {
  MessageSummary m;
  m.uid = uid;
  m.date = std::move(date);
  m.subject = std::move(subject);
  m.from_name = "Ján Novák";
  m.from_email = "jan@firma.sk";
  m.seen = seen;
  m.has_attachments = attachments;
  return m;
}

// Keeps the order of the rows, so comparing the result checks the sorting as well as the matches.
Uids uids(const std::vector<MessageSummary>& rows) {
  Uids out;
  for (const auto& m : rows) out.push_back(m.uid);
  return out;
}

// The directory is declared before the store, so it is destroyed after it and the database is
// closed before its directory goes.
struct LocalSearch : ::testing::Test {
  testing::TempDir tmp{"search"};
  Store store = *open_store(tmp.path() / "t.sqlite");

  LocalSearch() {
    std::vector<MessageSummary> rows = {
        row(1, "2024-03-10T08:00:00+00:00", "Faktúra za marec"),
        row(2, "2024-05-02T08:00:00+00:00", "Zmluva o dielo", true, true),
        row(3, "2024-05-20T08:00:00+00:00", "Pozvánka na poradu"),
        row(4, "2024-06-01T08:00:00+00:00", "Faktúra za jún", false),
    };
    // Index 2 is UID 3. It becomes the one message from another sender, which the search for "eva"
    // has to find alone.
    rows[2].from_name = "Eva Malá";
    rows[2].from_email = "eva@firma.sk";
    // EXPECT and not ASSERT, because the fatal macros return from the function and can't be used
    // in a constructor.
    EXPECT_TRUE(upsert_headers(store, "acc", "INBOX", rows));
  }

  // A failed search is reported here and comes back as an empty answer, so the callers can compare
  // it without looking at the error.
  SearchAnswer run(const AiFilter& f) {
    auto r = search_with_filter(store, f);
    EXPECT_TRUE(r) << (r ? "" : r.error().text);
    return r ? *r : SearchAnswer{};
  }
};

TEST_F(LocalSearch, EachStepWithItsExplanation) {
  struct Case {
    const char* what;
    AiFilter filter;
    Uids found;
    const char* explanation;
  };
  // Each filter is made to stop at one step. "faktura" with both dates on 2024-06-01 finds UID 4
  // from 08:00 that day, so both ends of the range are included and accents don't matter. "zmluva"
  // and "pozvánka" share no message; taken singly they give 2 and 3, though 2 is already read and
  // 3 has no attachment, so the flags no longer count there. The blank sender with the unread flag
  // finds UID 4, the only unread row, so that flag still holds in the sender step.
  const Case cases[] = {
      {"no criteria: the newest", {}, {4, 3, 2, 1}, ""},
      {"only a filler word", {.slova = {"pošta"}}, {4, 3, 2, 1}, ""},
      {"as given", {.slova = {"faktura"}, .od_datumu = "2024-06-01", .do_datumu = "2024-06-01"}, {4}, ""},
      {"without dates", {.slova = {"zmluva"}, .od_datumu = "2023-01-01", .do_datumu = "2023-12-31"}, {2},
       "bez obmedzenia dátumu"},
      {"one word at a time, flags dropped",
       {.slova = {"zmluva", "pozvánka"}, .neprecitane = true, .s_prilohou = true}, {3, 2}, "stačilo jedno slovo"},
      {"by the beginnings of the words", {.slova = {"faktúrami"}}, {4, 1}, "podľa začiatku slov"},
      {"beginnings keep the attachment condition", {.slova = {"zmluvou"}, .s_prilohou = true}, {2},
       "podľa začiatku slov"},
      {"by the sender alone", {.od = "eva", .slova = {"xylofón"}}, {3}, "len podľa odosielateľa"},
      {"a blank sender adds no condition", {.od = " ", .slova = {"xylofón"}, .neprecitane = true}, {4},
       "len podľa odosielateľa"},
      {"four-letter words skip the prefix step", {.slova = {"2025"}}, {}, "nič sa nenašlo v stiahnutých správach"},
      {"nothing anywhere", {.slova = {"xylofón"}}, {}, "nič sa nenašlo v stiahnutých správach"},
  };
  for (const auto& c : cases) {
    auto a = run(c.filter);
    EXPECT_EQ(uids(a.rows), c.found) << c.what;
    EXPECT_EQ(a.explanation, c.explanation) << c.what;
  }
}

// While the search index is filled, the answer says that older mail may be missing yet,
// after the step's own text.
TEST(LocalSearchWhileIndexing, TheAnswerSaysTheIndexIsBeingBuilt) {
  testing::TempDir tmp{"search-indexing"};
  Store store = *open_store(tmp.path() / "t.sqlite");
  // Ten messages more than are read without the index, so that UID 1, the oldest, is out of reach
  // until the index is filled, while UID n is found at once.
  const uint32_t n = static_cast<uint32_t>(kUnindexedHeadersRead) + 10;
  auto rows = tarvion::testing::headers_a_second_apart(n, [&](uint32_t uid) {
    return uid == 1 ? "Faktúra stará" : uid == n ? "Faktúra nová" : "Správa";
  });
  ASSERT_TRUE(upsert_headers(store, "acc", "INBOX", rows));
  const std::string note = "vyhľadávanie sa ešte pripravuje, staršie správy sa zatiaľ nemusia nájsť";
  {
    // The hold covers emptying the index and both searches, and ends with the block, before the
    // fill steps begin.
    auto hold = store.lock();
    tarvion::testing::empty_header_index(hold.conn());
    auto a = search_with_filter(store, {.slova = {"faktura"}});
    ASSERT_TRUE(a);
    EXPECT_EQ(uids(a->rows), Uids{n});
    EXPECT_EQ(a->explanation, note);
    // The start date leaves no match, so the answer comes from the step without dates. Its text
    // stands first and the note is joined to it with a dot.
    a = search_with_filter(store, {.slova = {"faktura"}, .od_datumu = "2030-01-01"});
    ASSERT_TRUE(a);
    EXPECT_EQ(a->explanation, "bez obmedzenia dátumu · " + note);
  }
  // The index is filled a step at a time and a step answers true once nothing is left. A failing
  // step ends the test through ASSERT, so the loop can't go on over an error.
  for (;;) {
    auto done = search_index_fill_step(store);
    ASSERT_TRUE(done);
    if (*done) break;
  }
  auto a = search_with_filter(store, {.slova = {"faktura"}});
  ASSERT_TRUE(a);
  // With the index full the old message is found too, newest first, and the note is gone from the
  // explanation.
  EXPECT_EQ(uids(a->rows), (Uids{n, 1}));
  EXPECT_EQ(a->explanation, "");
}

TEST(LocalSearchEmpty, NoCachedMessages) {
  testing::TempDir tmp{"search-empty"};
  // The same empty filter gives an empty explanation over a filled cache; here, with no rows to
  // show, it has to say that nothing was found.
  auto a = search_with_filter(*open_store(tmp.path() / "t.sqlite"), {});
  ASSERT_TRUE(a);
  EXPECT_TRUE(a->rows.empty());
  EXPECT_EQ(a->explanation, "nič sa nenašlo v stiahnutých správach");
}

// The searches run against the recording fake, so the tests can check both the answer and the
// exact commands, or that no command was sent.
struct ServerSearch : ::testing::Test {
  testing::TempDir tmp{"server-search"};
  Store store = *open_store(tmp.path() / "t.sqlite");
  std::shared_ptr<MemoryCredentials> vault = std::make_shared<MemoryCredentials>();
  testing::FakeMailServer fake;

  // The in-memory vault is put in place before a test can call add(), which inserts accounts with
  // a password.
  ServerSearch() { vault_use_backend(vault); }

  Account add(std::string email) {
    AccountInput in;
    in.email = std::move(email);
    in.password = "tajne";
    return *account_insert(store, in);
  }
  // Without ucet the search goes to all the accounts, with it only to the account of that id.
  SearchAnswer run(const AiFilter& f, std::optional<std::string> ucet = std::nullopt) {
    auto r = search_on_servers(store, fake, f, ucet);
    EXPECT_TRUE(r) << (r ? "" : r.error().text);
    return r ? *r : SearchAnswer{};
  }
  // A row as a server search gives it: unlike the cached rows above, it carries its account and
  // folder, as the same UID can occur in several of them.
  static MessageSummary hit(const Account& a, std::string folder, uint32_t uid, std::string date, bool att = false) {
    auto m = row(uid, std::move(date), "x", true, att);
    m.account_id = a.id;
    m.folder = std::move(folder);
    return m;
  }
};

TEST_F(ServerSearch, GuardAndAccountTexts) {
  // The blank sender, the filler word and the single letter all fall away, which leaves nothing to
  // ask a server for.
  auto guard = run({.od = "  ", .slova = {"pošta", "a"}});
  EXPECT_EQ(guard.explanation, "na server treba aspoň slovo alebo odosielateľa");
  EXPECT_TRUE(fake.calls.empty());
  EXPECT_EQ(run({.slova = {"faktúra"}}).explanation, "žiadny poštový účet");
  add("a@x");
  EXPECT_EQ(run({.slova = {"faktúra"}}, " nie-je ").explanation, "žiadny poštový účet");
  // A line break would end the IMAP command, and the server would read the rest as a command of
  // its own. The account exists by now, so the refusal is about the text, and the empty call list
  // shows it comes before anything is sent.
  auto broken = run({.slova = {"riadok\r\nA1 DELETE INBOX"}});
  EXPECT_EQ(broken.explanation, "hľadaný text nesmie obsahovať zalomenie riadka");
  EXPECT_TRUE(fake.calls.empty());
}

TEST_F(ServerSearch, CriteriaRowsOrderAndTexts) {
  auto a = add("a@x");
  auto b = add("b@x");
  // UID 5 is there twice, in two folders of one account. By date the order is Archív on the 9th,
  // account b on the 5th and INBOX on the 2nd, hence 5, 7, 5 below; the folder of the first row
  // tells the two fives apart.
  fake.search_rows[a.id] = {hit(a, "INBOX", 5, "2024-03-02T00:00:00+00:00"),
                            hit(a, "Archív", 5, "2024-03-09T00:00:00+00:00", true)};
  fake.search_rows[b.id] = {hit(b, "INBOX", 7, "2024-03-05T00:00:00+00:00", true)};
  // The sender is trimmed, the quote inside a word is escaped and the date is written in IMAP's
  // own form. The fake gives its rows whatever the criteria are, so these rows come back although
  // they are marked as read.
  auto r = run({.od = " Ján ", .slova = {"faktúra", "a\"b"}, .od_datumu = "2024-03-01", .neprecitane = true});
  EXPECT_EQ(fake.calls, (std::vector<std::string>{
                            "search a@x UNSEEN FROM \"Ján\" TEXT \"faktúra\" TEXT \"a\\\"b\" SINCE 01-Mar-2024",
                            "search b@x UNSEEN FROM \"Ján\" TEXT \"faktúra\" TEXT \"a\\\"b\" SINCE 01-Mar-2024"}));
  EXPECT_EQ(uids(r.rows), (Uids{5, 7, 5}));
  EXPECT_EQ(r.rows[0].folder, "Archív");
  EXPECT_EQ(r.explanation, "z archívu na serveri · 3 správy");

  // The attachment condition isn't part of the command, as the last check of this test shows; it
  // is applied to the rows that come back. INBOX 5 has no attachment, so two of the three rows
  // stay.
  auto with_files = run({.slova = {"faktúra"}, .s_prilohou = true});
  EXPECT_EQ(uids(with_files.rows), (Uids{5, 7}));
  EXPECT_EQ(with_files.explanation, "z archívu na serveri · 2 správy");

  // The spaces around the account id are trimmed, and only the row of account b is counted.
  auto one = run({.slova = {"faktúra"}, .s_prilohou = true}, " " + b.id + " ");
  EXPECT_EQ(one.explanation, "z archívu na serveri · 1 správa");
  EXPECT_EQ(fake.calls.back(), "search b@x TEXT \"faktúra\"");
}

const std::string kTooMany =
    "filter hľadania má priveľa slov (najviac 20) — polož kratšiu otázku alebo hľadaj menej slov";
std::string unreadable_date(const std::string& d) {
  return "dátum vo filtri hľadania sa nedá prečítať — napíš ho ako RRRR-MM-DD, napríklad 2026-08-31 („" + d + "“)";
}

// Filters the searches refuse before any step, with their texts; "" for one they take.
std::vector<std::pair<AiFilter, std::string>> bounded_filters() {
  // One word over the limit and exactly at it: 21 is refused, 20 is taken.
  std::vector<std::string> many(21, "faktúra"), twenty(20, "faktúra");
  std::string spaced;
  // One entry holding 21 words, w0 to w20, is refused like 21 entries, so the limit counts words
  // and not list items.
  for (int i = 0; i < 21; ++i) spaced += "w" + std::to_string(i) + " ";
  return {
      {{.slova = many}, kTooMany},
      {{.slova = {spaced}}, kTooMany},
      {{.slova = {"faktúra"}, .od_datumu = "1.3.2024"}, unreadable_date("1.3.2024")},
      {{.slova = {"faktúra"}, .do_datumu = "2024-02-30"}, unreadable_date("2024-02-30")},
      {{.slova = {"faktúra"}, .od_datumu = "minulý týždeň"}, unreadable_date("minulý týždeň")},
      {{.slova = twenty, .od_datumu = "2024-02-29", .do_datumu = " "}, ""},
  };
}

TEST(SearchFilterBounds, LocalSearchRefusesBeforeAnyStep) {
  for (const auto& [f, text] : bounded_filters()) {
    size_t steps = 0;
    // Answering every step with no rows drives the search on through its relaxation steps, so a
    // filter it takes is sure to raise the counter.
    auto r = search_with_filter(f, [&](const MessageSearch&) -> Result<std::vector<MessageSummary>> {
      ++steps;
      return std::vector<MessageSummary>{};
    });
    // Success is turned into an empty text, which is how the table marks a filter that is taken.
    EXPECT_EQ(r ? std::string() : r.error().text, text);
    // Holds both ways: a refused filter runs no step, and a taken one runs at least one.
    EXPECT_EQ(steps == 0, !text.empty()) << text;
  }
}

TEST_F(ServerSearch, RefusesBeforeAnyServer) {
  // With a single account the taken filter makes exactly one call, so any further call would come
  // from a filter that should be refused.
  add("a@x");
  for (const auto& [f, text] : bounded_filters()) {
    auto r = search_on_servers(store, fake, f, std::nullopt);
    EXPECT_EQ(r ? std::string() : r.error().text, text);
  }
  EXPECT_EQ(fake.calls.size(), 1u);  // the filter it takes
}

TEST_F(ServerSearch, AServerRefusingTheCharsetIsNamed) {
  auto a = add("a@x");
  auto b = add("b@x");
  fake.search_rows[a.id] = {hit(a, "INBOX", 5, "2024-03-02T00:00:00+00:00")};
  fake.without_charset = {a.id};
  EXPECT_EQ(run({.slova = {"faktúra"}}).explanation,
            "z archívu na serveri · 1 správa · server neprijal hľadanie v UTF-8, hľadané bez určenia znakovej sady (a@x)");
  // With no rows left, the note has to follow the text for an empty answer too, and it lists both
  // accounts in one pair of brackets.
  fake.search_rows.clear();
  fake.without_charset = {a.id, b.id};
  EXPECT_EQ(run({.slova = {"faktúra"}}).explanation,
            "v archíve na serveri sa nič nenašlo · server neprijal hľadanie v UTF-8, hľadané bez určenia znakovej sady "
            "(a@x, b@x)");
}

TEST_F(ServerSearch, FailedAccountsChangeOnlyTheEmptyAnswer) {
  auto a = add("a@x");
  add("b@x");
  fake.failures["search a@x"] = "spojenie zlyhalo";
  // The unread flag alone is enough to ask a server. Account a fails, but b answers with no rows,
  // so the text is that nothing was found; only when every account asked has failed, as in the
  // last check, does it speak of the connection.
  EXPECT_EQ(run({.neprecitane = true}).explanation, "v archíve na serveri sa nič nenašlo");
  EXPECT_EQ(fake.calls.back(), "search b@x UNSEEN");
  EXPECT_EQ(run({.neprecitane = true}, a.id).explanation, "na server sa nepodarilo pripojiť");
}

}  // namespace
}  // namespace tarvion

/*
 * Checks the cached message bodies by writing them with body_put and reading them back through
 * body_get, body_kept_get and attachment_name_backlog. What those reads do not return, such as
 * attachment names and the fetch time, is read by plain SQL from the bodies table. The full-text
 * table hladanie_tela lags behind the writes, so fill_search_index has to run before a test
 * queries it.
 */
#include "store/store_bodies.hpp"

#include <gtest/gtest.h>

#include "store/tests/cache_fixture.hpp"
#include "store/store_messages.hpp"

namespace tarvion {
namespace {

using testing::header;

class BodiesTest : public testing::CacheTest {};

TEST_F(BodiesTest, GetReadsWhatWasPutAndNothingWithoutARow) {
  // Two layers: the outer result tells whether the read worked, the inner optional whether there
  // is a row. A message without a body is a successful read holding nothing.
  auto none = body_get(store_, "acc-1", "INBOX", 1);
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->has_value());

  ASSERT_TRUE(body_put(store_, "acc-1", "INBOX", 1, "<p>ahoj</p>", std::nullopt, ""));
  auto html_only = body_get(store_, "acc-1", "INBOX", 1);
  ASSERT_TRUE(html_only && html_only->has_value());
  EXPECT_EQ(**html_only, (CachedBody{"<p>ahoj</p>", std::nullopt}));
  // An absent text is stored as SQL NULL, which column() gives as "NULL", and not as an empty
  // string.
  EXPECT_EQ(column("SELECT text FROM bodies"), std::vector<std::string>{"NULL"});
}

TEST_F(BodiesTest, SecondPutReplacesTheWholeRow) {
  ASSERT_TRUE(body_put(store_, "acc-1", "INBOX", 1, "<p>1</p>", "1", "a.pdf"));
  // Backdated so that a renewed time shows even when both puts fall within the same second.
  exec("UPDATE bodies SET fetched_at = '2000-01-01 00:00:00'");
  // The HTML is left out on purpose: the old "<p>1</p>" must go, not be kept beside the new text.
  ASSERT_TRUE(body_put(store_, "acc-1", "INBOX", 1, std::nullopt, "2", "b.pdf c.png"));
  EXPECT_EQ(**body_get(store_, "acc-1", "INBOX", 1), (CachedBody{std::nullopt, "2"}));
  EXPECT_EQ(column("SELECT att_names FROM bodies"), std::vector<std::string>{"b.pdf c.png"});
  EXPECT_NE(column("SELECT fetched_at FROM bodies"), std::vector<std::string>{"2000-01-01 00:00:00"});
}

TEST_F(BodiesTest, SamePutAgainKeepsTheBodyFindableAndRenewsItsTime) {
  ASSERT_TRUE(body_put(store_, "acc-1", "INBOX", 1, "<p>zmluva</p>", "zmluva", "a.pdf"));
  exec("UPDATE bodies SET fetched_at = '2000-01-01 00:00:00'");
  ASSERT_TRUE(body_put(store_, "acc-1", "INBOX", 1, "<p>zmluva</p>", "zmluva", "a.pdf"));
  EXPECT_NE(column("SELECT fetched_at FROM bodies"), std::vector<std::string>{"2000-01-01 00:00:00"});
  // New bodies are indexed by the background filler, not by their writer.
  testing::fill_search_index(store_);
  EXPECT_EQ(column("SELECT count(*) FROM hladanie_tela WHERE hladanie_tela MATCH '\"zml\"'"),
            std::vector<std::string>{"1"});
  // A difference in any one text, a missing one included, is a new body.
  struct Case {
    std::optional<std::string> html, text;
    std::string names;
  };
  // Each case is written over the one before it: the text goes, then the HTML goes and the text
  // returns, then the HTML returns and the names go, then both texts change.
  for (const Case& c : {Case{"<p>zmluva</p>", std::nullopt, "a.pdf"}, Case{std::nullopt, "zmluva", "a.pdf"},
                        Case{"<p>zmluva</p>", "zmluva", ""}, Case{"<p>faktura</p>", "faktura", "a.pdf"}}) {
    ASSERT_TRUE(body_put(store_, "acc-1", "INBOX", 1, c.html, c.text, c.names));
    EXPECT_EQ(**body_get(store_, "acc-1", "INBOX", 1), (CachedBody{c.html, c.text}));
    EXPECT_EQ(column("SELECT att_names FROM bodies"), std::vector<std::string>{c.names});
  }
  testing::fill_search_index(store_);
  // Only the last body, "faktura", is in place by now, so the replaced "zmluva" must have left the
  // index too.
  EXPECT_EQ(column("SELECT count(*) FROM hladanie_tela WHERE hladanie_tela MATCH '\"zml\"'"),
            std::vector<std::string>{"0"});
  EXPECT_EQ(column("SELECT count(*) FROM hladanie_tela WHERE hladanie_tela MATCH '\"fak\"'"),
            std::vector<std::string>{"1"});
}

// The kept reading is found only under its digest, is renewed by a write that brings one,
// survives a write of the same texts without one, and goes with any other write.
TEST_F(BodiesTest, KeptReadingStaysOnlyWithItsBody) {
  auto kept = [&](std::string_view digest) { return *body_kept_get(store_, "acc-1", "INBOX", 1, digest); };
  EXPECT_FALSE(kept("d1"));
  ASSERT_TRUE(body_put(store_, "acc-1", "INBOX", 1, "<p>a</p>", "a", "x.pdf", KeptReading{"d1", "s1"}));
  ASSERT_TRUE(kept("d1"));
  EXPECT_EQ(kept("d1")->html, "<p>a</p>");
  EXPECT_EQ(kept("d1")->signals, "s1");
  EXPECT_FALSE(kept("d2"));
  EXPECT_FALSE(kept(""));
  EXPECT_FALSE(*body_kept_get(store_, "acc-1", "INBOX", 2, "d1"));

  struct Case {
    const char* what;
    std::optional<std::string> html, text;
    std::string names;
    std::optional<KeptReading> reading;
    std::optional<std::string> found;  // the digest found afterwards, if any
  };
  // The order matters, as each case starts from the row the previous one left. "A reading again"
  // keeps the texts and stores d3, so that "other HTML" has a reading to lose.
  const Case cases[] = {
      {"the same texts, no reading", "<p>a</p>", "a", "x.pdf", std::nullopt, "d1"},
      {"the same texts, a new reading", "<p>a</p>", "a", "x.pdf", KeptReading{"d2", "s2"}, "d2"},
      {"other names, no reading", "<p>a</p>", "a", "", std::nullopt, std::nullopt},
      {"a reading again", "<p>a</p>", "a", "", KeptReading{"d3", "s3"}, "d3"},
      {"other HTML, no reading", "<p>b</p>", "a", "", std::nullopt, std::nullopt},
      {"another body with its reading", std::nullopt, "b", "", KeptReading{"d4", "s4"}, "d4"},
      {"the text gone, no reading", std::nullopt, std::nullopt, "", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(body_put(store_, "acc-1", "INBOX", 1, c.html, c.text, c.names, c.reading)) << c.what;
    EXPECT_EQ(**body_get(store_, "acc-1", "INBOX", 1), (CachedBody{c.html, c.text})) << c.what;
    for (const char* d : {"d1", "d2", "d3", "d4"}) {
      auto found = kept(d);
      // An empty c.found equals none of the digests, so all four must miss; otherwise just the
      // named one may hit, which also shows that a replaced digest is gone.
      EXPECT_EQ(found.has_value(), c.found == d) << c.what << " " << d;
      if (found) {
        EXPECT_EQ(found->html, c.html) << c.what;
      }
    }
  }
  EXPECT_EQ(column("SELECT count(*) FROM bodies"), std::vector<std::string>{"1"});
}

TEST_F(BodiesTest, BacklogListsAttachmentsWithoutNamesNewestFirst) {
  std::vector<MessageSummary> rows;
  for (uint32_t uid = 1; uid <= 4; ++uid) {
    // Dates rise with the uid, so newest first means uid 2 before uid 1.
    rows.push_back(header(uid, "2024-01-0" + std::to_string(uid)));
    rows.back().has_attachments = uid != 4;
  }
  ASSERT_TRUE(upsert_headers(store_, "acc-1", "INBOX", rows));
  // 1: no body row; 2: a body with empty names; 3: names known; 4: no attachments.
  ASSERT_TRUE(body_put(store_, "acc-1", "INBOX", 2, "<p/>", std::nullopt, ""));
  ASSERT_TRUE(body_put(store_, "acc-1", "INBOX", 3, "<p/>", std::nullopt, "zmluva.pdf"));

  auto backlog = attachment_name_backlog(store_, 60);
  ASSERT_TRUE(backlog);
  EXPECT_EQ(*backlog, (std::vector<MessageKey>{{"acc-1", "INBOX", 2}, {"acc-1", "INBOX", 1}}));
  // The second argument caps the list: two messages are waiting, and a limit of 1 gives one.
  EXPECT_EQ(attachment_name_backlog(store_, 1)->size(), 1u);
}

}  // namespace
}  // namespace tarvion

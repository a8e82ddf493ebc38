/*
 * Checks header syncing from its small helpers up to whole syncs over scripted sessions. The
 * helper tests cover quoting, dates, UID sets, summaries built from parsed FETCH records, and the
 * list's order. The sync tests play a server's replies in tag order and compare the commands
 * written, then what the sync reports: fresh headers, known flags, vanished UIDs and how far down
 * its listing reaches. Most of them are tables, where a row pairs the cache's state and the
 * server's replies with the expected outcome. A changed number or order of commands therefore
 * needs the replies, their tags and the expected text changed together.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "mail/tests/imap_script.hpp"
#include "mail/imap_client_sync.hpp"
#include "mail/imap_older_headers.hpp"
#include "analysis/mime_message.hpp"

namespace tarvion {
namespace {

TEST(SearchHelpers, QuoteAndDates) {
  // Quotes and backslashes get a backslash in front, while a tab becomes a plain space.
  EXPECT_EQ(quote_search_text("a\"b\\c\td"), "\"a\\\"b\\\\c d\"");
  // Blanks around the date and a time after it are accepted, but trailing letters, a two-digit
  // year, month 13 and day 0 are not. The row with plus signs pins that signed numbers are read as
  // well.
  const std::pair<const char*, std::optional<std::string>> rows[] = {
      {"2024-03-05", "05-Mar-2024"}, {" 2024-03-05T10:00 ", "05-Mar-2024"}, {"2024-3-5x", std::nullopt},
      {"24-03-05", std::nullopt},    {"2024-13-01", std::nullopt},          {"2024-03-00", std::nullopt},
      {"2024-+3-+5", "05-Mar-2024"}, {"2024-12-31", "31-Dec-2024"},
  };
  for (auto& [in, out] : rows) EXPECT_EQ(imap_date_from_iso(in), out) << in;
  // 10 March 2024 at any hour, seven days back.
  for (int64_t hour : {0, 13, 23})
    EXPECT_EQ(imap_date_days_before(UtcTime{1710028800 + hour * 3600, 0}, 7), "03-Mar-2024");
}

TEST(SearchHelpers, ThreadRootAndMessageIds) {
  // The first ID of the list names the thread, without its angle brackets; an empty or blank value
  // gives no root rather than an empty one.
  EXPECT_EQ(thread_root_id("  <a@x> <b@y>"), "a@x");
  EXPECT_EQ(thread_root_id("<>"), std::nullopt);
  EXPECT_EQ(thread_root_id(""), std::nullopt);
  EXPECT_EQ(thread_root_id(" \t "), std::nullopt);
  // Doubled brackets go too, not just one pair.
  EXPECT_EQ(bare_message_id("  <<id@host>> "), "id@host");
}

TEST(UidSets, JoinedInOrderAndCutBelowTheLimit) {
  // The repeated 7 shows that joining neither sorts nor removes duplicates; that is left to the
  // caller.
  std::vector<uint32_t> uids = {7, 3, 7};
  EXPECT_EQ(join_uids(uids), "7,3,7");
  // 20000 UIDs of seven digits with their commas make 159999 characters, enough to need more than
  // one chunk.
  std::vector<uint32_t> many(20000);
  for (uint32_t i = 0; i < many.size(); ++i) many[i] = 1000000 + i;
  auto chunks = uid_set_chunks(many);
  ASSERT_GT(chunks.size(), 1u);
  std::string rejoined;
  for (auto& c : chunks) {
    EXPECT_LE(c.size(), kMaxUidSetChars);
    // Joining the chunks with commas must give the uncut text again. A UID split in two, lost or
    // sent twice would make the comparison below fail.
    rejoined += (rejoined.empty() ? "" : ",") + c;
  }
  EXPECT_EQ(rejoined, join_uids(many));
  // The newest 100 of 250 messages start at 250 - 100 + 1 = 151; a folder with fewer than 100
  // starts at position 1.
  EXPECT_EQ(newest_sequence_set(250, 100), "151:250");
  EXPECT_EQ(newest_sequence_set(80, 100), "1:80");
}

// A reply that does not parse fails the test here and yields an empty list, so callers assert the
// record count before they index into it. Unsolicited data goes to a local queue and is dropped.
imap::FetchList fetch_records(std::string reply) {
  imap::UnsolicitedQueue q;
  auto r = imap::parse_fetch_reply(std::move(reply), q);
  EXPECT_TRUE(r);
  return r ? std::move(*r) : imap::FetchList{};
}

// The literal's length must be the block's exact byte count, or the parser would look for the
// closing parenthesis in the wrong place. The block must bring its own final blank line.
std::string header_fetch(uint32_t seq, uint32_t uid, const std::string& flags, const std::string& block) {
  return "* " + std::to_string(seq) + " FETCH (UID " + std::to_string(uid) + " FLAGS (" + flags +
         ") RFC822.SIZE 1234 BODY[HEADER.FIELDS (FROM SUBJECT DATE CONTENT-TYPE MESSAGE-ID IN-REPLY-TO "
         "REFERENCES)] {" + std::to_string(block.size()) + "}\r\n" + block + ")\r\n";
}

TEST(HeaderSummary, FieldsFromTheHeaderBlock) {
  // Three traps sit in this block: the content type is in capitals, Message-ID has extra spaces
  // around it, and References is present but blank, so the thread has to come from In-Reply-To.
  std::string block =
      "From: =?UTF-8?Q?Jana_Vzorov=C3=A1?= <jana@example.test>\r\n"
      "Subject: =?UTF-8?Q?Fakt=C3=BAra?=\r\n"
      "Date: Tue, 5 Mar 2024 10:20:30 +0100\r\n"
      "Content-Type: MULTIPART/MIXED; boundary=\"x\"\r\n"
      "Message-ID:  <m1@example.test> \r\n"
      "In-Reply-To: <parent@example.test>\r\n"
      "References:   \r\n\r\n";
  auto recs = fetch_records(header_fetch(1, 42, "\\Seen \\Flagged", block));
  ASSERT_EQ(recs.size(), 1u);
  MessageSummary m = summary_from_fetch(recs[0], "acc", "INBOX");
  // The first two true values are the seen and flagged marks, the third the attachment mark read
  // from the multipart/mixed type. Members not listed here compare at their defaults. The time
  // 10:20:30 +0100 becomes 09:20:30 in UTC.
  EXPECT_EQ(m, (MessageSummary{"acc", "INBOX", 42, "Faktúra", "Jana Vzorová", "jana@example.test",
                               "2024-03-05T09:20:30+00:00", true, true, "", 1234, true, "m1@example.test",
                               "parent@example.test"}));
}

// The arrival the server recorded, in the list's one time form; unknown when it sent none
// or one that does not read.
TEST(HeaderSummary, InternalDateIsTheServersArrival) {
  // An item starts with its own space because it is pasted directly after the UID. In the first
  // case 02:44:25 at -0700 gives 09:44:25 UTC; the second has a day padded with a blank, as IMAP
  // writes single-digit days.
  struct Case {
    const char* item;
    const char* want;
  } cases[] = {
      {" INTERNALDATE \"17-Jul-2026 02:44:25 -0700\"", "2026-07-17T09:44:25+00:00"},
      {" INTERNALDATE \" 7-Jan-2026 23:30:00 +0100\"", "2026-01-07T22:30:00+00:00"},
      {" INTERNALDATE \"yesterday\"", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    // The 40 is the byte count of the Date line and the blank line after it, 38 + 2, and must
    // change with that text.
    auto recs = fetch_records("* 1 FETCH (UID 9" + std::string(c.item) +
                              " BODY[HEADER.FIELDS (DATE)] {40}\r\n"
                              "Date: Mon, 1 Jan 2024 00:00:00 +0000\r\n\r\n)\r\n");
    ASSERT_EQ(recs.size(), 1u) << c.item;
    MessageSummary m = summary_from_fetch(recs[0], "acc", "INBOX");
    EXPECT_EQ(m.internal_date, c.want) << c.item;
    // The sender's Date stays as it is whatever the arrival says; the two are separate members.
    EXPECT_EQ(m.date, "2024-01-01T00:00:00+00:00");
  }
  // Without this item in the request, a server would not send the arrival, and the cases above
  // would still pass on their canned replies.
  EXPECT_NE(kHeaderFetchItems.find("INTERNALDATE"), std::string_view::npos);
}

TEST(HeaderSummary, MissingFieldsAndUnreadableBlocksGiveEmptyTexts) {
  // The first block has a date that cannot be read, the second has no field at all, and the third
  // record carries neither a UID nor a block.
  auto recs = fetch_records(header_fetch(1, 5, "", "Subject: bez datumu\r\nDate: someday\r\n\r\n") +
                            header_fetch(2, 6, "", "\x01\x02 garbage without a colon\r\n\r\n") +
                            "* 3 FETCH (FLAGS (\\Seen))\r\n");
  // The parser keeps the record without a UID too; leaving such records out is up to the code that
  // uses the list.
  ASSERT_EQ(recs.size(), 3u);
  MessageSummary a = summary_from_fetch(recs[0], "acc", "INBOX");
  EXPECT_EQ(a.subject, "bez datumu");
  EXPECT_EQ(a.date, "");
  EXPECT_EQ(a.thread_id, "");
  MessageSummary b = summary_from_fetch(recs[1], "acc", "INBOX");
  // UID and size are FETCH items of their own, so they survive a header block that cannot be read.
  EXPECT_EQ(b.uid, 6u);
  EXPECT_EQ(b.size, 1234u);
  EXPECT_EQ(b.subject, "");
}

// The Date values read without GMime must read exactly as GMime reads them, and every
// other value must still go to GMime.
TEST(HeaderSummary, DatesReadAsGmimeReadsThem) {
  // No expected texts are written here, as mail_date_rfc3339 supplies them. The list mixes plain
  // dates with near misses, such as a wrong weekday, 29 February in a common year, second 60, a
  // zone of +0160, a missing second and a one-digit hour.
  std::vector<std::string> values = {
      "Tue, 5 Mar 2024 10:20:30 +0100", "5 Mar 2024 10:20:30 +0100", "Mon, 5 Mar 2024 10:20:30 +0100",
      "Tue, 05 Mar 2024 10:20:30 -0000", "29 Feb 2024 23:59:59 -1200", "29 Feb 2023 12:00:00 +0000",
      "31 Apr 2024 12:00:00 +0000", "0 Jan 2024 12:00:00 +0000", "1 Jan 1970 00:00:00 +0100",
      "31 Dec 9998 23:00:00 -1400", "1 Jan 1900 00:00:00 +0545", "1 Jan 2024 24:00:00 +0000",
      "1 Jan 2024 12:60:00 +0000", "1 Jan 2024 12:00:60 +0000", "1 Jan 2024 12:00:00 +1500",
      "1 Jan 2024 12:00:00 +0160", "1 Jan 2024 12:00 +0100", "1 Jan 2024 12:00:00 GMT",
      "1 Jan 2024 12:00:00 +0100 (CET)", "Tue,  5 Mar 2024 10:20:30 +0100", "5 mar 2024 10:20:30 +0100",
      "5 Mar 24 10:20:30 +0100", "5 Mar 2024 1:20:30 +0100", "123 Mar 2024 10:20:30 +0100",
      "someday", "", "5 Mar 2024 10:20:30 +01000", "Xyz, 5 Mar 2024 10:20:30 +0100"};
  const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // These loops add 4 * 12 * 5 * 4 = 960 dates. Days 30 and 31 are tried in each month, so days
  // that do not exist are compared too; 1969 lies before the epoch, and 2100 is divisible by 4 but
  // no leap year.
  for (int year : {1969, 2000, 2024, 2100})
    for (const char* month : months)
      for (int day : {1, 9, 28, 30, 31})
        for (const char* zone : {"+0000", "-0330", "+1400", "-1159"})
          values.push_back(std::to_string(day) + " " + month + " " + std::to_string(year) + " 23:07:09 " + zone);
  for (const std::string& v : values) EXPECT_EQ(header_date_rfc3339(v), mail_date_rfc3339(v.c_str())) << v;
}

// Senders read once per distinct value give the summaries that reading each gives.
TEST(HeaderSummary, SendersReadOnceGiveTheSameSummaries) {
  const char* froms[] = {"=?UTF-8?Q?Jana_Vzorov=C3=A1?= <jana@example.test>", "jana@example.test",
                         "\"Novák, Peter\" <peter@example.test>", "nobody", ""};
  std::string reply;
  uint32_t uid = 1;
  // The second round repeats the five values under new UIDs, so its senders can come from the memo
  // filled in the first round, while the rest of each summary must still be its own.
  for (int round = 0; round < 2; ++round)
    for (const char* from : froms) {
      reply += header_fetch(uid, uid, "", std::string("From: ") + from + "\r\nSubject: s\r\n\r\n");
      ++uid;
    }
  auto recs = fetch_records(reply);
  ASSERT_EQ(recs.size(), 10u);
  SenderMemo senders;
  // The left side shares one memo across the records and the right side reads each sender afresh;
  // whole summaries are compared, so a name kept under the wrong value would show.
  for (const auto& r : recs) EXPECT_EQ(summary_from_fetch(r, "acc", "INBOX", senders), summary_from_fetch(r, "acc", "INBOX"));
}

TEST(HeaderSummary, SortNewestFirstEmptyDatesLast) {
  std::vector<MessageSummary> v(4);
  v[0].uid = 1, v[0].date = "2024-01-01T00:00:00+00:00";
  v[1].uid = 2, v[1].date = "";
  v[2].uid = 3, v[2].date = "2024-01-01T00:00:00+00:00";
  v[3].uid = 4, v[3].date = "";
  sort_headers(v);
  // Equal dates fall back to the higher UID first, so 3 comes before 1. The undated messages
  // follow by the same rule, 4 before 2.
  EXPECT_EQ((std::vector<uint32_t>{v[0].uid, v[1].uid, v[2].uid, v[3].uid}), (std::vector<uint32_t>{3, 1, 4, 2}));
}

// Whatever order the server's records come in (oldest first as a folder is listed, newest
// first, mixed), the list's order is the one a stable sort gives: a UID reported twice keeps
// its records in the order they came.
TEST(HeaderSummary, SortIsStableFromAnyOrder) {
  struct Rec {
    uint32_t uid;
    const char* date;
    bool seen = false;  // tells two records of one UID apart
  };
  struct Case {
    const char* name;
    std::vector<Rec> in;
    std::vector<std::pair<uint32_t, bool>> out;
  };
  const char* d1 = "2026-12-01T08:00:00+00:00";
  const char* d2 = "2026-12-02T08:00:00+00:00";
  const char* d3 = "2026-12-03T08:00:00+00:00";
  // Where an oldest-first list holds a UID twice, simply reversing it would put the later record
  // ahead; the unseen one, which came first, must stay in front. In the mixed case UID 2 leads
  // with the newest date, so the date outranks the UID.
  const Case cases[] = {
      {"oldest first", {{1, d1}, {2, d2}, {3, d3}}, {{3, false}, {2, false}, {1, false}}},
      {"newest first", {{3, d3}, {2, d2}, {1, d1}}, {{3, false}, {2, false}, {1, false}}},
      {"oldest first, a date shared", {{1, d1}, {2, d2}, {3, d2}}, {{3, false}, {2, false}, {1, false}}},
      {"oldest first, a UID twice", {{1, d1}, {2, d2}, {2, d2, true}}, {{2, false}, {2, true}, {1, false}}},
      {"newest first, a UID twice", {{2, d2}, {2, d2, true}, {1, d1}}, {{2, false}, {2, true}, {1, false}}},
      {"oldest first, no date", {{1, ""}, {2, d1}}, {{2, false}, {1, false}}},
      {"mixed", {{2, d3}, {1, d1}, {4, ""}, {3, d2}}, {{2, false}, {3, false}, {1, false}, {4, false}}},
  };
  for (const Case& c : cases) {
    std::vector<MessageSummary> v;
    for (const Rec& r : c.in) {
      v.emplace_back();
      v.back().uid = r.uid, v.back().date = r.date, v.back().seen = r.seen;
    }
    sort_headers(v);
    std::vector<std::pair<uint32_t, bool>> got;
    for (const auto& m : v) got.emplace_back(m.uid, m.seen);
    EXPECT_EQ(got, c.out) << c.name;
  }
}

TEST(HeaderSync, WindowKeepsTheHighestUidsAndOneFetch) {
  // The untagged progress line before the hits must be skipped. The hits arrive unsorted: of 9, 3,
  // 12 and 5 the three highest are kept, and they go into the fetch ascending.
  auto sc = testing::scripted_session("* 12 EXISTS\r\na1 OK [READ-WRITE]\r\n"
                                      "* OK Searched 40% of the mailbox\r\n* SEARCH 9 3 12 5\r\na2 OK\r\n"
                                      "a3 OK\r\n");
  // The 3 is the most headers wanted and the 7 the days to go back; 10 March less seven days gives
  // the 03-Mar-2024 in the search.
  auto out = session_sync_headers(sc.session, "acc", "INBOX", 3, 7, UtcTime{1710028800, 0});
  ASSERT_TRUE(out) << core_error_display(out.error());
  EXPECT_EQ(sc.written(), "a1 SELECT \"INBOX\"\r\na2 UID SEARCH SINCE 03-Mar-2024\r\na3 UID FETCH 5,9,12 " +
                             std::string(kHeaderFetchItems) + "\r\n");
}

TEST(HeaderSync, EmptyFolderSendsNoFetch) {
  // With 0 EXISTS the sync stops after SELECT, so the script holds no further replies. The current
  // time can be passed because no date is sent.
  auto sc = testing::scripted_session("* 0 EXISTS\r\na1 OK\r\n");
  auto out = session_sync_headers(sc.session, "acc", "INBOX", 100, 30, utc_now());
  ASSERT_TRUE(out);
  EXPECT_TRUE(out->empty());
  EXPECT_EQ(sc.written(), "a1 SELECT \"INBOX\"\r\n");
}

// A re-sync told what the cache holds asks the flags of the window, then the header
// blocks of the UIDs the cache lacks; under another UIDVALIDITY every header comes again.
TEST(HeaderResync, CachedUidsCostOnlyTheirFlags) {
  const std::string block = "From: a@b.sk\r\nSubject: nova\r\nDate: Tue, 5 Mar 2024 10:20:30 +0100\r\n\r\n";
  const std::string flags_reply = "* 10 FETCH (UID 20 FLAGS (\\Seen))\r\n* 11 FETCH (UID 21 FLAGS ())\r\n"
                                  "* 12 FETCH (UID 22 FLAGS (\\Flagged))\r\n";
  // The cache holds 20 and 22 under UIDVALIDITY 77, so of the window 20 to 22 just UID 21 needs
  // its headers.
  const CachedFolder cached{77, {20, 22}};
  // With 0 days the window goes by position: the last 3 of 12 messages are 10:12. With 30 days it
  // goes by date, and 10 March 2024 less 30 days is 9 February, since that year has a 29 February.
  // A UIDVALIDITY of 78 against the cached 77 makes the kept UIDs worthless, so headers are
  // fetched at once and no flags are asked.
  struct Row {
    const char* what;
    uint32_t days;
    uint32_t validity;  // the server's
    std::string reply;  // after SELECT
    std::string written;
    std::vector<uint32_t> fresh;
    std::size_t known;
  } rows[] = {
      {"by position", 0, 77, flags_reply + "a2 OK\r\n" + header_fetch(11, 21, "", block) + "a3 OK\r\n",
       "a2 FETCH 10:12 (UID FLAGS)\r\na3 UID FETCH 21 " + std::string(kHeaderFetchItems) + "\r\n", {21}, 2},
      {"date window", 30, 77,
       "* SEARCH 20 21 22\r\na2 OK\r\n* 10 FETCH (UID 20 FLAGS (\\Seen))\r\n"
       "* 12 FETCH (UID 22 FLAGS (\\Flagged))\r\na3 OK\r\n" + header_fetch(11, 21, "", block) + "a4 OK\r\n",
       "a2 UID SEARCH SINCE 09-Feb-2024\r\na3 UID FETCH 20,22 (UID FLAGS)\r\na4 UID FETCH 21 " +
           std::string(kHeaderFetchItems) + "\r\n",
       {21}, 2},
      {"made anew", 0, 78,
       header_fetch(10, 20, "", block) + header_fetch(11, 21, "", block) + header_fetch(12, 22, "", block) +
           "a2 OK\r\n",
       "a2 FETCH 10:12 " + std::string(kHeaderFetchItems) + "\r\n", {22, 21, 20}, 0},
  };
  for (const Row& r : rows) {
    auto sc = testing::scripted_session("* 12 EXISTS\r\n* OK [UIDVALIDITY " + std::to_string(r.validity) +
                                        "] x\r\na1 OK [READ-WRITE]\r\n" + r.reply);
    auto out = session_resync_headers(sc.session, "acc", "INBOX", 3, r.days, UtcTime{1710028800, 0}, cached);
    ASSERT_TRUE(out) << r.what << ": " << core_error_display(out.error());
    EXPECT_EQ(sc.written(), "a1 SELECT \"INBOX\"\r\n" + r.written) << r.what;
    std::vector<uint32_t> fresh;
    for (const auto& m : out->fresh) fresh.push_back(m.uid);
    // The three fresh headers of the last row share one date, so they come out by falling UID.
    EXPECT_EQ(fresh, r.fresh) << r.what;
    EXPECT_EQ(out->uid_validity, r.validity) << r.what;
    ASSERT_EQ(out->known.size(), r.known) << r.what;
    // After a changed UIDVALIDITY the known list is empty, so indexing into it would be out of
    // bounds.
    if (r.known) {
      EXPECT_EQ(out->fresh[0].subject, "nova") << r.what;
      EXPECT_EQ(out->known[0].uid, 20u);
      EXPECT_TRUE(out->known[0].seen && !out->known[0].flagged) << r.what;
      EXPECT_EQ(out->known[1].uid, 22u);
      EXPECT_TRUE(!out->known[1].seen && out->known[1].flagged) << r.what;
    }
  }
}

// The headers of a folder the cache holds nothing of reach the sink in batches in the
// server's order as they are read, the last shorter one once the reply is whole; a cache
// that holds rows of the folder, or only its old UIDVALIDITY, is left to the caller.
TEST(HeaderResync, UncachedFolderStoredInBatchesWhileItArrives) {
  const std::string block = "From: a@b.sk\r\nSubject: nova\r\nDate: Tue, 5 Mar 2024 10:20:30 +0100\r\n\r\n";
  std::string records;
  // Positions 1 to 5 carry UIDs 21 to 25, so a mix-up of the two numbers would show in the
  // batches.
  for (uint32_t seq = 1; seq <= 5; ++seq) records += header_fetch(seq, 20 + seq, "", block);
  // Five rows in batches of two leave one over, which checks the shorter last batch.
  const std::vector<std::vector<uint32_t>> all = {{21, 22}, {23, 24}, {25}};
  // In the last row the reply has no tagged end: the two full batches have already been handed
  // over, but UID 25 is held back, because the rest is passed on once the reply is known to be
  // complete.
  struct Row {
    const char* what;
    CachedFolder cached;
    std::string end;  // after the records
    bool whole;       // the sync answers
    std::vector<std::vector<uint32_t>> batches;
  } rows[] = {
      {"nothing cached", {}, "a2 OK\r\n", true, all},
      {"only this validity kept", {77, {}}, "a2 OK\r\n", true, all},
      {"another validity kept", {76, {}}, "a2 OK\r\n", true, {}},
      {"a reply cut off keeps the whole batches", {}, "", false, {{21, 22}, {23, 24}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    auto sc = testing::scripted_session("* 5 EXISTS\r\n* OK [UIDVALIDITY 77] x\r\na1 OK\r\n" + records + r.end);
    std::vector<std::vector<uint32_t>> batches;
    // Each call opens a new inner list, so the test sees where one batch ends and the next starts.
    // The span is read within the call and just the UIDs are kept.
    const FreshRowsSink sink{[&](std::span<const MessageSummary> got) -> Status {
                               batches.emplace_back();
                               for (const auto& m : got) batches.back().push_back(m.uid);
                               return {};
                             },
                             2};
    auto out =
        session_resync_headers(sc.session, "acc", "INBOX", 10, 0, UtcTime{1710028800, 0}, r.cached, {}, false, &sink);
    // The batches are compared before the result, since a sync that fails has still handed over
    // its full ones.
    EXPECT_EQ(batches, r.batches);
    ASSERT_EQ(bool(out), r.whole);
    if (!out) continue;
    // The result lists the five headers even when the sink got them; fresh_stored is what tells
    // the caller whether they were handed over, so that it need not store them again.
    EXPECT_EQ(out->fresh.size(), 5u);
    EXPECT_EQ(out->fresh_stored, !r.batches.empty());
  }
  // The first failure of the sink fails the sync, and it is not asked again.
  auto sc = testing::scripted_session("* 5 EXISTS\r\n* OK [UIDVALIDITY 77] x\r\na1 OK\r\n" + records + "a2 OK\r\n");
  int asked = 0;
  const FreshRowsSink failing{[&](std::span<const MessageSummary>) -> Status {
                                ++asked;
                                return fail(other_error("disk full"));
                              },
                              2};
  auto out = session_resync_headers(sc.session, "acc", "INBOX", 10, 0, UtcTime{1710028800, 0}, CachedFolder{}, {},
                                    false, &failing);
  ASSERT_FALSE(out);
  // The sink's own error comes back as the sync's error, with its text unchanged.
  EXPECT_EQ(out.error().text, "disk full");
  // Five records would make three batches, so a count of 1 shows that the first failure ended the
  // calls.
  EXPECT_EQ(asked, 1);
}

// Cached rows below the window: with QRESYNC and the mod-sequence the cache stands at,
// the server is asked only what changed there since; without either, every flag there.
TEST(HeaderResync, BelowTheWindowOnlyChangesWithQresync) {
  const std::string select = "* 12 EXISTS\r\n* OK [UIDVALIDITY 77] x\r\n* OK [HIGHESTMODSEQ 500] x\r\na1 OK\r\n";
  // There is no tagged OK at the end, because a row's news has to come in before it, as part of
  // the same reply.
  const std::string window = "* 10 FETCH (UID 20 FLAGS ())\r\n* 11 FETCH (UID 21 FLAGS ())\r\n"
                             "* 12 FETCH (UID 22 FLAGS ())\r\n";
  // The third command covers 3:19, from the lowest cached UID to just below the window's lowest,
  // 20. It asks for changes when QRESYNC is on and the cached mod-sequence is neither 0 nor above
  // the server's 500; 600 is above it, so every flag is asked again.
  struct Row {
    const char* what;
    bool qresync;
    uint64_t cached_modseq;
    std::string news;   // unilateral data in the window's reply
    std::string below;  // the reply to the third command
    std::string asked;
    std::vector<uint32_t> known_below;  // UIDs below 20 in `known`
    // Only cached UIDs are reported: of the vanished 1:4,6 the cache holds just 3. In the second
    // row the 5 told during the window is added, which gives 3 and 5.
    std::vector<uint32_t> vanished;
    // The UID from which the listing is complete. After a fetch of changes it stays at 20, because
    // a cached UID below that goes unmentioned when nothing changed, like 5 in the first row.
    // After a full flags fetch it drops to 3, and a cached UID not listed from there up no longer
    // exists.
    std::optional<uint32_t> covered_from;
    // Without QRESYNC no mod-sequence is reported, although the server's SELECT reply named one.
    std::optional<uint64_t> modseq;
  } rows[] = {
      {"changes since", true, 400, "",
       "* VANISHED (EARLIER) 1:4,6\r\n* 3 FETCH (UID 7 MODSEQ (450) FLAGS (\\Seen))\r\na3 OK\r\n",
       "a3 UID FETCH 3:19 (UID FLAGS) (CHANGEDSINCE 400 VANISHED)\r\n", {7}, {3}, 20, 500},
      {"an expunge told during the window counts too", true, 400, "* VANISHED 5\r\n",
       "* VANISHED (EARLIER) 1:4\r\na3 OK\r\n",
       "a3 UID FETCH 3:19 (UID FLAGS) (CHANGEDSINCE 400 VANISHED)\r\n", {}, {3, 5}, 20, 500},
      {"no mod-sequence kept yet", true, 0, "", "* 2 FETCH (UID 5 FLAGS ())\r\n* 3 FETCH (UID 7 FLAGS ())\r\na3 OK\r\n",
       "a3 UID FETCH 3:19 (UID FLAGS)\r\n", {5, 7}, {}, 3, 500},
      {"server kept fewer changes than the cache saw", true, 600, "",
       "* 2 FETCH (UID 5 FLAGS ())\r\n* 3 FETCH (UID 7 FLAGS ())\r\na3 OK\r\n", "a3 UID FETCH 3:19 (UID FLAGS)\r\n",
       {5, 7}, {}, 3, 500},
      {"no qresync", false, 400, "", "* 2 FETCH (UID 5 FLAGS ())\r\n* 3 FETCH (UID 7 FLAGS ())\r\na3 OK\r\n",
       "a3 UID FETCH 3:19 (UID FLAGS)\r\n", {5, 7}, {}, 3, std::nullopt},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    auto sc = testing::scripted_session(select + window + r.news + "a2 OK\r\n" + r.below);
    const CachedFolder cached{77, {3, 5, 7, 20, 21, 22}, r.cached_modseq};
    auto out = session_resync_headers(sc.session, "acc", "INBOX", 3, 0, UtcTime{1710028800, 0}, cached, {}, r.qresync);
    ASSERT_TRUE(out) << core_error_display(out.error());
    EXPECT_EQ(sc.written(), "a1 SELECT \"INBOX\"\r\na2 FETCH 10:12 (UID FLAGS)\r\n" + r.asked);
    std::vector<uint32_t> below;
    for (const auto& k : out->known)
      if (k.uid < 20) below.push_back(k.uid);
    // The order of the known flags is not what this test is about, so they are sorted before the
    // comparison.
    std::sort(below.begin(), below.end());
    EXPECT_EQ(below, r.known_below);
    EXPECT_EQ(out->vanished, r.vanished);
    EXPECT_EQ(out->covered_from, r.covered_from);
    EXPECT_EQ(out->highest_modseq, r.modseq);
    EXPECT_TRUE(out->fresh.empty());
  }
}

// Mailbox news in the middle of the window's FETCH (Dovecot sends FLAGS and PERMANENTFLAGS
// there when another session adds a keyword) does not stop the sync, and an expunge told
// meanwhile takes out what the window listed of it.
TEST(HeaderResync, MailboxNewsDuringTheWindowIsTakenIn) {
  // UID 22 arrives at position 11, the one UID 21 had, because the expunge told just before moved
  // it down by one. The sync must go by UID to keep the two apart.
  auto sc = testing::scripted_session(
      "* 12 EXISTS\r\n* OK [UIDVALIDITY 77] x\r\n* OK [HIGHESTMODSEQ 500] x\r\na1 OK\r\n"
      "* 10 FETCH (UID 20 FLAGS (\\Seen))\r\n* FLAGS (\\Seen \\Flagged $Forwarded)\r\n"
      "* OK [PERMANENTFLAGS (\\Seen \\Flagged $Forwarded \\*)] x\r\n* 11 FETCH (UID 21 FLAGS ($Forwarded))\r\n"
      "* VANISHED 21\r\n* 11 FETCH (UID 22 FLAGS (\\Flagged))\r\na2 OK\r\n");
  // Nothing cached lies below the window, so no third command follows despite the kept
  // mod-sequence, and the script ends at a2.
  const CachedFolder cached{77, {20, 21, 22}, 400};
  auto out = session_resync_headers(sc.session, "acc", "INBOX", 3, 0, UtcTime{1710028800, 0}, cached, {}, true);
  ASSERT_TRUE(out) << core_error_display(out.error());
  std::vector<uint32_t> known;
  for (const auto& k : out->known) known.push_back(k.uid);
  EXPECT_EQ(known, (std::vector<uint32_t>{20, 22}));
  // UID 21 is reported as vanished besides being dropped from the known list, so the caller learns
  // that its cached row is gone.
  EXPECT_EQ(out->vanished, std::vector<uint32_t>{21});
  EXPECT_TRUE(out->fresh.empty());
}

// A UIDNEXT at or below a cached UID cannot be under the UIDVALIDITY the cache kept: the
// folder was made again with the same one (go-imap keeps 1). Every header comes again and
// the window says the cached rows name other messages; a UIDNEXT above them keeps the trust.
TEST(HeaderResync, AUidNextBelowACachedUidIsAFolderMadeAnew) {
  const std::string block = "From: a@b.sk\r\nSubject: nova\r\nDate: Tue, 5 Mar 2024 10:20:30 +0100\r\n\r\n";
  // The cache's highest UID is 111. A next UID of 4 contradicts it, while 112 is the lowest value
  // that still fits, so the second row checks the edge of the rule.
  struct Row {
    const char* what;
    uint32_t uid_next;
    std::string reply;
    std::string written;
    bool made_anew;
  } rows[] = {
      {"below", 4,
       header_fetch(1, 1, "", block) + header_fetch(2, 2, "", block) + header_fetch(3, 3, "", block) + "a2 OK\r\n",
       "a2 FETCH 1:3 " + std::string(kHeaderFetchItems) + "\r\n", true},
      {"above", 112,
       "* 1 FETCH (UID 1 FLAGS ())\r\n* 2 FETCH (UID 2 FLAGS ())\r\n* 3 FETCH (UID 111 FLAGS ())\r\na2 OK\r\n",
       "a2 FETCH 1:3 (UID FLAGS)\r\n", false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    auto sc = testing::scripted_session("* 3 EXISTS\r\n* OK [UIDVALIDITY 1] x\r\n* OK [UIDNEXT " +
                                        std::to_string(r.uid_next) + "] x\r\na1 OK\r\n" + r.reply);
    // The validity matches the server's in both rows, so UIDNEXT alone decides between them.
    const CachedFolder cached{1, {1, 2, 111}};
    auto out = session_resync_headers(sc.session, "acc", "INBOX", 100, 0, UtcTime{1710028800, 0}, cached);
    ASSERT_TRUE(out) << core_error_display(out.error());
    EXPECT_EQ(sc.written(), "a1 SELECT \"INBOX\"\r\n" + r.written);
    EXPECT_EQ(out->made_anew, r.made_anew);
    EXPECT_EQ(out->fresh.size(), r.made_anew ? 3u : 0u);
    EXPECT_EQ(out->known.size(), r.made_anew ? 0u : 3u);
  }
}

// A server that enables QRESYNC and then refuses CHANGEDSINCE gets the full flags fetch in
// the same sync, and the window says so, for the cache to remember; once remembered, it is
// not asked again.
TEST(HeaderResync, ARefusedChangedSinceFallsBackToEveryFlag) {
  const std::string select = "* 12 EXISTS\r\n* OK [UIDVALIDITY 77] x\r\n* OK [HIGHESTMODSEQ 500] x\r\na1 OK\r\n";
  // Here the window brings its own tagged OK; a row's replies therefore start with the answer to
  // the third command.
  const std::string window =
      "* 10 FETCH (UID 20 FLAGS ())\r\n* 11 FETCH (UID 21 FLAGS ())\r\n"
      "* 12 FETCH (UID 22 FLAGS ())\r\na2 OK\r\n";
  const std::string every_flag = "* 2 FETCH (UID 5 FLAGS ())\r\n* 3 FETCH (UID 7 FLAGS (\\Seen))\r\n";
  // When the refusal comes in this sync, the full fetch costs one more command and runs as a4;
  // when it is remembered, the full fetch is itself a3.
  struct Row {
    const char* what;
    bool remembered;
    std::string replies;  // after the window
    std::string asked;
  } rows[] = {
      {"refused now", false, "a3 BAD Error in IMAP command UID FETCH: Unknown argument\r\n" + every_flag + "a4 OK\r\n",
       "a3 UID FETCH 3:19 (UID FLAGS) (CHANGEDSINCE 400 VANISHED)\r\na4 UID FETCH 3:19 (UID FLAGS)\r\n"},
      {"refused before", true, every_flag + "a3 OK\r\n", "a3 UID FETCH 3:19 (UID FLAGS)\r\n"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    auto sc = testing::scripted_session(select + window + r.replies);
    CachedFolder cached{77, {3, 5, 7, 20, 21, 22}, 400};
    cached.changedsince_refused = r.remembered;
    auto out = session_resync_headers(sc.session, "acc", "INBOX", 3, 0, UtcTime{1710028800, 0}, cached, {}, true);
    ASSERT_TRUE(out) << core_error_display(out.error());
    EXPECT_EQ(sc.written(), "a1 SELECT \"INBOX\"\r\na2 FETCH 10:12 (UID FLAGS)\r\n" + r.asked);
    std::vector<uint32_t> below;
    for (const auto& k : out->known)
      if (k.uid < 20) below.push_back(k.uid);
    EXPECT_EQ(below, (std::vector<uint32_t>{5, 7}));
    EXPECT_EQ(out->covered_from, 3u) << "the rows below the window not listed are gone";
    // The result tells of a refusal met in this very sync. With one already remembered it stays
    // false, so a caller must not overwrite its kept mark with it.
    EXPECT_EQ(out->changedsince_refused, !r.remembered);
  }
}

// QRESYNC is asked for only where the server offers it; a server that refuses the question
// keeps the sync without it.
TEST(HeaderResync, QresyncEnabledWhereOffered) {
  // A tagged OK to ENABLE is not enough: the ENABLED line has to name QRESYNC, as the second row
  // shows. Where the capability is missing or cannot be asked, no ENABLE is sent.
  struct Row {
    const char* what;
    std::string replies;
    std::string written;
    bool enabled;
  } rows[] = {
      {"offered", "* CAPABILITY IMAP4rev1 CONDSTORE QRESYNC\r\na1 OK\r\n* ENABLED QRESYNC\r\na2 OK\r\n",
       "a1 CAPABILITY\r\na2 ENABLE QRESYNC\r\n", true},
      {"offered, not enabled", "* CAPABILITY IMAP4rev1 QRESYNC\r\na1 OK\r\n* ENABLED\r\na2 OK\r\n",
       "a1 CAPABILITY\r\na2 ENABLE QRESYNC\r\n", false},
      {"not offered", "* CAPABILITY IMAP4rev1 CONDSTORE\r\na1 OK\r\n", "a1 CAPABILITY\r\n", false},
      {"offered, ENABLE refused", "* CAPABILITY IMAP4rev1 QRESYNC\r\na1 OK\r\na2 BAD unknown command\r\n",
       "a1 CAPABILITY\r\na2 ENABLE QRESYNC\r\n", false},
      {"CAPABILITY refused", "a1 NO not now\r\n", "a1 CAPABILITY\r\n", false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    auto sc = testing::scripted_session(r.replies);
    auto on = session_enable_qresync(sc.session);
    // A refusal by the server is an answer of false, not an error, so that the sync can go on
    // without QRESYNC.
    ASSERT_TRUE(on) << core_error_display(on.error());
    EXPECT_EQ(*on, r.enabled);
    EXPECT_EQ(sc.written(), r.written);
  }
}

// "Načítať staršie" past the cache asks for the UIDs below the cache's lowest in windows
// that widen while they hold too few, never for every UID below it (a million numbers at the
// top of a large folder), and fetches the batch's highest of them.
TEST(OlderHeaders, TheUidsBelowAreAskedInWindowsThatWiden) {
  const std::string block = "From: a@b.sk\r\nSubject: staršia\r\nDate: Tue, 5 Mar 2024 10:20:30 +0100\r\n\r\n";
  // Positions are numbered from 1 in the order given, since the older headers are picked by UID
  // and not by position.
  const auto fetched = [&](std::initializer_list<uint32_t> uids) {
    std::string out;
    uint32_t seq = 1;
    for (uint32_t uid : uids) out += header_fetch(seq++, uid, "", block);
    return out;
  };
  // The first window is 64 UIDs wide, 937:1000, and the next 8 * 64 = 512, 425:936. Hits count by
  // being below the bound, not by lying in the window asked: 420 counts in the second row, and in
  // the third 1003 is dropped while 955 from the second answer is kept. Near the start the window
  // is cut at UID 1, and what was found is fetched even when it is less than the batch.
  struct Row {
    const char* what;
    // The bound itself is excluded: 1001 asks for UIDs up to 1000.
    uint32_t below, count;
    std::string replies;  // after SELECT
    std::string written;  // after SELECT
    std::vector<uint32_t> uids;
  } rows[] = {
      {"most UIDs below are there: one window",
       1001,
       3,
       "* SEARCH 997 999 1000\r\na2 OK\r\n" + fetched({997, 999, 1000}) + "a3 OK\r\n",
       "a2 UID SEARCH UID 937:1000\r\na3 UID FETCH 997,999,1000 " + std::string(kHeaderFetchItems) + "\r\n",
       {997, 999, 1000}},
      {"few left: the next window eight times wider, the batch's highest",
       1001,
       3,
       "* SEARCH 950\r\na2 OK\r\n* SEARCH 420 500 700\r\na3 OK\r\n" + fetched({500, 700, 950}) + "a4 OK\r\n",
       "a2 UID SEARCH UID 937:1000\r\na3 UID SEARCH UID 425:936\r\na4 UID FETCH 500,700,950 " +
           std::string(kHeaderFetchItems) + "\r\n",
       {500, 700, 950}},
      {"a server that reads the windows as positions: every UID below counts",
       1001,
       3,
       "* SEARCH 960 990 1003\r\na2 OK\r\n* SEARCH 700 950 955\r\na3 OK\r\n" + fetched({955, 960, 990}) + "a4 OK\r\n",
       "a2 UID SEARCH UID 937:1000\r\na3 UID SEARCH UID 425:936\r\na4 UID FETCH 955,960,990 " +
           std::string(kHeaderFetchItems) + "\r\n",
       {955, 960, 990}},
      {"the folder's first messages: the window ends at UID 1",
       40,
       3,
       "* SEARCH 2 5 41\r\na2 OK\r\n" + fetched({2, 5}) + "a3 OK\r\n",
       "a2 UID SEARCH UID 1:39\r\na3 UID FETCH 2,5 " + std::string(kHeaderFetchItems) + "\r\n",
       {2, 5}},
      {"nothing below", 40, 3, "* SEARCH\r\na2 OK\r\n", "a2 UID SEARCH UID 1:39\r\n", {}},
  };
  for (const Row& r : rows) {
    auto sc =
        testing::scripted_session("* 1000 EXISTS\r\n* OK [UIDVALIDITY 7] x\r\na1 OK [READ-WRITE]\r\n" + r.replies);
    auto out = session_older_headers(sc.session, "acc", "INBOX", r.below, r.count);
    ASSERT_TRUE(out) << r.what << ": " << core_error_display(out.error());
    EXPECT_EQ(sc.written(), "a1 SELECT \"INBOX\"\r\n" + r.written) << r.what;
    std::vector<uint32_t> uids;
    for (const auto& m : out->rows) uids.push_back(m.uid);
    // Rows are compared as a set of UIDs, so their order in the result is left open here.
    std::sort(uids.begin(), uids.end());
    EXPECT_EQ(uids, r.uids) << r.what;
    // The validity is returned with the rows, and also when there are none, so the caller can
    // check that they belong to the folder it has cached.
    EXPECT_EQ(out->uid_validity, 7u) << r.what;
  }
}

}  // namespace
}  // namespace tarvion

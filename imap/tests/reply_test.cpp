/*
 * Feeds literal server replies to the reply readers and checks both of their outputs: the returned
 * value and the UnsolicitedQueue passed in. A reader returns what its own command asked for and
 * leaves certain other mailbox news in the queue, so many tests assert both sides to show that a
 * response landed in the right place. The readers work on text alone, so no connection is needed.
 * Where one queue serves several calls, its final state speaks for all of them together.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "tarvion/imap/records.hpp"

namespace tarvion::imap {
namespace {

using K = UnsolicitedResponse::Kind;

// EXISTS stands between two FETCH lines to show that queued news does not break up the list of
// records, which keeps the order of the reply.
TEST(FetchReply, QueuesExistsAndAnswersTheRecords) {
  UnsolicitedQueue q;
  auto r = parse_fetch_reply("* 1 FETCH (UID 10 FLAGS (\\Seen $Junk) RFC822.SIZE 99)\r\n* 3 EXISTS\r\n"
                             "* 2 FETCH (UID 11 UID 12 FLAGS (\\Flagged) FLAGS (\\*))\r\n",
                             q);
  ASSERT_TRUE(r) << imap_error_text(r.error());
  // Fatal, because the checks below index into the records.
  ASSERT_EQ(r->size(), 2u);
  EXPECT_EQ((*r)[0].message, 1u);
  EXPECT_EQ(*(*r)[0].uid, 10u);
  EXPECT_EQ(*(*r)[0].size, 99u);
  EXPECT_EQ((*r)[0].flags, (std::vector<ImapFlag>{ImapFlag::of(ImapFlag::Kind::Seen), ImapFlag::named("$Junk")}));
  EXPECT_EQ(*(*r)[1].uid, 12u);  // the last UID wins
  // Repeated FLAGS lists add up where a repeated UID is overwritten: one flag from each list makes
  // 2.
  EXPECT_EQ((*r)[1].flags.size(), 2u);
  // Counts items with their repeats: UID, UID, FLAGS, FLAGS.
  EXPECT_EQ((*r)[1].attributes.size(), 4u);
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0].kind, K::Exists);
  EXPECT_EQ(q[0].number, 3u);
}

// What a UID FETCH … (CHANGEDSINCE … VANISHED) answers: the changed records with their
// mod-sequences, and the expunged UIDs queued for the caller, apart from other news.
TEST(FetchReply, ModSeqAndVanished) {
  UnsolicitedQueue q;
  auto r = parse_fetch_reply("* VANISHED (EARLIER) 1:5,9\r\n* 4 EXISTS\r\n"
                             "* 2 FETCH (UID 12 MODSEQ (90000000000) FLAGS (\\Seen))\r\n* VANISHED 11\r\n",
                             q);
  ASSERT_TRUE(r) << imap_error_text(r.error());
  ASSERT_EQ(r->size(), 1u);
  // 90000000000 does not fit into 32 bits (at most 4294967295), so this also guards the width of
  // the field.
  EXPECT_EQ((*r)[0].modseq, 90000000000u);
  // Both VANISHED forms end up in one list, in the order sent. A single UID becomes a range with
  // equal ends: 1:5,9 gives {1, 5} and {9, 9}, then 11 gives {11, 11}.
  EXPECT_EQ(take_vanished(q), (std::vector<UidRange>{{1, 5}, {9, 9}, {11, 11}}));
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0].kind, K::Exists);
  // The first call removed the ranges from the queue, so a second one finds none; only EXISTS
  // stayed behind.
  EXPECT_TRUE(take_vanished(q).empty());
}

TEST(FetchReply, BodyAndTextHelpers) {
  UnsolicitedQueue q;
  // The number in braces counts bytes, line ends included: {3} covers H, CR and LF, {2} covers T
  // and LF, {4} covers FULL. When editing a literal, change its count too, or the reader looks for
  // the next item at the wrong place.
  auto r = parse_fetch_reply("* 1 FETCH (BODY[HEADER] {3}\r\nH\r\n BODY[TEXT] {2}\r\nT\n BODY[] {4}\r\nFULL)\r\n"
                             "* 2 FETCH (RFC822.TEXT \"t2\" RFC822 NIL BODY[1] \"p\")\r\n",
                             q);
  ASSERT_TRUE(r);
  // A copy, not a reference: clear() destroys the elements of the vector.
  auto first = (*r)[0];
  r->clear();  // a record keeps its bytes alive by itself
  // BODY[] is chosen although BODY[HEADER] and BODY[TEXT] come before it.
  EXPECT_EQ(*first.body(), "FULL");
  EXPECT_EQ(*first.text(), "T\n");
}

TEST(FetchReply, RecordsWithoutDataHaveNoBody) {
  UnsolicitedQueue q;
  auto r = parse_fetch_reply("* 2 FETCH (RFC822.TEXT \"t\\\"2\" RFC822 NIL BODY[1] \"p\")\r\n", q);
  ASSERT_TRUE(r);
  // RFC822 NIL counts as no body, and the single part BODY[1] is not taken in its place.
  EXPECT_FALSE((*r)[0].body());
  // The quoted string is unescaped: the backslash before the inner quote is gone.
  EXPECT_EQ(*(*r)[0].text(), "t\"2");
}

TEST(ReplyParsers, UnexpectedAndInvalid) {
  struct Row {
    const char* name;
    // The readers return different types, so the lambdas below reduce each to success or error and
    // one table can hold them all.
    std::function<ImapResult<void>(std::string_view, UnsolicitedQueue&)> parse;
    std::string reply;
    std::string text;
  };
  auto fetch = [](std::string_view r, UnsolicitedQueue& q) -> ImapResult<void> {
    auto x = parse_fetch_reply(std::string(r), q);
    if (!x) return std::unexpected(x.error());
    return {};
  };
  auto search = [](std::string_view r, UnsolicitedQueue& q) -> ImapResult<void> {
    auto x = parse_search_ids(r, q);
    if (!x) return std::unexpected(x.error());
    return {};
  };
  auto select = [](std::string_view r, UnsolicitedQueue& q) -> ImapResult<void> {
    auto x = parse_select_state(r, q);
    if (!x) return std::unexpected(x.error());
    return {};
  };
  // Two kinds of failure: a response that can be read but has no place here (BYE, or SEARCH data
  // in a select) is unexpected, while text that is no response is unparsable. The empty reply is
  // an error for select, although fetch, expunge and search accept it (see
  // EmptyRepliesGiveEmptyResults).
  const Row rows[] = {
      {"search with bye", search, "* SEARCH 1\r\n* BYE going\r\n", "Encountered unexpected parse response"},
      {"fetch with bye", fetch, "* 1 FETCH (UID 1)\r\n* BYE going\r\n", "Encountered unexpected parse response"},
      {"fetch garbage", fetch, "* 1 FETCH (UID 1)\r\nnonsense\r\n", "Unable to parse status response"},
      {"empty select", select, "", "Unable to parse status response"},
      {"select with search", select, "* SEARCH 1\r\n", "Encountered unexpected parse response"},
  };
  for (const Row& row : rows) {
    // Names the row in a failure message, since the rows share the same checks.
    SCOPED_TRACE(row.name);
    UnsolicitedQueue q;
    auto r = row.parse(row.reply, q);
    ASSERT_FALSE(r);
    EXPECT_EQ(imap_error_text(r.error()), row.text);
  }
}

// Dovecot reports the progress of a long SEARCH with untagged OK lines in the middle.
TEST(ReplyParsers, ServerNoticesInTheMiddleAreSkipped) {
  UnsolicitedQueue q;
  auto ids = parse_search_ids("* OK Searched 76% of the mailbox, ETA 0:50\r\n* SEARCH 4 9\r\n", q);
  ASSERT_TRUE(ids);
  EXPECT_EQ(*ids, (std::set<std::uint32_t>{4, 9}));
  // An untagged NO is a warning and does not mean that the command failed, so the record after it
  // must still be read.
  auto recs = parse_fetch_reply("* 1 FETCH (UID 7)\r\n* NO [ALERT] disk nearly full\r\n* 2 FETCH (UID 8)\r\n", q);
  ASSERT_TRUE(recs);
  EXPECT_EQ(recs->size(), 2u);
  // Neither notice is kept as news.
  EXPECT_TRUE(q.empty());
}

// A server may send data of its own at any time (GNU Mailutils answers EXPUNGE with
// "* 2 EXPUNGED"); no reader fails on a reply it does not know, the completion decides.
TEST(ReplyParsers, UnknownUntaggedRepliesAreSkipped) {
  // The first line differs from a real EXPUNGE by one letter, and the second never closes its
  // parenthesis, so skipping cannot rely on balanced content. The block follows the data for fetch
  // and precedes it for the other readers.
  const std::string other = "* 2 EXPUNGED\r\n* XNOTE (unbalanced\r\n";
  UnsolicitedQueue q;
  auto recs = parse_fetch_reply("* 1 FETCH (UID 7)\r\n" + other, q);
  ASSERT_TRUE(recs) << imap_error_text(recs.error());
  EXPECT_EQ(recs->size(), 1u);
  auto gone = parse_expunge_reply(other + "* 3 EXPUNGE\r\n", q);
  ASSERT_TRUE(gone) << imap_error_text(gone.error());
  // Had EXPUNGED been read as EXPUNGE, a 2 would stand before the 3.
  EXPECT_EQ(*gone, (std::vector<std::uint32_t>{3}));
  auto ids = parse_search_ids(other + "* SEARCH 4\r\n", q);
  ASSERT_TRUE(ids) << imap_error_text(ids.error());
  EXPECT_EQ(*ids, (std::set<std::uint32_t>{4}));
  auto box = parse_select_state(other + "* 5 EXISTS\r\n", q);
  ASSERT_TRUE(box) << imap_error_text(box.error());
  EXPECT_EQ(box->exists, 5u);
  auto list = parse_list_entries(other + "* LIST () \"/\" INBOX\r\n", q);
  ASSERT_TRUE(list) << imap_error_text(list.error());
  EXPECT_EQ(list->size(), 1u);
  // One queue served all five readers, so this covers each of them.
  EXPECT_TRUE(q.empty());
}

TEST(ReplyParsers, InvalidCarriesTheRemainingBytes) {
  UnsolicitedQueue q;
  // The first line is valid and the second is not: one bad line fails the whole reply, and the id
  // 4 already read is not returned.
  auto r = parse_search_ids("* SEARCH 4\r\n* SEARCH x\r\n", q);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, ImapErrorKind::ParseInvalid);
  // The detail starts at the response that failed; the line read before it is not repeated.
  EXPECT_EQ(r.error().detail, "* SEARCH x\r\n");
}

// No data is a valid answer: an EXPUNGE that removes nothing sends no EXPUNGE line.
TEST(ReplyParsers, EmptyRepliesGiveEmptyResults) {
  UnsolicitedQueue q;
  EXPECT_TRUE(parse_fetch_reply("", q)->empty());
  EXPECT_TRUE(parse_expunge_reply("", q)->empty());
  EXPECT_TRUE(parse_search_ids("", q)->empty());
}

TEST(ExpungeReply, DropsFlagUpdates) {
  UnsolicitedQueue q;
  auto r = parse_expunge_reply("* 3 EXPUNGE\r\n* 1 FETCH (FLAGS (\\Seen))\r\n* 3 EXPUNGE\r\n* 2 RECENT\r\n", q);
  ASSERT_TRUE(r);
  // Both 3s must stay, in order. Message numbers move down after each removal, so the second 3 is
  // the message that was number 4 before; dropping it as a duplicate would lose a removal.
  EXPECT_EQ(*r, (std::vector<std::uint32_t>{3, 3}));
  ASSERT_EQ(q.size(), 1u);
  // RECENT is queued while the flag update leaves no trace.
  EXPECT_EQ(q[0].kind, K::Recent);
}

// Another client flagging a message while this session has the folder selected: the server
// tells of it in the reply of the next command, a UID SEARCH before a move, or the LIST of a
// rule's target folder in the sync's own session.
TEST(ReplyParsers, FlagUpdatesOfAnotherClientAreDropped) {
  // Two shapes of update, without and with a UID, the second with an empty flag list. They stand
  // before and after the data in both replies.
  const std::string flagged = "* 4 FETCH (FLAGS (\\Flagged))\r\n", cleared = "* 5 FETCH (UID 12 FLAGS ())\r\n";
  UnsolicitedQueue q;
  auto ids = parse_search_ids(flagged + "* SEARCH 2793\r\n" + cleared, q);
  ASSERT_TRUE(ids) << imap_error_text(ids.error());
  // The message numbers 4 and 5 and the UID 12 of the updates must not slip into the ids.
  EXPECT_EQ(*ids, (std::set<std::uint32_t>{2793}));
  auto list = parse_list_entries(flagged + "* LIST () \"/\" Junk\r\n" + cleared, q);
  ASSERT_TRUE(list) << imap_error_text(list.error());
  ASSERT_EQ(list->size(), 1u);
  EXPECT_EQ((*list)[0].name, "Junk");
  EXPECT_TRUE(q.empty());
}

TEST(SearchReply, DuplicatesCollapse) {
  UnsolicitedQueue q;
  auto r = parse_search_ids("* SEARCH 5 3\r\n* 9 EXPUNGE\r\n* SEARCH 3\r\n", q);
  ASSERT_TRUE(r);
  // The ids of both SEARCH lines are merged, although an EXPUNGE stands between them.
  EXPECT_EQ(*r, (std::set<std::uint32_t>{3, 5}));
  EXPECT_EQ(q[0].kind, K::Expunge);
}

TEST(SelectReply, CollectsTheState) {
  UnsolicitedQueue q;
  auto r = parse_select_state(
      "* FLAGS (\\Answered \\Flagged \\Deleted \\Seen \\Draft)\r\n"
      "* OK [PERMANENTFLAGS (\\Deleted \\Seen \\*)] Flags permitted.\r\n"
      "* 18 EXISTS\r\n* 2 RECENT\r\n* OK [UNSEEN 17] First unseen.\r\n"
      "* OK [UIDVALIDITY 3857529045] UIDs valid\r\n* OK [UIDNEXT 4392] Predicted next UID\r\n"
      "* NO [ALERT] quota nearly full\r\n* 19 EXISTS\r\n* 4 EXPUNGE\r\n"
      "* OK [HIGHESTMODSEQ 715194045007] Highest\r\n",
      q);
  ASSERT_TRUE(r) << imap_error_text(r.error());
  EXPECT_EQ(r->flags.size(), 5u);
  // The flag \* says that new keywords may be created; it comes last because the order sent is
  // kept.
  EXPECT_EQ(r->permanent_flags.back(), ImapFlag::of(ImapFlag::Kind::MayCreate));
  // EXISTS came twice, 18 and then 19: the later count stands.
  EXPECT_EQ(r->exists, 19u);
  EXPECT_EQ(r->recent, 2u);
  EXPECT_EQ(*r->unseen, 17u);
  // Above 2147483647, so a signed 32-bit field could not hold it.
  EXPECT_EQ(*r->uid_validity, 3857529045u);
  EXPECT_EQ(*r->uid_next, 4392u);
  EXPECT_EQ(r->highest_modseq, 715194045007u);
  // EXISTS and RECENT went into the state and the NO line was dropped, which leaves the EXPUNGE
  // alone.
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0].kind, K::Expunge);
  auto none = parse_select_state("* 1 EXISTS\r\n* OK [NOMODSEQ] no mod-sequences here\r\n", q);
  ASSERT_TRUE(none);
  // NOMODSEQ leaves the value unset, which differs from a mod-sequence of 0.
  EXPECT_FALSE(none->highest_modseq);
}

TEST(SelectReply, StatusDataIsQueued) {
  // The folder listing reads the counts of its STATUS command this way.
  UnsolicitedQueue q;
  // Succeeds without any mailbox state in the reply, unlike the empty text in
  // UnexpectedAndInvalid.
  auto r = parse_select_state("* STATUS Drafts (UNSEEN 2 MESSAGES 7)\r\n", q);
  ASSERT_TRUE(r);
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0].kind, K::Status);
  EXPECT_EQ(q[0].mailbox, "Drafts");
  // Attributes keep the order sent: UNSEEN is at 0, MESSAGES at 1.
  EXPECT_EQ(q[0].attributes[1], (StatusAttribute{StatusItem::Messages, "MESSAGES", 7}));
}

TEST(ListReply, Entries) {
  UnsolicitedQueue q;
  auto r = parse_list_entries("* LIST (\\Noselect \\HasChildren) \".\" \"[Gmail]\"\r\n"
                              "* LIST (\\NoSelect \\Trash) \".\" Trash\r\n* LIST () NIL INBOX\r\n",
                              q);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->size(), 3u);
  using NK = NameAttribute::Kind;
  // The name is kept as sent beside its kind.
  EXPECT_EQ((*r)[0].attributes[0], (NameAttribute{NK::NoSelect, "\\Noselect"}));
  EXPECT_EQ((*r)[0].name, "[Gmail]");
  EXPECT_EQ((*r)[1].attributes[0].kind, NK::Extension);  // other letter case is not \Noselect
  EXPECT_EQ(*(*r)[1].delimiter, ".");
  // NIL means that the server gives no delimiter, so the field is empty rather than holding the
  // text NIL.
  EXPECT_FALSE((*r)[2].delimiter);
}

TEST(FlagNames, ExactComparison) {
  std::vector<std::string_view> atoms = {"\\Seen", "\\seen", "\\*", "\\Recent", "Custom"};
  auto f = map_flag_names(atoms);
  EXPECT_EQ(f[0].kind, ImapFlag::Kind::Seen);
  // Letter case counts: \seen is kept as a named flag and is not taken for Seen.
  EXPECT_EQ(f[1], ImapFlag::named("\\seen"));
  EXPECT_EQ(f[2].kind, ImapFlag::Kind::MayCreate);
  EXPECT_EQ(f[3].kind, ImapFlag::Kind::Recent);
  EXPECT_EQ(flag_atom(f[4]), "Custom");
}

// A server may send mailbox news in the middle of any command's reply (RFC 3501 7, RFC 9051
// 7): Dovecot sends FLAGS and PERMANENTFLAGS inside a FETCH answer when another session adds
// a keyword. Every reader takes each of them between its own responses.
TEST(ReplyParsers, MailboxNewsInTheMiddleOfEveryReply) {
  const char* news[] = {
      "* FLAGS (\\Answered \\Flagged \\Deleted \\Seen \\Draft $Forwarded $label1 NonJunk)\r\n",
      "* OK [PERMANENTFLAGS (\\Answered \\Flagged \\Deleted \\Seen \\Draft $Forwarded $label1 \\*)] Flags "
      "permitted.\r\n",
      "* 31 EXISTS\r\n",
      "* 4 RECENT\r\n",
      "* 2 EXPUNGE\r\n",
      "* VANISHED 5:6\r\n",
      "* 9 FETCH (FLAGS (\\Seen $Forwarded))\r\n",
      "* CAPABILITY IMAP4rev1 IDLE\r\n",
      "* METADATA INBOX (/private/comment \"x\")\r\n",
  };
  for (const char* n : news) {
    SCOPED_TRACE(n);
    UnsolicitedQueue q;
    auto recs =
        parse_fetch_reply(std::string("* 1 FETCH (UID 7 FLAGS ())\r\n") + n + "* 3 FETCH (UID 8 FLAGS ())\r\n", q);
    ASSERT_TRUE(recs) << imap_error_text(recs.error());
    // Compares UIDs instead of counting records, so the check holds whether or not the flag update
    // without a UID becomes a record.
    std::set<std::uint32_t> uids;
    for (const FetchRecord& r : *recs)
      if (r.uid) uids.insert(*r.uid);
    EXPECT_EQ(uids, (std::set<std::uint32_t>{7, 8}));
    auto ids = parse_search_ids(std::string("* SEARCH 4\r\n") + n, q);
    ASSERT_TRUE(ids) << imap_error_text(ids.error());
    EXPECT_EQ(*ids, (std::set<std::uint32_t>{4}));
    // Checks success only: the news "* 2 EXPUNGE" cannot be told from this command's own answer,
    // so the list differs from row to row.
    auto gone = parse_expunge_reply(std::string("* 3 EXPUNGE\r\n") + n, q);
    EXPECT_TRUE(gone) << imap_error_text(gone.error());
    auto list = parse_list_entries(std::string(n) + "* LIST () \"/\" INBOX\r\n", q);
    ASSERT_TRUE(list) << imap_error_text(list.error());
    EXPECT_EQ(list->size(), 1u);
    // UIDVALIDITY follows the news to show that reading went on past it. The count is left
    // unchecked because the row "* 31 EXISTS" may replace the 5.
    auto box = parse_select_state(std::string("* 5 EXISTS\r\n") + n + "* OK [UIDVALIDITY 3] ok\r\n", q);
    ASSERT_TRUE(box) << imap_error_text(box.error());
    EXPECT_EQ(box->uid_validity, 3u);
  }
}

}  // namespace
}  // namespace tarvion::imap

/*
 * Runs the IMAP client against a server whose whole output is written down beforehand. A test
 * builds a connection with scripted or a session with scripted_session, issues commands, and
 * compares the results, the unsolicited queue and the bytes collected in st->written. Since the
 * replies exist before the commands, the tags in a script must match the ones the client will
 * count out: a1, then a2. Several tests also vary the chunk size of the reads, because results
 * must not depend on where the input is split.
 */
#include <gtest/gtest.h>

#include "script_stream.hpp"
#include "tarvion/imap/base64.hpp"
#include "tarvion/imap/client.hpp"

namespace tarvion::imap {
namespace {

using testing::ScriptState;
using testing::scripted;
using testing::scripted_session;

// The tag counter passes from the connection to the session at login, so SELECT goes out as a2 and
// tag() answers the last number used.
TEST(Client, TagsCountFromOne) {
  std::shared_ptr<ScriptState> st;
  auto c = scripted("a1 OK [CAPABILITY IMAP4rev1] Logged in\r\n* 0 EXISTS\r\na2 OK [READ-WRITE] Select\r\n", st);
  auto s = session_login(std::move(c), "jan", "tajne");
  ASSERT_TRUE(s);
  auto box = imap_select(*s, "INBOX");
  ASSERT_TRUE(box);
  EXPECT_EQ(st->written, "a1 LOGIN \"jan\" \"tajne\"\r\na2 SELECT \"INBOX\"\r\n");
  EXPECT_EQ(s->tag(), 2u);
}

// A refusal keeps its response code apart from its words: what it was is read from the code.
TEST(Client, CompletionsWithoutText) {
  struct Row {
    const char* reply;
    const char* text;
    // Rows that leave this out expect an empty code, so a code must not appear in errors without
    // one.
    const char* code = "";
  } rows[] = {
      {"a1 NO\r\n", "No Response: no explanation given"},
      {"a1 BAD\r\n", "Bad Response: no explanation given"},
      {"a1 NO [TRYCREATE] No such mailbox\r\n", "No Response: No such mailbox", "TRYCREATE"},
      {"a1 NO [NONEXISTENT] Mailbox doesn't exist: X\r\n", "No Response: Mailbox doesn't exist: X", "NONEXISTENT"},
      {"a1 BAD [CLIENTBUG] Unknown command\r\n", "Bad Response: Unknown command", "CLIENTBUG"},
      {"* BYE going\r\n", "Connection Lost"},
      {"a1 BYE odd\r\n", "Unable to parse status response"},
      {"a9 OK stray\r\n", "Encountered unexpected parse response"},
      {"a1 O", "Connection Lost"},
      {"* 1 EXISTS\r\nnonsense here\r\n", "Unable to parse status response"},
  };
  for (const auto& row : rows) {
    std::shared_ptr<ScriptState> st;
    auto c = scripted(row.reply, st);
    auto r = imap_command(c, "NOOP");
    ASSERT_FALSE(r) << row.reply;
    EXPECT_EQ(imap_error_text(r.error()), row.text) << row.reply;
    EXPECT_EQ(r.error().code, row.code) << row.reply;
  }
}

TEST(Client, SessionStaysUsableAfterNo) {
  std::shared_ptr<ScriptState> st;
  auto s = scripted_session("a1 NO [NONEXISTENT] Mailbox doesn't exist: X\r\n* 1 EXISTS\r\na2 OK done\r\n", st);
  // The refused SELECT must read up to its own completion and no further; otherwise the second one
  // would start on the wrong line.
  EXPECT_FALSE(imap_select(s, "X"));
  auto again = imap_select(s, "INBOX");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->exists, 1u);
}

// An EXISTS in the middle of a FETCH reply is no record and no fault: it lands in the queue with
// its count, 3, as the number.
TEST(Client, FetchQueuesExistsAndAnswersRecords) {
  std::shared_ptr<ScriptState> st;
  auto s = scripted_session("* 1 FETCH (UID 5 FLAGS (\\Seen))\r\n* 3 EXISTS\r\na1 OK Fetch completed.\r\n", st);
  auto r = imap_uid_fetch(s, "5", "(UID FLAGS)");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->size(), 1u);
  EXPECT_EQ(*(*r)[0].uid, 5u);
  ASSERT_EQ(s.unsolicited().size(), 1u);
  EXPECT_EQ(s.unsolicited()[0].number, 3u);
  EXPECT_EQ(st->written, "a1 UID FETCH 5 (UID FLAGS)\r\n");
}

// Arguments are checked before a tag is taken or a byte written, so tag() stays 0 through every
// refusal here. An empty message set is no error: it answers an empty list without asking the
// server.
TEST(Client, RejectedArgumentsSendNothing) {
  std::shared_ptr<ScriptState> st;
  auto s = scripted_session("", st);
  auto empty = imap_uid_fetch(s, "", "(UID)");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
  auto space = imap_uid_fetch(s, "1 2", "(UID)");
  ASSERT_FALSE(space);
  EXPECT_EQ(space.error().character, ' ');
  auto cr = session_fetch(s, "1:2", "(UID)\r");
  ASSERT_FALSE(cr);
  EXPECT_EQ(cr.error().character, '\r');
  // The line break would end NOOP and make the rest a second command on the wire, so the text is
  // refused as a whole.
  auto injected = imap_command(s, "NOOP\r\na2 DELETE INBOX");
  ASSERT_FALSE(injected);
  EXPECT_EQ(injected.error().kind, ImapErrorKind::Validate);
  // Both credentials are bad; the reported character shows that the user name is checked first.
  auto user = session_login(scripted("", st), "jan\r", "x\n");
  ASSERT_FALSE(user);
  EXPECT_EQ(imap_error_text(user.error().error), "Invalid character in input: '\\r'");
  // A failed login hands the connection back inside the error, here with its counter untouched.
  EXPECT_EQ(user.error().connection.tag(), 0u);
  EXPECT_EQ(s.tag(), 0u);
  EXPECT_EQ(st->written, "");
}

// A NUL would travel inside a literal and a server may cut the name at it: "INBOX\0x"
// would select INBOX. No argument carries a control character.
TEST(Client, ControlCharactersInArgumentsSendNothing) {
  using namespace std::string_literals;
  std::shared_ptr<ScriptState> st;
  auto s = scripted_session("", st);
  // The s suffix preserves the NULs. One session serves every round because a refused argument
  // leaves its tag at 0.
  for (std::string bad : {"INBOX\0x"s, "INBOX\x01"s, "Tab\tName"s, "Del\x7f"s, "\0"s}) {
    auto sel = imap_select(s, bad);
    ASSERT_FALSE(sel) << bad;
    EXPECT_EQ(sel.error().kind, ImapErrorKind::Validate);
    // A string part is checked just as a whole argument is, even though it could have been sent as
    // a literal.
    auto parts = imap_command_parts(s, {CommandPart::raw("STATUS "), CommandPart::string(bad)});
    EXPECT_FALSE(parts) << bad;
    EXPECT_EQ(s.tag(), 0u) << bad;
  }
  auto raw = imap_command(s, "NOOP\0"s);
  ASSERT_FALSE(raw);
  EXPECT_EQ(raw.error().character, '\0');
  auto login = session_login(scripted("", st), "jan", "hes\0lo"s);
  EXPECT_FALSE(login);
  EXPECT_EQ(s.tag(), 0u);
  EXPECT_EQ(st->written, "");
}

TEST(Client, LiteralAcrossManyLinesAndChunks) {
  // The body holds lines that look like an EXISTS and like the completion a1. A reader that looked
  // for line ends instead of counting the announced bytes would stop early or queue the EXISTS.
  std::string body = "Subject: hi\r\n\r\nline 1\r\nline 2\r\n* 9 EXISTS\r\na1 OK not the end\r\n";
  std::string reply = "* 1 FETCH (UID 7 BODY[] {" + std::to_string(body.size()) + "}\r\n" + body + ")\r\na1 OK done\r\n";
  // One byte at a time splits the "{n}" header and each CRLF; 8192 takes the whole reply in one
  // read.
  for (std::size_t chunk : {1u, 5u, 8192u}) {
    std::shared_ptr<ScriptState> st;
    auto s = scripted_session(reply, st, chunk);
    auto r = imap_uid_fetch(s, "7", "(UID BODY[])");
    ASSERT_TRUE(r) << imap_error_text(r.error());
    ASSERT_EQ(r->size(), 1u);
    EXPECT_EQ(*(*r)[0].body(), body);
    EXPECT_TRUE(s.unsolicited().empty());
  }
}

// At 65536 bytes a read, the 200000-byte literal takes at least four reads to arrive.
TEST(Client, LargeLiteralIsReadWhole) {
  std::string body(200000, 'x');
  std::string reply = "* 1 FETCH (BODY[] {200000}\r\n" + body + ")\r\na1 OK done\r\n";
  std::shared_ptr<ScriptState> st;
  auto s = scripted_session(reply, st, 65536);
  auto r = session_fetch(s, "1", "BODY.PEEK[]");
  ASSERT_TRUE(r);
  EXPECT_EQ((*r)[0].body()->size(), 200000u);
}

TEST(Client, RepliesAndLiteralsAreBounded) {
  // The first three limits are 1000 bytes for a literal, 4000 for a reply and 3000 for a line; the
  // inputs below exceed one after another.
  ImapLimits small{1000, 4000, 3000, 4};
  std::shared_ptr<ScriptState> st;
  auto conn = [&](std::string input) { return scripted(std::move(input), st, 1 << 20, small); };
  // The script holds the announcement but no body. TooLarge instead of a lost connection shows
  // that the size is refused before the body is read.
  auto lit = conn("* 1 FETCH (BODY[] {1001}\r\n");
  auto r1 = imap_command(lit, "FETCH 1 BODY[]");
  ASSERT_FALSE(r1);
  EXPECT_EQ(r1.error().kind, ImapErrorKind::TooLarge);
  std::string many;
  // Each line is 12 bytes, so 500 of them make 6000, with no single line near its own limit.
  for (int i = 0; i < 500; ++i) many += "* 1 EXISTS\r\n";
  auto big = conn(many);
  auto r2 = imap_command(big, "NOOP");
  ASSERT_FALSE(r2);
  EXPECT_EQ(imap_error_text(r2.error()), "the reply exceeds the limit of 4000 bytes");
  // 3500 bytes without a line end pass the line limit but stay below the reply limit of 4000.
  auto line = conn(std::string(3500, 'z'));
  auto r3 = imap_command(line, "NOOP");
  ASSERT_FALSE(r3);
  EXPECT_EQ(imap_error_text(r3.error()), "a line exceeds the limit of 3000 bytes");
}

// The literal announces 100 bytes and the input ends long before that; the partial record is not
// handed out.
TEST(Client, EndOfStreamInTheMiddle) {
  std::shared_ptr<ScriptState> st;
  auto s = scripted_session("* 1 FETCH (BODY[] {100}\r\nonly a few bytes", st);
  auto r = session_fetch(s, "1", "BODY[]");
  ASSERT_FALSE(r);
  EXPECT_EQ(imap_error_text(r.error()), "Connection Lost");
}

TEST(Client, IoErrorsPassThrough) {
  std::shared_ptr<ScriptState> st;
  auto c = scripted("* OK", st);
  // Set after scripted(), which fills in st. The stream then fails instead of ending, and both the
  // text and the number must reach the caller unchanged.
  st->error_at_end = IoError{"Connection timed out (os error 110)", 110};
  auto r = imap_command(c, "NOOP");
  ASSERT_FALSE(r);
  EXPECT_EQ(imap_error_text(r.error()), "Connection timed out (os error 110)");
  EXPECT_EQ(r.error().os_error, 110);
}

// A bare line feed ends a line as well. Lines are appended to buf, and the answer is the length of
// the new one: 11, then 6. With reads of 3 bytes, the fourth read reaches byte 12, one past the
// first line, and that byte must not be lost.
TEST(Client, ReadLineKeepsWhatFollows) {
  std::shared_ptr<ScriptState> st;
  auto c = scripted("* OK ready\n+ go\r\n", st, 3);
  std::string buf;
  EXPECT_EQ(*imap_read_line(c, buf), 11u);
  EXPECT_EQ(*imap_read_line(c, buf), 6u);
  EXPECT_EQ(buf, "* OK ready\n+ go\r\n");
  auto end = imap_read_line(c, buf);
  ASSERT_FALSE(end);
  EXPECT_EQ(end.error().kind, ImapErrorKind::ConnectionLost);
}

// Lengths count bytes, not letters: "jožo" is 5 and "heslo-ľšč" is 12. Each literal waits for its
// own "+" line, and the untagged CAPABILITY before the second one must not be taken for it.
TEST(Client, EightBitCredentialsTravelAsLiterals) {
  std::shared_ptr<ScriptState> st;
  std::vector<std::string> trace;
  auto c = scripted("+ OK\r\n* CAPABILITY IMAP4rev1\r\n+ OK\r\na1 OK Logged in\r\n", st);
  c.set_trace([&](TraceDirection d, std::string_view t) {
    trace.push_back((d == TraceDirection::Sent ? "C: " : "S: ") + std::string(t));
  });
  auto s = session_login(std::move(c), "jožo", "heslo-ľšč");
  ASSERT_TRUE(s) << imap_error_text(s.error().error);
  EXPECT_EQ(st->written, "a1 LOGIN {5}\r\njožo {12}\r\nheslo-ľšč\r\n");
  std::string all;
  for (const auto& t : trace) all += t + "\n";
  // Searching for the ASCII part of the password is enough to catch it in any traced line, sent or
  // received.
  EXPECT_EQ(all.find("heslo"), std::string::npos) << all;
  EXPECT_NE(all.find("C: <redacted>"), std::string::npos) << all;
}

TEST(Client, RefusedLiteralEndsWithTheCompletion) {
  std::shared_ptr<ScriptState> st;
  auto c = scripted("a1 NO [AUTHENTICATIONFAILED] Too long\r\n", st);
  auto s = session_login(std::move(c), "jožo", "x");
  ASSERT_FALSE(s);
  EXPECT_EQ(imap_error_text(s.error().error), "No Response: Too long");
  // The server answered NO instead of "+", so the announced five bytes must not follow.
  EXPECT_EQ(st->written, "a1 LOGIN {5}\r\n");
}

TEST(Client, PasswordsNeverReachTheTrace) {
  std::shared_ptr<ScriptState> st;
  std::string all;
  auto c = scripted("a1 NO [AUTHENTICATIONFAILED] Authentication failed.\r\n", st);
  c.set_trace([&](TraceDirection, std::string_view t) { all.append(t).append("\n"); });
  // The quote inside the password is escaped on the wire. Redaction that stopped at the first
  // quote character would leave "Heslo" in the trace.
  auto s = session_login(std::move(c), "jan", "Tajne\"Heslo");
  ASSERT_FALSE(s);
  EXPECT_EQ(all, "a1 LOGIN \"jan\" <redacted>\na1 NO [AUTHENTICATIONFAILED] Authentication failed.\n");
}

// What one AUTHENTICATE exchange leaves behind. Keeping st here lets a test read the sent bytes
// after the connection has moved into the result.
struct AuthRun {
  std::shared_ptr<ScriptState> st;
  std::vector<std::string> challenges;
  std::expected<ImapSession, LoginFailure> result;
};

// The default answer is split into pieces because a hex escape takes every hex digit after it:
// "\x01auth" would swallow the "a".
AuthRun authenticate(std::string server, std::string answer = "user=u\x01" "auth=Bearer t\x01\x01") {
  std::shared_ptr<ScriptState> st;
  auto c = scripted(std::move(server), st);
  std::vector<std::string> seen;
  // Notes each decoded challenge and gives the same answer to all of them; the client does the
  // base64 coding.
  auto r = session_authenticate(std::move(c), "XOAUTH2", [&](std::string_view ch) {
    seen.emplace_back(ch);
    return answer;
  });
  return AuthRun{st, seen, std::move(r)};
}

// A "+" line counts as an empty challenge with or without the space after it, and the callback is
// still asked once.
TEST(Authenticate, EmptyChallenges) {
  for (const char* cont : {"+ \r\n", "+\r\n"}) {
    auto run = authenticate(std::string(cont) + "* CAPABILITY IMAP4rev1\r\na1 OK Logged in\r\n");
    ASSERT_TRUE(run.result) << cont;
    ASSERT_EQ(run.challenges.size(), 1u);
    EXPECT_EQ(run.challenges[0], "");
    EXPECT_EQ(run.st->written, "a1 AUTHENTICATE XOAUTH2\r\n" + base64_encode("user=u\x01" "auth=Bearer t\x01\x01") + "\r\n");
  }
}

TEST(Authenticate, ChallengeIsDecoded) {
  // The notice before the "+" line is passed over. The server then refuses after the empty answer,
  // and the connection comes back with tag 1 already used.
  auto run = authenticate("* OK hi\r\n+ " + base64_encode("{\"status\":\"401\"}") + "\r\na1 NO [AUTHENTICATIONFAILED] nope\r\n",
                          "");
  ASSERT_FALSE(run.result);
  EXPECT_EQ(run.challenges.at(0), "{\"status\":\"401\"}");
  EXPECT_EQ(imap_error_text(run.result.error().error), "No Response: nope");
  EXPECT_EQ(run.st->written, "a1 AUTHENTICATE XOAUTH2\r\n\r\n");  // an empty response is an empty line
  EXPECT_EQ(run.result.error().connection.tag(), 1u);
}

TEST(Authenticate, BadContinuations) {
  // "abc" has the wrong length for base64 and "!!!!" is outside its alphabet. In "\xc3\x28" the
  // first byte opens a two-byte UTF-8 sequence that the second does not continue. In the last row
  // the client gives up on endless challenges by itself; running out of input would read
  // "Connection Lost".
  struct Row {
    const char* server;
    const char* text;
  } rows[] = {
      {"+ abc\n", "Unable to parse authentication response"},
      {"+ !!!!\r\n", "Unable to parse authentication response"},
      {"+ \xc3\x28\r\n", "Unable to parse data as UTF-8 text"},
      {"", "Connection Lost"},
      {"+ \r\n+ \r\n+ \r\n+ \r\n+ \r\n+ \r\n+ \r\n+ \r\n+ \r\n+ \r\n+ \r\n+ \r\n+ \r\n+ \r\n+ \r\n+ \r\n+ \r\n",
       "Unable to parse authentication response"},
  };
  for (const auto& row : rows) {
    auto run = authenticate(row.server);
    ASSERT_FALSE(run.result) << row.server;
    EXPECT_EQ(imap_error_text(run.result.error().error), row.text) << row.server;
  }
}

// The counter belongs to the connection, so a second attempt on the one handed back uses a2.
// "YQ==" and "Yg==" are the answers "a" and "b".
TEST(Authenticate, RetryOnTheSameConnectionTakesTheNextTag) {
  std::shared_ptr<ScriptState> st;
  auto c = scripted("+ \r\na1 NO refused\r\n+ \r\na2 OK welcome\r\n", st);
  auto first = session_authenticate(std::move(c), "XOAUTH2", [](std::string_view) { return std::string("a"); });
  ASSERT_FALSE(first);
  auto second = session_authenticate(std::move(first.error().connection), "XOAUTH2",
                                     [](std::string_view) { return std::string("b"); });
  ASSERT_TRUE(second);
  EXPECT_EQ(st->written, "a1 AUTHENTICATE XOAUTH2\r\nYQ==\r\na2 AUTHENTICATE XOAUTH2\r\nYg==\r\n");
}

TEST(Authenticate, SaslResponsesNeverReachTheTrace) {
  std::shared_ptr<ScriptState> st;
  std::string all;
  auto c = scripted("+ \r\na1 OK welcome\r\n", st);
  c.set_trace([&](TraceDirection, std::string_view t) { all.append(t).append("\n"); });
  auto s = session_authenticate(std::move(c), "XOAUTH2", [](std::string_view) { return std::string("token-123"); });
  ASSERT_TRUE(s);
  // The command and the server's lines stay readable; the answer is replaced as a whole, so its
  // base64 form does not show either.
  EXPECT_EQ(all, "a1 AUTHENTICATE XOAUTH2\n+ \n<redacted>\na1 OK welcome\n");
}

// The empty reference name goes out as a quoted "", while the pattern is sent as given. The EXISTS
// in between is queued, not listed.
TEST(Client, ListReply) {
  std::shared_ptr<ScriptState> st;
  auto s = scripted_session("* LIST (\\HasNoChildren \\Drafts) \"/\" Drafts\r\n* 2 EXISTS\r\na1 OK List\r\n", st);
  auto r = parse_list_reply(s, "*");
  ASSERT_TRUE(r);
  EXPECT_EQ((*r)[0].name, "Drafts");
  EXPECT_EQ(st->written, "a1 LIST \"\" *\r\n");
  EXPECT_EQ(s.unsolicited().size(), 1u);
}

// Several SEARCH lines merge into one ordered set, so the repeated 2 appears once.
TEST(Client, SearchSet) {
  std::shared_ptr<ScriptState> st;
  auto s = scripted_session("* SEARCH 4 2\r\n* SEARCH 2\r\na1 OK Search\r\n", st);
  auto r = session_uid_search(s, "SINCE 05-Mar-2024");
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, (std::set<std::uint32_t>{2, 4}));
  EXPECT_EQ(st->written, "a1 UID SEARCH SINCE 05-Mar-2024\r\n");
}

// A record as plain values, to compare what the two FETCH readers give.
std::string record_text(const FetchRecord& r) {
  // An absent uid or size becomes "-", which keeps it apart from a zero. A record with just UID 5
  // starts "1 uid=5 size=- flags=".
  std::string out = std::to_string(r.message) + " uid=" + (r.uid ? std::to_string(*r.uid) : "-") +
                    " size=" + (r.size ? std::to_string(*r.size) : "-") + " flags=";
  for (const auto& f : r.flags) out += flag_atom(f) + ",";
  for (const auto& a : r.attributes) out += " [" + std::string(a.name) + "=" + std::string(a.data.value_or("NIL")) + "]";
  return out;
}

// session_fetch collects the whole reply and session_fetch_each hands records over as they come;
// both must agree on records, queue length, sent bytes and errors.
TEST(Client, FetchEachGivesWhatTheWholeReplyGives) {
  const std::string header = "Subject: a\r\nFrom: b\r\n\r\n";
  const std::string lit = "{" + std::to_string(header.size()) + "}\r\n" + header;
  const char* ok_tail = "a1 OK Fetch completed.\r\n";
  // In order: a good reply with other data mixed in, one without records, a SEARCH that does not
  // belong, a broken FETCH in the middle, the same stray SEARCH before a NO, a foreign tag, input
  // cut inside a literal, and an unknown completion status.
  const std::string rows[] = {
      "* 1 FETCH (UID 5 FLAGS (\\Seen $Junk) RFC822.SIZE 40 BODY[HEADER.FIELDS (SUBJECT)] " + lit + ")\r\n" +
          "* 3 EXISTS\r\n* OK still working\r\n* 2 FETCH (UID 6 FLAGS () BODY[HEADER] NIL)\r\n" + ok_tail,
      std::string(ok_tail),
      "* 1 FETCH (UID 5)\r\n* SEARCH 4\r\n* 2 FETCH (UID 6)\r\n" + std::string(ok_tail),
      "* 1 FETCH (UID 5)\r\n* 2 FETCH (UID\r\n* 3 FETCH (UID 7)\r\n" + std::string(ok_tail),
      "* 1 FETCH (UID 5)\r\n* SEARCH 4\r\na1 NO [SERVERBUG] broken\r\n",
      "* 1 FETCH (UID 5)\r\na7 OK not ours\r\n",
      "* 1 FETCH (UID 5)\r\n* 2 FETCH (BODY[] {50}\r\nshort",
      "* 1 FETCH (UID 5)\r\na1 PARTLY\r\n",
  };
  for (const std::string& reply : rows) {
    // The chunk sizes put read borders inside tags, numbers and literals, and the largest takes
    // the whole reply at once.
    for (std::size_t chunk : {1u, 7u, 1u << 20}) {
      std::shared_ptr<ScriptState> whole_st, each_st;
      auto whole_s = scripted_session(reply, whole_st, chunk);
      auto each_s = scripted_session(reply, each_st, chunk);
      auto whole = session_fetch(whole_s, "1:3", "(UID FLAGS)");
      std::vector<std::string> got;
      auto each = session_fetch_each(each_s, "1:3", "(UID FLAGS)", [&](FetchRecord& r) { got.push_back(record_text(r)); });
      EXPECT_EQ(each_st->written, whole_st->written);
      EXPECT_EQ(each_s.unsolicited().size(), whole_s.unsolicited().size()) << reply;
      ASSERT_EQ(bool(each), bool(whole)) << reply << " chunk " << chunk;
      if (!whole) {
        EXPECT_EQ(each.error().kind, whole.error().kind) << reply;
        EXPECT_EQ(imap_error_text(each.error()), imap_error_text(whole.error())) << reply;
        // On a failure the callback may already have had the records before the fault, which the
        // other reader does not return, so they are not compared.
        continue;
      }
      std::vector<std::string> want;
      for (const auto& r : *whole) want.push_back(record_text(r));
      EXPECT_EQ(got, want) << reply;
    }
  }
}

TEST(Client, FetchEachHandsOverBeforeTheReplyEnds) {
  std::string reply;
  // Message i has UID i + 100, so the callback can check that number and UID still belong
  // together.
  for (int i = 1; i <= 50; ++i) reply += "* " + std::to_string(i) + " FETCH (UID " + std::to_string(i + 100) + ")\r\n";
  reply += "a1 OK done\r\n";
  std::shared_ptr<ScriptState> st;
  auto s = scripted_session(reply, st, 64);
  std::vector<std::size_t> read_when;
  auto r = imap_uid_fetch_each(s, "101:150", "(UID)", [&](FetchRecord& rec) {
    EXPECT_EQ(*rec.uid, 100 + rec.message);
    // st->pos is how far the script has been read at the moment of the call.
    read_when.push_back(st->pos);
  });
  ASSERT_TRUE(r);
  ASSERT_EQ(read_when.size(), 50u);
  // The first response is 21 bytes and fits in the first 64-byte read, so its record must arrive
  // before a second read is complete.
  EXPECT_LT(read_when.front(), 128u);
  EXPECT_EQ(st->written, "a1 UID FETCH 101:150 (UID)\r\n");
  // The whole reply stays bounded, not only each response.
  ImapLimits small{1000, 400, 3000, 4};
  // The responses are 21 or 22 bytes each, far below any limit, but together they pass 400 bytes.
  auto bounded = ImapSession(scripted(reply, st, 64, small));
  auto over = session_fetch_each(bounded, "1:50", "(UID)", [](FetchRecord&) {});
  ASSERT_FALSE(over);
  EXPECT_EQ(imap_error_text(over.error()), "the reply exceeds the limit of 400 bytes");
  // An empty set succeeds without calling back, even on a session whose last fetch failed.
  auto none = session_fetch_each(bounded, "", "(UID)", [](FetchRecord&) { ADD_FAILURE(); });
  EXPECT_TRUE(none);
}

}  // namespace
}  // namespace tarvion::imap

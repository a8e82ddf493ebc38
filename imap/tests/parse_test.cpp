/*
 * Runs parse_response over single responses and checks the three outcomes: Complete with a typed
 * response and the number of bytes consumed, Incomplete when more input is needed, and Failed for
 * text that can never become valid. A table covers the response types, and further tests cut valid
 * input at each byte, feed malformed lines, place two responses in one buffer and nest brackets
 * very deeply. Parsed responses hold string views, so each test keeps input and arena alive while
 * it looks at the result.
 */
#include <gtest/gtest.h>

#include <functional>

#include "tarvion/imap/response.hpp"

namespace tarvion::imap {
namespace {

ParseOutcome parse(std::string_view in, StringArena& arena) { return parse_response(in, arena); }

TEST(ParseResponse, Table) {
  struct Row {
    const char* name;
    std::string input;
    // Calls std::get for the expected alternative, so a response of the wrong type throws and
    // fails the test. An ASSERT inside a check leaves only that lambda, and the rows after it
    // still run.
    std::function<void(const Response&)> check;
  };
  const Row rows[] = {
      {"tagged ok with code", "a1 OK [READ-WRITE] SELECT completed\r\n",
       [](const Response& r) {
         auto& t = std::get<Tagged>(r);
         EXPECT_EQ(t.tag, "a1");
         EXPECT_EQ(t.status.status, StatusKind::Ok);
         ASSERT_TRUE(t.status.code);
         EXPECT_EQ(t.status.code->kind, CodeKind::ReadWrite);
         EXPECT_EQ(t.status.text, "SELECT completed");
       }},
      {"tagged no without text, bare LF", "a7 NO\n",
       [](const Response& r) {
         auto& t = std::get<Tagged>(r);
         EXPECT_EQ(t.status.status, StatusKind::No);
         EXPECT_EQ(t.status.text, "");
       }},
      {"uidvalidity", "* OK [UIDVALIDITY 3857529045] UIDs valid\r\n",
       [](const Response& r) {
         auto& c = *std::get<Untagged>(r).status.code;
         EXPECT_EQ(c.kind, CodeKind::UidValidity);
         // Above the signed 32-bit maximum of 2147483647, so the number has to be held unsigned.
         EXPECT_EQ(c.number, 3857529045u);
       }},
      {"permanentflags", "* OK [PERMANENTFLAGS (\\Deleted \\Seen \\*)] Limited\r\n",
       [](const Response& r) {
         auto& c = *std::get<Untagged>(r).status.code;
         EXPECT_EQ(c.kind, CodeKind::PermanentFlags);
         EXPECT_EQ(c.atoms, (std::vector<std::string_view>{"\\Deleted", "\\Seen", "\\*"}));
       }},
      {"copyuid", "a3 OK [COPYUID 38505 304,319:320 3956:3958] Done\r\n",
       [](const Response& r) {
         auto& c = *std::get<Tagged>(r).status.code;
         EXPECT_EQ(c.kind, CodeKind::CopyUid);
         EXPECT_EQ(c.number, 38505u);
         // UID sets stay as text and are not expanded. Both sides name three messages here: 304,
         // 319, 320 and 3956 to 3958.
         EXPECT_EQ(c.uids, "304,319:320");
         EXPECT_EQ(c.new_uids, "3956:3958");
       }},
      {"unknown code keeps its text", "* OK [MAILBOXID (F2212ea87)] Id\r\n",
       [](const Response& r) {
         auto& c = *std::get<Untagged>(r).status.code;
         EXPECT_EQ(c.kind, CodeKind::Other);
         EXPECT_EQ(c.name, "MAILBOXID");
         // An unknown code is no error: its name is split off and the rest is kept verbatim,
         // brackets included.
         EXPECT_EQ(c.text, "(F2212ea87)");
       }},
      {"highestmodseq beyond 32 bits", "* OK [HIGHESTMODSEQ 715194045007] Highest\r\n",
       [](const Response& r) {
         auto& c = *std::get<Untagged>(r).status.code;
         EXPECT_EQ(c.kind, CodeKind::HighestModSeq);
         // Mod-sequences have a field of their own because they outgrow 32 bits; this value is far
         // beyond 4294967295.
         EXPECT_EQ(c.modseq, 715194045007u);
       }},
      {"nomodseq", "* OK [NOMODSEQ] Sorry, this mailbox format doesn't support modsequences\r\n",
       [](const Response& r) { EXPECT_EQ(std::get<Untagged>(r).status.code->kind, CodeKind::NoModSeq); }},
      {"vanished earlier, ranges either way round", "* VANISHED (EARLIER) 41,43:116,300:118\r\n",
       [](const Response& r) {
         auto& v = std::get<Vanished>(r);
         EXPECT_TRUE(v.earlier);
         // A single UID becomes a range with equal ends, and 300:118 is turned round to 118 to
         // 300. The ranges keep the order of the reply.
         EXPECT_EQ(v.uids, (std::vector<UidRange>{{41, 41}, {43, 116}, {118, 300}}));
       }},
      {"vanished of the moment", "* vanished 4294967295\r\n",
       [](const Response& r) {
         auto& v = std::get<Vanished>(r);
         EXPECT_FALSE(v.earlier);
         // The largest 32-bit value is still a valid UID.
         EXPECT_EQ(v.uids, (std::vector<UidRange>{{4294967295u, 4294967295u}}));
       }},
      {"enabled", "* ENABLED QRESYNC CONDSTORE\r\n",
       [](const Response& r) {
         auto& c = std::get<Capability>(r);
         // ENABLED and CAPABILITY share one type, and this flag tells them apart.
         EXPECT_TRUE(c.enabled);
         EXPECT_EQ(c.names, (std::vector<std::string_view>{"QRESYNC", "CONDSTORE"}));
       }},
      {"malformed known code falls back to text", "* OK [UIDNEXT x] hm\r\n",
       [](const Response& r) {
         auto& c = *std::get<Untagged>(r).status.code;
         // A bad argument inside a known code costs only the code, not the response: the status
         // line still parses, and the kind drops to Other so that nobody reads a number that was
         // never there.
         EXPECT_EQ(c.kind, CodeKind::Other);
         EXPECT_EQ(c.text, "x");
       }},
      {"capability code", "a1 OK [CAPABILITY IMAP4rev1 MOVE UIDPLUS] Logged in\r\n",
       [](const Response& r) {
         EXPECT_EQ(std::get<Tagged>(r).status.code->atoms,
                   (std::vector<std::string_view>{"IMAP4rev1", "MOVE", "UIDPLUS"}));
       }},
      {"exists", "* 23 EXISTS\r\n", [](const Response& r) { EXPECT_EQ(std::get<Exists>(r).count, 23u); }},
      {"recent", "* 5 RECENT\r\n", [](const Response& r) { EXPECT_EQ(std::get<Recent>(r).count, 5u); }},
      {"expunge", "* 44 EXPUNGE\r\n", [](const Response& r) { EXPECT_EQ(std::get<Expunge>(r).message, 44u); }},
      {"flags", "* FLAGS (\\Answered \\Flagged $Forwarded)\r\n",
       [](const Response& r) {
         EXPECT_EQ(std::get<Flags>(r).flags, (std::vector<std::string_view>{"\\Answered", "\\Flagged", "$Forwarded"}));
       }},
      {"search with trailing space", "* SEARCH 2 84 882 \r\n",
       [](const Response& r) { EXPECT_EQ(std::get<Search>(r).ids, (std::vector<std::uint32_t>{2, 84, 882})); }},
      {"empty search", "* SEARCH\r\n", [](const Response& r) { EXPECT_TRUE(std::get<Search>(r).ids.empty()); }},
      {"search with modseq", "* SEARCH 2 5 (MODSEQ 917162500)\r\n",
       [](const Response& r) {
         EXPECT_EQ(std::get<Search>(r).ids.size(), 2u);
         // The mod-sequence is kept apart from the ids, which is why only two ids are counted
         // above.
         EXPECT_EQ(*std::get<Search>(r).modseq, 917162500u);
       }},
      {"status", "* STATUS \"Sent Items\" (MESSAGES 231 UIDNEXT 44292 UNSEEN 3)\r\n",
       [](const Response& r) {
         auto& s = std::get<MailboxStatus>(r);
         EXPECT_EQ(s.mailbox, "Sent Items");
         ASSERT_EQ(s.attributes.size(), 3u);
         EXPECT_EQ(s.attributes[0], (StatusAttribute{StatusItem::Messages, "MESSAGES", 231}));
         EXPECT_EQ(s.attributes[2].item, StatusItem::Unseen);
       }},
      {"list with special use", "* LIST (\\HasNoChildren \\Sent) \"/\" Sent\r\n",
       [](const Response& r) {
         auto& l = std::get<ListItem>(r);
         EXPECT_FALSE(l.lsub);
         EXPECT_EQ(l.attributes, (std::vector<std::string_view>{"\\HasNoChildren", "\\Sent"}));
         EXPECT_EQ(*l.delimiter, "/");
         EXPECT_EQ(l.mailbox, "Sent");
       }},
      {"list with NIL delimiter and escaped name", "* LSUB () NIL \"a \\\"b\\\" \\\\c\"\r\n",
       [](const Response& r) {
         auto& l = std::get<ListItem>(r);
         EXPECT_TRUE(l.lsub);
         EXPECT_FALSE(l.delimiter);
         // The quoted form is decoded: each backslash pair gives one character, so the name holds
         // plain quotes and a single backslash.
         EXPECT_EQ(l.mailbox, "a \"b\" \\c");
       }},
      {"list with literal name and extended data", "* LIST (\\Noselect) \".\" {5}\r\nfo)o{ (\"CHILDINFO\" (\"SUBSCRIBED\"))\r\n",
       [](const Response& r) { EXPECT_EQ(std::get<ListItem>(r).mailbox, "fo)o{"); }},
      {"capability", "* CAPABILITY IMAP4rev1 LITERAL+ AUTH=PLAIN\r\n",
       [](const Response& r) { EXPECT_EQ(std::get<Capability>(r).names.size(), 3u); }},
      {"other untagged", "* ID (\"name\" \"Dovecot\")\r\n",
       [](const Response& r) {
         EXPECT_EQ(std::get<OtherUntagged>(r).name, "ID");
         EXPECT_EQ(std::get<OtherUntagged>(r).raw, "(\"name\" \"Dovecot\")");
       }},
      {"numbered reply with an unknown word", "* 2 EXPUNGED\r\n",
       [](const Response& r) {
         auto& o = std::get<OtherUntagged>(r);
         // The keyword must match as a whole. EXPUNGED begins with EXPUNGE, but reading it as one
         // would make a client drop message 2.
         EXPECT_EQ(o.name, "EXPUNGED");
         EXPECT_EQ(o.number, 2u);
         EXPECT_EQ(o.raw, "");
       }},
      {"numbered reply with values", "* 7 XWHATEVER (a {0}\r\n b) \"c\"\r\n",
       [](const Response& r) {
         auto& o = std::get<OtherUntagged>(r);
         EXPECT_EQ(o.number, 7u);
         // The raw text runs across the line break of the {0} literal and keeps the literal's
         // header; only the final line end is cut off.
         EXPECT_EQ(o.raw, "(a {0}\r\n b) \"c\"");
       }},
      {"unknown reply whose values do not read is kept as text", "* XNOTE (unbalanced \"quote\r\n",
       [](const Response& r) {
         auto& o = std::get<OtherUntagged>(r);
         EXPECT_EQ(o.name, "XNOTE");
         EXPECT_FALSE(o.number);
         // For an unknown name, values that cannot be read are kept as a plain line, whereas a
         // known response such as FETCH fails on bad values.
         EXPECT_EQ(o.raw, "(unbalanced \"quote");
       }},
      {"continuation with text", "+ Ready for literal data\r\n",
       [](const Response& r) { EXPECT_EQ(std::get<Continuation>(r).text, "Ready for literal data"); }},
      {"bare continuation", "+\r\n", [](const Response& r) { EXPECT_EQ(std::get<Continuation>(r).text, ""); }},
      {"fetch items", "* 12 FETCH (FLAGS (\\Seen) UID 4827 RFC822.SIZE 4286 INTERNALDATE \"17-Jul-1996 02:44:25 -0700\")\r\n",
       [](const Response& r) {
         auto& f = std::get<Fetch>(r);
         EXPECT_EQ(f.message, 12u);
         ASSERT_EQ(f.items.size(), 4u);
         EXPECT_EQ(f.items[0].kind, ItemKind::Flags);
         EXPECT_EQ(f.items[1].number, 4827u);
         EXPECT_EQ(f.items[2].kind, ItemKind::Rfc822Size);
         EXPECT_EQ(*f.items[3].data, "17-Jul-1996 02:44:25 -0700");
       }},
      {"body sections", "* 1 FETCH (BODY[HEADER.FIELDS (FROM \"X]Y\")] {8}\r\nFrom: a\n BODY[1.2.MIME]<0> NIL BODY[] \"\")\r\n",
       [](const Response& r) {
         auto& f = std::get<Fetch>(r);
         ASSERT_EQ(f.items.size(), 3u);
         EXPECT_EQ(f.items[0].section->part, SectionPart::Header);
         // The quoted X]Y in the field list holds a bracket that must not close the section. The
         // literal is exactly 8 bytes, its bare LF included.
         EXPECT_EQ(*f.items[0].data, "From: a\n");
         EXPECT_EQ(f.items[1].section->parts, (std::vector<std::uint32_t>{1, 2}));
         EXPECT_EQ(f.items[1].section->part, SectionPart::Mime);
         // An origin of 0 is present, which differs from having no origin at all.
         EXPECT_EQ(*f.items[1].origin, 0u);
         // NIL leaves the data empty as an optional, while the empty string two lines on is
         // present with no characters. Callers can tell a missing part from an empty one.
         EXPECT_FALSE(f.items[1].data);
         // BODY[] names the whole message, so it carries no section.
         EXPECT_FALSE(f.items[2].section);
         EXPECT_EQ(*f.items[2].data, "");
       }},
      {"structures kept raw", "* 2 FETCH (ENVELOPE (NIL \"s\" ((\"A\" NIL \"a\" \"b.c\")) NIL NIL NIL NIL NIL NIL NIL) "
                              "BODYSTRUCTURE (\"TEXT\" \"PLAIN\" (\"CHARSET\" \"US-ASCII\") NIL NIL \"7BIT\" 3 1) MODSEQ (624140003))\r\n",
       [](const Response& r) {
         auto& f = std::get<Fetch>(r);
         ASSERT_EQ(f.items.size(), 3u);
         EXPECT_EQ(f.items[0].kind, ItemKind::Envelope);
         EXPECT_TRUE(f.items[0].data->starts_with("(NIL \"s\""));
         EXPECT_EQ(f.items[1].kind, ItemKind::BodyStructure);
         // MODSEQ wraps its value in brackets, but the number is stored as for UID.
         EXPECT_EQ(f.items[2].number, 624140003u);
       }},
      {"rfc822 items", "* 3 FETCH (RFC822.HEADER {3}\r\nH\r\n RFC822.TEXT NIL rfc822 \"x\")\r\n",
       [](const Response& r) {
         auto& f = std::get<Fetch>(r);
         EXPECT_EQ(f.items[0].kind, ItemKind::Rfc822Header);
         // The 3 literal bytes include the CRLF, so the response goes on after it.
         EXPECT_EQ(*f.items[0].data, "H\r\n");
         EXPECT_FALSE(f.items[1].data);
         // Item names match in either case; this one was sent in lower case.
         EXPECT_EQ(f.items[2].kind, ItemKind::Rfc822);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    StringArena arena;
    auto out = parse(row.input, arena);
    // Stops the test here, because a check must not look at the response of a parse that did not
    // complete.
    ASSERT_EQ(out.state, ParseState::Complete) << "failed at " << out.error_at;
    // Catches a parser that stops early, for instance at a line end inside a literal.
    EXPECT_EQ(out.consumed, row.input.size());
    row.check(out.response);
  }
}

// A reader with partial input must be told to wait. Failed at any cut would make a slow but valid
// reply look broken.
TEST(ParseResponse, EveryProperPrefixIsIncomplete) {
  const std::string inputs[] = {
      "* 1 FETCH (UID 7 BODY[] {12}\r\nHello\r\nWorld FLAGS (\\Seen))\r\n",
      "* LIST (\\Noselect) NIL \"a\\\"b\"\r\n",
      "a12 OK [APPENDUID 1 9] done\r\n",
      "* SEARCH 1 2\r\n",
      "* VANISHED (EARLIER) 1:3,7\r\n",
  };
  for (const std::string& in : inputs) {
    // Starts with empty input and stops one byte short of the whole, so it also cuts between the
    // final CR and LF and inside the 12-byte literal, where a CRLF has already been seen.
    for (std::size_t n = 0; n < in.size(); ++n) {
      StringArena arena;
      auto out = parse(std::string_view(in).substr(0, n), arena);
      EXPECT_EQ(out.state, ParseState::Incomplete) << in << " cut at " << n;
    }
  }
}

// Each input has its final line end, so Incomplete would be wrong too: a reader would wait for
// bytes that cannot help. Among the edges are 4294967296, one more than 32 bits hold, a bare CR in
// a quoted string, UID 0, a star in a VANISHED range and a trailing comma.
TEST(ParseResponse, RejectsMalformed) {
  const char* inputs[] = {
      "a1 MAYBE fine\r\n",
      "* 3 FETCH UID 4\r\n",
      "* 3 FETCH (UID x)\r\n",
      "* STATUS INBOX (MESSAGES)\r\n",
      "* 4294967296 EXISTS\r\n",
      "* 1 FETCH (BODY[] \"a\rb\")\r\n",
      "* LIST () \"/\"\r\n",
      "\r\n",
      "* VANISHED 0\r\n",
      "* VANISHED 3:*\r\n",
      "* VANISHED 3,\r\n",
      "* VANISHED (LATER) 1\r\n",
      "* VANISHED\r\n",
  };
  for (const char* in : inputs) {
    StringArena arena;
    EXPECT_EQ(parse(in, arena).state, ParseState::Failed) << in;
  }
}

TEST(ParseResponse, ConsumesOneResponseOnly) {
  StringArena arena;
  auto out = parse("* 1 EXISTS\r\n* 2 RECENT\r\n", arena);
  ASSERT_EQ(out.state, ParseState::Complete);
  // The first response is 10 characters plus CRLF. The caller finds the next one by parsing again
  // from this offset.
  EXPECT_EQ(out.consumed, 12u);
}

}  // namespace
}  // namespace tarvion::imap

namespace tarvion::imap {
namespace {

TEST(ParseResponse, DeepNestingFailsInsteadOfRecursingForEver) {
  // The brackets balance, so it is the depth that is on trial. Without a limit, 100000 nested
  // levels could exhaust the stack.
  std::string deep = "* 1 FETCH (BODYSTRUCTURE " + std::string(100000, '(') + std::string(100000, ')') + ")\r\n";
  StringArena arena;
  EXPECT_EQ(parse_response(deep, arena).state, ParseState::Failed);
  // Fifty levels must still pass, so the cutoff lies above that. The arena is used again after the
  // failed parse.
  std::string fine = "* 1 FETCH (BODYSTRUCTURE " + std::string(50, '(') + "NIL" + std::string(50, ')') + ")\r\n";
  EXPECT_EQ(parse_response(fine, arena).state, ParseState::Complete);
}

}  // namespace
}  // namespace tarvion::imap

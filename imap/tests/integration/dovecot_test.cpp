// The IMAP library against a real Dovecot over its plain port.
#include <gtest/gtest.h>

#include <map>

#include "support/peers.hpp"
#include "tarvion/imap/client.hpp"

namespace tarvion::imap {
namespace {

using tarvion::testing::Peer;
using tarvion::testing::source_path;

// Tests that pass this to Peer depend on exact message counts, UIDs and flags in the seeded
// mailboxes; the others need only accounts or certificates.
std::string seed_arg() { return "'" + source_path("imap/tests/integration/seed").string() + "'"; }

// Returns a connection whose greeting has already been read; left unread, it would be taken for
// the first line of the reply to the first command. When a trace is given, the callback is
// installed before that read, so the greeting is recorded too.
ImapConnection connect_plain(const Peer& p, std::string* trace = nullptr) {
  auto tcp = TcpStream::connect(p.get("IMAP_HOST"), static_cast<std::uint16_t>(p.port("IMAP_PORT")));
  EXPECT_TRUE(tcp) << tcp.error().text;
  ImapConnection c(std::move(*tcp));
  // The callback keeps the bare pointer, so the caller's string must outlive the connection. Tests
  // therefore declare the trace before the session, which is then destroyed first.
  if (trace) c.set_trace([trace](TraceDirection d, std::string_view t) {
    trace->append(d == TraceDirection::Sent ? "C: " : "S: ").append(t).append("\n");
  });
  std::string greeting;
  auto n = imap_read_line(c, greeting);
  EXPECT_TRUE(n);
  EXPECT_TRUE(greeting.starts_with("* OK")) << greeting;
  return c;
}

ImapSession login(const Peer& p, std::string* trace = nullptr) {
  auto s = session_login(connect_plain(p, trace), p.get("USER"), p.get("PASSWORD"));
  if (!s) ADD_FAILURE() << imap_error_text(s.error().error);
  return std::move(*s);
}

void logout(ImapSession& s) {
  auto r = imap_command(s, "LOGOUT");
  EXPECT_TRUE(r) << imap_error_text(r.error());
}

TEST(Dovecot, LoginSelectFetchSearchLogout) {
  Peer p("dovecot", seed_arg());
  ASSERT_TRUE(p.ok());
  std::string trace;
  ImapSession s = login(p, &trace);
  EXPECT_EQ(trace.find(p.get("PASSWORD")), std::string::npos) << trace;
  // The redaction must hide only the password: tag, command and user name stay readable. The name
  // is spelled out here, so the peer's USER has to be tarvion.
  EXPECT_NE(trace.find("C: a1 LOGIN \"tarvion\" <redacted>"), std::string::npos) << trace;

  auto box = imap_select(s, "INBOX");
  ASSERT_TRUE(box) << imap_error_text(box.error());
  EXPECT_EQ(box->exists, 2u);
  // The seed holds UIDs 1 and 2, which makes 3 the next one to be given out.
  EXPECT_EQ(*box->uid_next, 3u);
  EXPECT_TRUE(box->uid_validity);
  // The counter holds the last tag used: LOGIN took a1 and SELECT a2.
  EXPECT_EQ(s.tag(), 2u);

  // BODY.PEEK reads without setting \Seen. A plain BODY fetch would mark message 1 as read and
  // leave the UNSEEN search further down with nothing to find.
  auto headers = imap_uid_fetch(s, "1:*",
                                "(UID FLAGS RFC822.SIZE BODY.PEEK[HEADER.FIELDS (FROM SUBJECT DATE CONTENT-TYPE "
                                "MESSAGE-ID IN-REPLY-TO REFERENCES)])");
  ASSERT_TRUE(headers) << imap_error_text(headers.error());
  ASSERT_EQ(headers->size(), 2u);
  EXPECT_EQ(*(*headers)[0].uid, 1u);
  EXPECT_TRUE((*headers)[0].flags.empty());
  EXPECT_EQ((*headers)[1].flags, (std::vector<ImapFlag>{ImapFlag::of(ImapFlag::Kind::Seen)}));
  // Points into the attributes of the first message, so the fetch result must stay alive and
  // unchanged while it is used.
  const FetchItem* section = nullptr;
  for (const auto& item : (*headers)[0].attributes)
    if (item.kind == ItemKind::BodySection) section = &item;
  ASSERT_TRUE(section);
  EXPECT_EQ(section->section->part, SectionPart::Header);
  EXPECT_NE(section->data->find("Message-ID: <hello-1@example.test>\r\n"), std::string_view::npos);

  auto full = imap_uid_fetch(s, "1", "(UID BODY.PEEK[])");
  ASSERT_TRUE(full);
  auto body = (*full)[0].body();
  ASSERT_TRUE(body);
  EXPECT_NE(body->find("posielam pozdrav.\r\n"), std::string_view::npos);  // seeded with CRLF
  // Compares the literal of this fetch with the RFC822.SIZE from the earlier one; equality shows
  // that no byte was lost or added, line ends included.
  EXPECT_EQ(body->size(), *(*headers)[0].size);

  auto unseen = session_uid_search(s, "UNSEEN");
  ASSERT_TRUE(unseen);
  EXPECT_EQ(*unseen, (std::set<std::uint32_t>{1}));
  auto by_header = session_uid_search(s, "HEADER Message-ID \"<read-2@example.test>\"");
  ASSERT_TRUE(by_header);
  EXPECT_EQ(*by_header, (std::set<std::uint32_t>{2}));

  logout(s);
}

TEST(Dovecot, WrongPasswordThenRightOnTheSameConnection) {
  Peer p("dovecot");
  ASSERT_TRUE(p.ok());
  // session_login takes the connection over. On failure the error hands it back, which is what
  // lets the second attempt use the same socket.
  auto first = session_login(connect_plain(p), p.get("USER"), "not-the-password");
  ASSERT_FALSE(first);
  EXPECT_EQ(first.error().error.kind, ImapErrorKind::No);
  EXPECT_EQ(imap_error_text(first.error().error), "No Response: Authentication failed.");
  auto second = session_login(std::move(first.error().connection), p.get("USER"), p.get("PASSWORD"));
  ASSERT_TRUE(second) << imap_error_text(second.error().error);
  // The refused LOGIN used a1 and the accepted one a2, so the tag count travels with the
  // connection and does not restart with the new session.
  EXPECT_EQ(second->tag(), 2u);
  logout(*second);
}

TEST(Dovecot, NonAsciiPasswordTravelsAsLiteral) {
  Peer p("dovecot");
  ASSERT_TRUE(p.ok());
  std::string trace;
  // An IMAP quoted string carries only 7-bit text, so this password needs another form than the
  // plain login does. The trace is on to check that it stays hidden on this path as well.
  auto s = session_login(connect_plain(p, &trace), p.get("USER2"), p.get("PASSWORD2"));
  ASSERT_TRUE(s) << imap_error_text(s.error().error) << "\n" << trace;
  EXPECT_EQ(trace.find(p.get("PASSWORD2")), std::string::npos) << trace;
  logout(*s);
}

TEST(Dovecot, SaslPlainExchange) {
  Peer p("dovecot");
  ASSERT_TRUE(p.ok());
  std::string user = p.get("USER"), password = p.get("PASSWORD");
  int rounds = 0;
  auto s = session_authenticate(connect_plain(p), "PLAIN", [&](std::string_view challenge) {
    ++rounds;
    EXPECT_EQ(challenge, "");
    // A PLAIN message is an empty authorization identity, NUL, user, NUL, password. The explicit
    // length of 1 matters: std::string("\0") stops at the terminator and would be empty. The
    // callback returns raw bytes, with no base64 of its own.
    return std::string("\0", 1) + user + std::string("\0", 1) + password;
  });
  ASSERT_TRUE(s) << imap_error_text(s.error().error);
  EXPECT_EQ(rounds, 1);
  logout(*s);
}

TEST(Dovecot, SpecialUseListAndStatus) {
  Peer p("dovecot", seed_arg());
  ASSERT_TRUE(p.ok());
  ImapSession s = login(p);
  auto list = parse_list_reply(s, "*");
  ASSERT_TRUE(list) << imap_error_text(list.error());
  // Maps folder name to special-use attribute. \HasChildren and \HasNoChildren also arrive as
  // Extension, so they are filtered by text; folders with nothing else, such as INBOX, stay out of
  // the map, and the full comparison below would expose an unexpected entry.
  std::map<std::string, std::string> special;
  for (const auto& e : *list) {
    EXPECT_EQ(*e.delimiter, "/");
    for (const auto& a : e.attributes)
      if (a.kind == NameAttribute::Kind::Extension && a.text != "\\HasChildren" && a.text != "\\HasNoChildren")
        special[e.name] = a.text;
  }
  EXPECT_EQ(special, (std::map<std::string, std::string>{{"Archive", "\\Archive"},
                                                          {"Drafts", "\\Drafts"},
                                                          {"Junk", "\\Junk"},
                                                          {"Sent", "\\Sent"},
                                                          {"Trash", "\\Trash"}}));
  auto reply = imap_command(s, "STATUS \"Archive\" (UNSEEN MESSAGES)");
  ASSERT_TRUE(reply);
  // The STATUS data is not in the returned state: it is queued in the session's unsolicited list,
  // where it must be the only entry.
  ASSERT_TRUE(parse_select_state(*reply, s.unsolicited()));
  ASSERT_EQ(s.unsolicited().size(), 1u);
  const auto& st = s.unsolicited().front();
  EXPECT_EQ(st.mailbox, "Archive");
  // A map makes the check independent of the order in which the server lists the counts.
  std::map<StatusItem, std::uint64_t> counts;
  for (const auto& a : st.attributes) counts[a.item] = a.value;
  EXPECT_EQ(counts, (std::map<StatusItem, std::uint64_t>{{StatusItem::Unseen, 1}, {StatusItem::Messages, 1}}));
  logout(s);
}

TEST(Dovecot, AppendMoveStoreExpunge) {
  Peer p("dovecot", seed_arg());
  ASSERT_TRUE(p.ok());
  ImapSession s = login(p);
  // APPEND with the message as a literal, as the sent-copy code assembles it.
  std::string message = "From: me@example.test\r\nSubject: sent copy\r\n\r\nbody\r\n";
  // The tag is drawn from the session so that later commands do not reuse it. The count is in
  // bytes, here {51}, and must match the message exactly, or the server would read message text as
  // command or the reverse.
  std::string line = s.next_tag() + " APPEND \"Sent\" (\\Seen) {" + std::to_string(message.size()) + "}";
  ASSERT_TRUE(imap_write_line(s, line));
  std::string cont;
  // Without a plus in the braces the literal is synchronizing: the client must wait for the
  // server's "+" before it sends the message.
  ASSERT_TRUE(imap_read_line(s, cont));
  ASSERT_TRUE(cont.starts_with("+")) << cont;
  // The line end that imap_write_line adds falls outside the 51 counted bytes and closes the
  // APPEND command.
  ASSERT_TRUE(imap_write_line(s, message));
  std::string appended;
  ASSERT_TRUE(imap_read_response(s, appended));

  auto sent = imap_select(s, "Sent");
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->exists, 1u);

  // UID MOVE acts on the selected mailbox, which was Sent until now.
  ASSERT_TRUE(imap_select(s, "INBOX"));
  auto moved = imap_command(s, "UID MOVE 1 \"Archive\"");
  ASSERT_TRUE(moved) << imap_error_text(moved.error());
  // UIDPLUS: the untagged OK of the move names the message's new UID.
  StringArena arena;
  // The parsed response holds views, so both the reply text and the arena have to live until the
  // checks are done. Only the first response in the reply is read here.
  auto first = parse_response(*moved, arena);
  ASSERT_EQ(first.state, ParseState::Complete);
  auto* ok = std::get_if<Untagged>(&first.response);
  ASSERT_TRUE(ok && ok->status.code) << *moved;
  EXPECT_EQ(ok->status.code->kind, CodeKind::CopyUid);
  EXPECT_EQ(ok->status.code->uids, "1");
  // Archive was seeded with one message, so the moved one becomes UID 2 there.
  EXPECT_EQ(ok->status.code->new_uids, "2");

  auto stored = imap_command(s, "UID STORE 2 +FLAGS (\\Deleted \\Flagged)");
  ASSERT_TRUE(stored);
  auto flags = parse_fetch_reply(std::move(*stored), s.unsolicited());
  ASSERT_TRUE(flags) << imap_error_text(flags.error());
  ASSERT_EQ(flags->size(), 1u);
  EXPECT_EQ((*flags)[0].flags.size(), 3u);  // \Seen was there already
  auto gone = imap_command(s, "EXPUNGE");
  ASSERT_TRUE(gone);
  // EXPUNGE reports sequence numbers, not UIDs: once UID 1 was moved away, UID 2 became message 1.
  EXPECT_EQ(*parse_expunge_reply(*gone, s.unsolicited()), (std::vector<std::uint32_t>{1}));

  auto archive = imap_select(s, "Archive");
  ASSERT_TRUE(archive);
  // One seeded message plus the one moved in.
  EXPECT_EQ(archive->exists, 2u);
  auto missing = imap_select(s, "Nowhere");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, ImapErrorKind::No);
  logout(s);
}

TEST(Dovecot, NonAsciiFolderNames) {
  Peer p("dovecot");
  ASSERT_TRUE(p.ok());
  ImapSession s = login(p);
  // This is modified UTF-7, IMAP's 7-bit form for folder names: U+017E is the bytes 01 7E, which
  // encode as AX4, and U+00E9 is 00 E9, which encodes as AOk.
  ASSERT_TRUE(imap_command(s, "CREATE \"Odlo&AX4-en&AOk-\""));
  auto box = imap_select(s, "Odlo&AX4-en&AOk-");
  ASSERT_TRUE(box) << imap_error_text(box.error());
  EXPECT_EQ(box->exists, 0u);
  // A raw 8-bit name goes out as a literal; this server refuses it as a name, not as syntax.
  auto raw = imap_select(s, "Odložené");
  ASSERT_FALSE(raw);
  EXPECT_EQ(raw.error().kind, ImapErrorKind::No) << imap_error_text(raw.error());
  logout(s);
}

}  // namespace
}  // namespace tarvion::imap

namespace tarvion::imap {
namespace {

// What `openssl s_client` says about a handshake with the peer, trusting only the test CA.
std::string s_client(const Peer& p, const std::string& port, const std::string& extra) {
  // Input from /dev/null ends the session after the handshake instead of leaving openssl waiting,
  // and 2>&1 is needed because popen reads only standard output. The host name to verify is given
  // apart from the address, so the certificate must name localhost.
  std::string cmd = "openssl s_client -brief -verify_return_error -verify_hostname localhost -CAfile '" +
                    p.get("CA_FILE") + "' -connect 127.0.0.1:" + port + " " + extra + " </dev/null 2>&1";
  std::string out;
  // If popen fails, the result stays empty and the caller's searches for expected lines fail.
  FILE* f = ::popen(cmd.c_str(), "r");
  char buf[4096];
  std::size_t n;
  while (f && (n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  if (f) ::pclose(f);
  return out;
}

TEST(Dovecot, BothTlsListenersPresentTheTestCertificate) {
  Peer p("dovecot");
  ASSERT_TRUE(p.ok());
  // The first port speaks TLS from the first byte; the second starts in plain text and is upgraded
  // with STARTTLS.
  for (const auto& [port, extra] : {std::pair{p.get("IMAPS_PORT"), std::string()},
                                    std::pair{p.get("IMAP_PORT"), std::string("-starttls imap")}}) {
    std::string out = s_client(p, port, extra);
    EXPECT_NE(out.find("Verification: OK"), std::string::npos) << out;
    EXPECT_NE(out.find("Protocol version: TLSv1.3"), std::string::npos) << out;
  }
}

}  // namespace
}  // namespace tarvion::imap

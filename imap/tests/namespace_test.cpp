/*
 * Checks the NAMESPACE reply parser on fixed texts, then the whole command over a scripted
 * session. A reply has three groups, for personal, other users' and shared namespaces, and NIL
 * stands for an empty group. The command test also compares the exact bytes the client wrote.
 */
#include <gtest/gtest.h>

#include "script_stream.hpp"
#include "tarvion/imap/namespace.hpp"

namespace tarvion::imap {
namespace {

using testing::ScriptState;
using testing::scripted_session;

TEST(Namespace, RepliesOfRealServers) {
  using D = NamespaceDescriptor;
  struct Row {
    const char* reply;
    // Empty when the text gives no usable namespaces, be it another response, a descriptor without
    // its delimiter, or unbalanced brackets. A NIL delimiter is valid and leaves only that field
    // empty.
    std::optional<Namespaces> want;
  } rows[] = {
      // Cyrus with its default namespace.
      {"* NAMESPACE ((\"INBOX.\" \".\")) ((\"user.\" \".\")) ((\"\" \".\"))\r\n",
       Namespaces{{D{"INBOX.", "."}}, {D{"user.", "."}}, {D{"", "."}}}},
      // Dovecot with one inbox namespace.
      {"* NAMESPACE ((\"\" \"/\")) NIL NIL\r\n", Namespaces{{D{"", "/"}}, {}, {}}},
      // Two personal namespaces, a flat one, and extension data after a descriptor.
      {"* namespace ((\"\" \"/\")(\"#mh/\" NIL)) NIL ((\"Shared/\" \"/\" \"X-PARAM\" (\"a\" \"b\")))\r\n",
       Namespaces{{D{"", "/"}, D{"#mh/", std::nullopt}}, {}, {D{"Shared/", "/"}}}},
      {"* NAMESPACE ((\"a\\\"b\" \"\\\\\")) NIL NIL\r\n", Namespaces{{D{"a\"b", "\\"}}, {}, {}}},
      {"* CAPABILITY IMAP4rev1\r\n", std::nullopt},
      {"* NAMESPACE ((\"INBOX.\")) NIL NIL\r\n", std::nullopt},
      {"* NAMESPACE ((\"INBOX.\" \".\")\r\n", std::nullopt},
  };
  for (const Row& row : rows) EXPECT_EQ(parse_namespace_reply(row.reply), row.want) << row.reply;
}

TEST(Namespace, CommandAndRefusal) {
  std::shared_ptr<ScriptState> st;
  // The scripted tags must match those the session hands out, a1 and then a2; the BAD must surface
  // as an error of that kind.
  auto s = scripted_session("* NAMESPACE ((\"INBOX.\" \".\")) NIL NIL\r\na1 OK done\r\na2 BAD unknown\r\n", st);
  auto first = session_namespace(s);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->personal.at(0).prefix, "INBOX.");
  auto refused = session_namespace(s);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, ImapErrorKind::Bad);
  EXPECT_EQ(st->written, "a1 NAMESPACE\r\na2 NAMESPACE\r\n");
}

}  // namespace
}  // namespace tarvion::imap

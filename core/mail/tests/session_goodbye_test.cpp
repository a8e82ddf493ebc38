#include <gtest/gtest.h>

#include <utility>

#include "mail/session_goodbye.hpp"
#include "mail/tests/imap_script.hpp"

namespace tarvion {
namespace {

constexpr const char* kBye = "* BYE Logging out\r\na1 OK Logout completed.\r\n";

// A session whose LOGOUT (tag a1) has been written, with the server's reply waiting.
testing::ScriptedSession after_logout() {
  auto sc = testing::scripted_session(kBye);
  EXPECT_TRUE(imap::imap_write_line(sc.session, sc.session.next_tag() + " LOGOUT"));
  return sc;
}

TEST(SessionGoodbye, TheReplyIsReadWhenTheHandleLetsGoAndOnlyOnce) {
  auto sc = after_logout();
  auto state = sc.state;
  {
    SessionGoodbye bye(std::move(sc.session));
    EXPECT_TRUE(bye.pending());
    EXPECT_EQ(state->pos, 0u);  // nothing read while the caller works
    SessionGoodbye moved(std::move(bye));
    EXPECT_FALSE(bye.pending());
    bye.finish();  // the emptied handle reads nothing
    EXPECT_EQ(state->pos, 0u);
    moved.finish();
    EXPECT_EQ(state->pos, state->input.size());
    EXPECT_FALSE(moved.pending());
    moved.finish();
  }
  EXPECT_EQ(state->written, "a1 LOGOUT\r\n");
}

TEST(SessionGoodbye, GoingOutOfScopeOrBeingReplacedEndsTheSession) {
  auto first = after_logout();
  auto second = after_logout();
  auto first_state = first.state, second_state = second.state;
  {
    SessionGoodbye bye(std::move(first.session));
    bye = SessionGoodbye(std::move(second.session));
    EXPECT_EQ(first_state->pos, first_state->input.size());
    EXPECT_EQ(second_state->pos, 0u);
  }
  EXPECT_EQ(second_state->pos, second_state->input.size());
  // A reply that never comes (the connection lost) is not an error of anyone's.
  auto cut = testing::scripted_session("* BYE");
  ASSERT_TRUE(imap::imap_write_line(cut.session, cut.session.next_tag() + " LOGOUT"));
  SessionGoodbye lost(std::move(cut.session));
  lost.finish();
  EXPECT_FALSE(lost.pending());
}

}  // namespace
}  // namespace tarvion

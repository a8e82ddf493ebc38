#include <gtest/gtest.h>

#include <utility>

#include "mail/session_lease.hpp"
#include "mail/tests/imap_script.hpp"

namespace tarvion {
namespace {

constexpr const char* kBye = "* BYE Logging out\r\na1 OK Logout completed.\r\n";

// A lease whose LOGOUT (tag a1) has been written, with the server's reply waiting.
TEST(SessionLease, AnEarlyGoodbyeIsReadWhenTheLeaseGoesAndOnlyOnce) {
  auto sc = testing::scripted_session(kBye);
  auto state = sc.state;
  {
    SessionLease lease(std::move(sc.session), "acc");
    lease.say_goodbye();
    EXPECT_FALSE(lease.usable());
    EXPECT_EQ(state->pos, 0u);  // nothing read while the caller works
    SessionLease moved(std::move(lease));
    lease.release();  // the emptied lease reads nothing
    EXPECT_EQ(state->pos, 0u);
    moved.release();
    EXPECT_EQ(state->pos, state->input.size());
    moved.release();
  }
  EXPECT_EQ(state->written, "a1 LOGOUT\r\n");
}

// A lease that goes, or is replaced, logs out; a goodbye that never comes (the connection
// lost) is nobody's error.
TEST(SessionLease, GoingOutOfScopeOrBeingReplacedLogsOut) {
  auto first = testing::scripted_session(kBye);
  auto second = testing::scripted_session(kBye);
  auto first_state = first.state, second_state = second.state;
  {
    SessionLease lease(std::move(first.session), "acc");
    lease = SessionLease(std::move(second.session), "acc");
    EXPECT_EQ(first_state->written, "a1 LOGOUT\r\n");
    EXPECT_EQ(first_state->pos, first_state->input.size());
    EXPECT_EQ(second_state->written, "");
  }
  EXPECT_EQ(second_state->written, "a1 LOGOUT\r\n");
  auto cut = testing::scripted_session("* BYE");
  SessionLease lost(std::move(cut.session), "acc");
  lost.release();
  EXPECT_FALSE(lost.usable());
}

}  // namespace
}  // namespace tarvion

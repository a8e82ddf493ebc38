// The message commands are in the table under the names the front end calls, and run on
// the blocking pool.
#include <gtest/gtest.h>

#include "commands/commands.hpp"
#include "dispatch.hpp"

namespace tarvion::app {
namespace {

TEST(MessageCommandTable, NamesTheFrontEndCalls) {
  CommandTable t;
  register_all_commands(t);
  for (const char* name : {"set_seen", "set_flagged", "move_message", "bulk", "empty_folder"}) {
    const Command* c = t.find(name);
    ASSERT_NE(c, nullptr) << name;
    EXPECT_EQ(c->run, Run::Async) << name;
  }
}

}  // namespace
}  // namespace tarvion::app

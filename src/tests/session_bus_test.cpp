/*
 * Checks which session bus addresses count as dead: those whose alternatives, separated by
 * semicolons, all name a unix:path that does not exist. One existing path, another transport or an
 * empty address is not dead.
 */
#include "shell/session_bus.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.hpp"

namespace tarvion::shell {
namespace {

TEST(SessionBus, OnlyAddressesOfMissingSocketsAreDead) {
  testing::TempDir tmp{"bus"};
  // A plain file is enough here, as existence alone decides these cases.
  const std::string live = (tmp / "live").string();
  { std::FILE* f = std::fopen(live.c_str(), "w"); std::fclose(f); }
  const std::string gone = (tmp / "gone").string();
  struct Case {
    std::string address;
    bool dead;
  };
  for (const auto& c : std::initializer_list<Case>{
           {"unix:path=" + gone, true},
           {"unix:path=" + gone + ",guid=0123", true},
           {"unix:path=" + gone + ";unix:path=/nonexistent/b", true},
           {"unix:path=" + live, false},
           {"unix:path=" + gone + ";unix:path=" + live, false},
           {"unix:abstract=/tmp/dbus-x", false},
           {"tcp:host=127.0.0.1,port=1", false},
           {"", false}}) {
    EXPECT_EQ(session_bus_address_is_dead(c.address), c.dead) << c.address;
  }
}

}  // namespace
}  // namespace tarvion::shell

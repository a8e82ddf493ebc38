/*
 * Checks that device settings are kept per key, that a later write replaces an earlier one, and
 * that an empty value differs from an absent one.
 */
#include "store/device_settings.hpp"

#include <gtest/gtest.h>

#include "store/tests/cache_fixture.hpp"

namespace tarvion {
namespace {

class DeviceSettingsTest : public testing::CacheTest {};

TEST_F(DeviceSettingsTest, ValuesByKeyLastWriteWins) {
  // A missing key is a successful read holding nullopt, not an error.
  auto absent = device_setting_get(store_, "sync");
  ASSERT_TRUE(absent) << absent.error().text;
  EXPECT_EQ(*absent, std::nullopt);

  ASSERT_TRUE(device_setting_set(store_, "sync", R"({"url":"x"})"));
  ASSERT_TRUE(device_setting_set(store_, "pisane_adresy:acc-1", "2026-01-01T00:00:00+00:00"));
  // Overwrites the JSON with an empty string, which must read back as a present value.
  ASSERT_TRUE(device_setting_set(store_, "sync", ""));
  EXPECT_EQ(*device_setting_get(store_, "sync"), std::optional<std::string>(""));
  EXPECT_EQ(*device_setting_get(store_, "pisane_adresy:acc-1"),
            std::optional<std::string>("2026-01-01T00:00:00+00:00"));
  EXPECT_EQ(*device_setting_get(store_, "device_id"), std::nullopt);
}

}  // namespace
}  // namespace tarvion

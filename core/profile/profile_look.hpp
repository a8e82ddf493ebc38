// Appearance of the interface, the devices taking part in the settings sync, and account
// groups. The back end stores these values and never interprets them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_read.hpp"

namespace tarvion {

// The platform this build writes into its own device entry.
inline constexpr std::string_view kDevicePlatform = "linux";

// Default-constructed: the record of a document that lacks "appearance" (all empty, no
// threads). A present record that lacks `threads` reads it as true; the built-in
// document has its own values (default_appearance()).
struct Appearance {
  std::string theme;
  std::string density;
  uint8_t font_size = 0;
  std::string skin;
  bool threads = false;
  std::string swipe_right;
  std::string swipe_left;
};

Appearance default_appearance();

struct DeviceInfo {
  std::string id;  // the device's sync id, 16 hex digits
  std::string name;
  std::string platform;
  std::string app_version;
  std::string last_sync;
};

// A sync pass refreshes this device's entry (the first with `device_id`) or appends it,
// with kDevicePlatform and `last_sync` = `now`. Answers whether it changed; a new
// `last_sync` alone is no change.
bool upsert_device_record(std::vector<DeviceInfo>& devices, std::string_view device_id, std::string_view device_name,
                          std::string_view version, std::string_view now);

struct Group {
  std::string id;
  std::string name;
  std::string color;
};

}  // namespace tarvion

template <>
struct tarvion::json::Record<tarvion::Appearance> {
  using A = tarvion::Appearance;
  static constexpr std::string_view name = "Appearance";
  static A absent() { return {.threads = true}; }
  static constexpr auto members =
      std::tuple{opt("theme", &A::theme),     opt("density", &A::density),        opt("font_size", &A::font_size),
                 opt("skin", &A::skin),       opt("threads", &A::threads),        opt("swipe_right", &A::swipe_right),
                 opt("swipe_left", &A::swipe_left)};
};

template <>
struct tarvion::json::Record<tarvion::DeviceInfo> {
  using D = tarvion::DeviceInfo;
  static constexpr std::string_view name = "DeviceInfo";
  static constexpr auto members = std::tuple{req("id", &D::id), opt("name", &D::name), opt("platform", &D::platform),
                                             opt("app_version", &D::app_version), opt("last_sync", &D::last_sync)};
};

template <>
struct tarvion::json::Record<tarvion::Group> {
  using G = tarvion::Group;
  static constexpr std::string_view name = "Group";
  static constexpr auto members = std::tuple{req("id", &G::id), req("name", &G::name), opt("color", &G::color)};
};

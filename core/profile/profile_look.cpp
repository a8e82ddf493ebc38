/*
 * Supplies the built-in appearance and keeps a device's entry in the device list current.
 */
#include "profile/profile_look.hpp"

namespace tarvion {

Appearance default_appearance() {
  // The swipe fields are not named here and stay empty.
  return {.theme = "system", .density = "comfortable", .font_size = 14, .skin = "fresh", .threads = true};
}

bool upsert_device_record(std::vector<DeviceInfo>& devices, std::string_view device_id, std::string_view device_name,
                          std::string_view version, std::string_view now) {
  for (auto& d : devices) {
    if (d.id != device_id) continue;
    // Worked out before the assignments below, which would make every comparison come out equal.
    bool changed = d.name != device_name || d.platform != kDevicePlatform || d.app_version != version;
    d.name = device_name;
    d.platform = kDevicePlatform;
    d.app_version = version;
    d.last_sync = now;
    return changed;
  }
  devices.push_back({std::string(device_id), std::string(device_name), std::string(kDevicePlatform),
                     std::string(version), std::string(now)});
  return true;
}

}  // namespace tarvion

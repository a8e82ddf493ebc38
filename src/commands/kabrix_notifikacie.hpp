// Which of the platform's notifications are new on this device. The device keeps the
// highest notification id it has seen as a watermark ("kabrix_notif_since"); an entry is
// new when its id is above it, and the first fetch on a device marks nothing new so that
// old entries raise no desktop notification.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "companion/pairing_local.hpp"
#include "kabrix/kabrix_zariadenia.hpp"

namespace tarvion::app {

// The stored watermark: an optional sign and digits within signed 64 bits; anything else
// (no value included) is 0.
int64_t parse_notif_watermark(const std::optional<std::string>& stored);

// Sets every entry's `nova` against `watermark` and answers the watermark to store: the
// largest of the old one, `max_id` and the highest listed id, so it never goes down.
int64_t mark_new_notifications(KabrixNotifikacie& reply, int64_t watermark);

}  // namespace tarvion::app

// Which of the companion platform's notifications are new on this device. The device
// keeps the highest notification id it has seen as a watermark (kKabrixNotifSetting); an
// entry is new when its id is above it, and the first fetch on a device marks nothing new
// so that old entries raise no desktop notification.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/core_error.hpp"
#include "kabrix/kabrix_zariadenia.hpp"
#include "store/store.hpp"

namespace tarvion {

// The stored watermark: an optional sign and digits within signed 64 bits; anything else
// (no value included) is 0.
int64_t parse_notif_watermark(const std::optional<std::string>& stored);

// Sets every entry's `nova` against `watermark` and answers the watermark to store: the
// largest of the old one, `max_id` and the highest listed id, so it never goes down.
int64_t mark_new_notifications(KabrixNotifikacie& reply, int64_t watermark);

// The platform's whole current list with `nova` decided here, the watermark moved on;
// nothing is asked while this device is not paired.
Result<std::vector<KabrixNotifikacia>> fetch_kabrix_notifications(const Store& store);

}  // namespace tarvion

#include "companion/new_notifications.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <mutex>

#include "companion/pairing_local.hpp"
#include "kabrix/kabrix_notifikacie_api.hpp"
#include "profile/profile_store.hpp"
#include "store/device_settings.hpp"

namespace tarvion {

int64_t parse_notif_watermark(const std::optional<std::string>& stored) {
  if (!stored) return 0;
  std::string_view s = *stored;
  // from_chars takes "-" but not "+", and neither may be followed by another sign.
  const bool plus = !s.empty() && s.front() == '+';
  if (plus) s.remove_prefix(1);
  const size_t digits_from = !plus && !s.empty() && s.front() == '-' ? 1 : 0;
  if (s.size() <= digits_from || !std::isdigit(static_cast<unsigned char>(s[digits_from]))) return 0;
  int64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc{} || end != s.data() + s.size()) return 0;
  return v;
}

int64_t mark_new_notifications(KabrixNotifikacie& reply, int64_t watermark) {
  int64_t highest = std::max(watermark, reply.max_id);
  for (auto& n : reply.notifikacie) {
    n.nova = watermark != 0 && n.id > watermark;
    highest = std::max(highest, n.id);
  }
  return highest;
}

namespace {

// A timer and a focus event may start two fetches at once; without this both would mark
// the same entries new and the later write could lower the watermark.
std::mutex notif_lock;

}  // namespace

Result<std::vector<KabrixNotifikacia>> fetch_kabrix_notifications(const Store& store) {
  auto p = load_profile(store);
  if (!p) return fail(p.error());
  if (p->kabrix.url.empty()) return std::vector<KabrixNotifikacia>{};

  std::lock_guard guard(notif_lock);
  auto stored = device_setting_get(store, kKabrixNotifSetting);
  if (!stored) return fail(stored.error());
  const int64_t watermark = parse_notif_watermark(*stored);
  // Always the whole list: which entries are new is this device's own decision.
  auto reply = kabrix_notifications(p->kabrix.url, 0);
  if (!reply) return fail(reply.error());
  const int64_t next = mark_new_notifications(*reply, watermark);
  if (next > watermark) {
    if (auto st = device_setting_set(store, kKabrixNotifSetting, std::to_string(next)); !st) return fail(st.error());
  }
  return std::move(reply->notifikacie);
}

}  // namespace tarvion

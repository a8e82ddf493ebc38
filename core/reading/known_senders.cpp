#include "reading/known_senders.hpp"

#include "base/ascii.hpp"
#include "base/unicode_text.hpp"

namespace tarvion {

bool known_sender(const KnownSenders& known, std::string_view sender) {
  const std::string address = lower_full(trim_white(sender));
  return address.find('@') != std::string::npos && known.trusted.contains(address);
}

std::shared_ptr<const KnownSenders> KnownSendersCache::get(std::vector<std::string> trusted,
                                                           std::vector<std::string> others) {
  {
    std::lock_guard hold(mutex_);
    if (last_ && last_->trusted_read == trusted && last_->others_read == others) return last_;
  }
  // Made outside the lock: two openings that both miss each make their own, and the later
  // one is kept; neither waits for the other's ICU work.
  auto made = std::make_shared<KnownSenders>();
  std::vector<std::string> all = trusted;
  all.insert(all.end(), others.begin(), others.end());
  made->skeletons = known_address_skeletons(all);
  for (const auto& a : trusted) made->trusted.insert(ascii_lower(a));
  made->trusted_read = std::move(trusted);
  made->others_read = std::move(others);
  std::lock_guard hold(mutex_);
  last_ = made;
  return made;
}

}  // namespace tarvion

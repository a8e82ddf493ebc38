// The companion platform's own mail on this device: its mailboxes and threads (read
// afresh, nothing kept locally), the two switches of its section in the settings
// document, sending through it, and saving an attachment. Thread HTML is the platform's
// and outside mail: it is cleaned before it leaves here; the plain text goes on as sent.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

#include "base/core_error.hpp"
#include "kabrix/kabrix_posta.hpp"
#include "profile/profile.hpp"
#include "store/store.hpp"

namespace tarvion {

inline constexpr uint32_t kThreadsDefaultLimit = 60;

Result<std::vector<KabrixPostaUcet>> platform_mail_accounts(const Store& store);
Result<std::vector<KabrixVlakno>> platform_threads(const Store& store, int64_t account, std::string_view label,
                                                   std::string_view search, uint32_t limit);
// Every message's HTML cleaned.
Result<KabrixVlaknoDetail> platform_thread(const Store& store, int64_t id);
Result<PostaOdoslane> platform_send(const Store& store, const PostaOdoslanie& mail);

// `change` applied to the platform's section; answers the document as stored.
Result<Profile> set_platform_mail(const Store& store, const std::function<void(KabrixNastavenie&)>& change);

// The attachment at `url` (under the paired instance) saved into `folder`, created when
// missing, under the sender's name made safe and free; answers the path as text.
Result<std::string> save_platform_attachment(const Store& store, const std::filesystem::path& folder,
                                             std::string_view url, std::string_view nazov);

}  // namespace tarvion

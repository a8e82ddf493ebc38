// The platform's own mail: its mailboxes, the threads of one, one thread, sending through
// it, and downloading an attachment from the paired instance.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/core_error.hpp"
#include "kabrix/kabrix_posta.hpp"

namespace tarvion {

// Attachments are held in memory whole before they are saved; a larger one is refused.
inline constexpr size_t kKabrixAttachmentMax = 52428800;  // 50 MiB

Result<std::vector<KabrixPostaUcet>> kabrix_mail_accounts(std::string_view base, const std::vector<int64_t>& firm_ids);

// The search text loses every "#", "&" and "?"; what is left arrives unchanged.
std::string kabrix_threads_path(const std::vector<int64_t>& firm_ids, int64_t account, std::string_view label,
                                std::string_view search, uint32_t limit);
Result<std::vector<KabrixVlakno>> kabrix_threads(std::string_view base, const std::vector<int64_t>& firm_ids,
                                                 int64_t account, std::string_view label, std::string_view search,
                                                 uint32_t limit);

Result<KabrixVlaknoDetail> kabrix_thread_detail(std::string_view base, const std::vector<int64_t>& firm_ids,
                                                int64_t thread);

Result<PostaOdoslane> kabrix_send_mail(std::string_view base, const PostaOdoslanie& mail);

// True when `url` begins with the normalised base and "/" byte for byte.
bool kabrix_url_under_base(std::string_view base, std::string_view url);

// The bytes at `url`, which must lie under the paired base, every redirect hop as well;
// no hop carries the token on. More than 50 MiB is refused whole.
Result<std::string> kabrix_attachment(std::string_view base, std::string_view url);

}  // namespace tarvion

// Cached message bodies (table `bodies`), keyed like their headers. A body row is
// written whole, so its fetched_at is the time of the last write; its headers' removal
// removes it too (store_messages.hpp), and old ones are pruned when the store opens.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/core_error.hpp"
#include "store/store.hpp"

namespace tarvion {

struct CachedBody {
  std::optional<std::string> html;
  std::optional<std::string> text;

  bool operator==(const CachedBody&) const = default;
};

struct MessageKey {
  std::string account_id;
  std::string folder;
  uint32_t uid = 0;

  bool operator==(const MessageKey&) const = default;
};

// Nothing when no body row exists; a NULL column is nothing for that member.
Result<std::optional<CachedBody>> body_get(const Store& store, std::string_view account_id,
                                           std::string_view folder, uint32_t uid);
// Replaces the row whole; a row that already holds the same texts keeps them and gets
// only the new fetched_at (the search index is not touched). `att_names`: the attachments' file names joined by one blank.
Status body_put(const Store& store, std::string_view account_id, std::string_view folder, uint32_t uid,
                const std::optional<std::string>& html, const std::optional<std::string>& text,
                std::string_view att_names);
// Messages that claim attachments but have no stored names (with or without a body
// row), newest first.
Result<std::vector<MessageKey>> attachment_name_backlog(const Store& store, uint32_t limit);

}  // namespace tarvion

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

// What opening a message found in it as received, kept beside its body row so that the
// next opening of the same message, in this run or a later one, need not find it again:
// the digest of everything that work read (never the received texts themselves) and its
// findings in the caller's own encoding. A row written without it keeps the one it holds
// only while html, text and att_names stay exactly as they were; replacing the row drops
// it, so a kept digest always belongs to the HTML beside it.
struct KeptReading {
  std::string digest;
  std::string signals;
};

// The stored cleaned HTML and the kept findings when the row's kept digest is `digest`;
// nothing when there is no row, none is kept, or another digest is.
struct KeptBody {
  std::optional<std::string> html;
  std::string signals;
};
Result<std::optional<KeptBody>> body_kept_get(const Store& store, std::string_view account_id,
                                              std::string_view folder, uint32_t uid, std::string_view digest);

// Nothing when no body row exists; a NULL column is nothing for that member.
Result<std::optional<CachedBody>> body_get(const Store& store, std::string_view account_id,
                                           std::string_view folder, uint32_t uid);
// Replaces the row whole; a row that already holds the same texts keeps them and gets
// only the new fetched_at (the search index is not touched). `att_names`: the attachments' file names joined by one blank.
// Without `kept` the row keeps its kept reading only while it keeps its texts; with it,
// the row holds `kept` after the write.
Status body_put(const Store& store, std::string_view account_id, std::string_view folder, uint32_t uid,
                const std::optional<std::string>& html, const std::optional<std::string>& text,
                std::string_view att_names, const std::optional<KeptReading>& kept = std::nullopt);
// Messages that claim attachments but have no stored names (with or without a body
// row), newest first.
Result<std::vector<MessageKey>> attachment_name_backlog(const Store& store, uint32_t limit);

}  // namespace tarvion

// A message's attachment saved as a file, and a saved file the front end wants to preview.
// Saving goes into the Downloads folder (or one sub-folder of it) under a free name with
// the zone marker, and never replaces a file: the file is created exclusively, and when
// another save takes the chosen name first the next free number is tried. A target folder
// that resolves outside the Downloads folder (a symbolic link planted in it) is refused
// before anything is written. Which paths lie inside that folder is the desktop's rule,
// handed in. The fetch peeks, so a message read this way stays unread on the server.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/core_error.hpp"
#include "mail/mailbox_ops.hpp"
#include "store/store.hpp"

namespace tarvion {

// `path` (absolute, symbolic links followed) lies in `folder` or below it.
using InsideFolder = std::function<bool(const std::filesystem::path& path, const std::filesystem::path& folder)>;

// The full path of the saved file.
Result<std::filesystem::path> save_attachment(const Store& store, const MailboxOps& ops,
                                              const std::filesystem::path& downloads, const InsideFolder& inside,
                                              std::string_view account_id, std::string_view folder, uint32_t uid,
                                              std::size_t index, const std::optional<std::string>& podpriecinok);

// False for an existing path inside the Downloads folder (nothing is opened here); the
// refusal texts otherwise.
Result<bool> nahlad_prilohy(const std::filesystem::path& downloads, const InsideFolder& inside,
                            std::string_view cesta);

// Up to `max` bytes from the start of the saved file at `path`. Only a regular file is read:
// a FIFO, a device or a socket planted in the Downloads folder would hold the caller's
// thread for as long as nothing writes to it.
Result<std::string> read_saved_head(const std::filesystem::path& path, std::size_t max);

}  // namespace tarvion

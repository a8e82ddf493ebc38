// Attachments of a message as files and as composer records: saving one into the Downloads
// folder (or one sub-folder of it) under a free name with the zone marker, checking a path
// the front end wants to preview, handing all of a message's attachments to the composer,
// and filling in the attachment names of cached bodies for local search.
//
// Saving never replaces a file: the file is created exclusively, and when another save
// takes the chosen name first the next free number is tried. A target folder that resolves
// outside the Downloads folder (a symbolic link planted in it) is refused before anything
// is written. Every fetch peeks, so a message read this way stays unread on the server.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/core_error.hpp"
#include "commands/mailbox_ops.hpp"
#include "mail/outgoing.hpp"
#include "store/store.hpp"

namespace tarvion::app {

inline constexpr std::size_t kForwardMaxAttachments = 50;
inline constexpr uint64_t kForwardMaxBytes = 26214400;  // 25 MiB of raw bytes, before Base64
inline constexpr uint32_t kAttachmentNamesDefaultLimit = 60;

// The Downloads folder as the desktop names it, asked anew each time; Other "unknown path"
// when it names none.
Result<std::filesystem::path> downloads_folder();

// How a failed write is told: a saved mail attachment answers save_failure's
// "uloženie: {}", a download from the companion platform io_error_to_core's "súbor: {}".
using WriteFailure = CoreError (*)(const CoreError& io);
CoreError save_failure(const CoreError& io);

// Creates folder/name exclusively, or the next free "stem (n).ext", writes the bytes and
// marks the file as downloaded; a name another save took meanwhile moves on to the next.
Result<std::filesystem::path> write_new_file(const std::filesystem::path& folder, std::string_view name,
                                             std::string_view bytes, WriteFailure failure = save_failure);

// The full path of the saved file.
Result<std::filesystem::path> save_attachment(const Store& store, const MailboxOps& ops,
                                              const std::filesystem::path& downloads, std::string_view account_id,
                                              std::string_view folder, uint32_t uid, std::size_t index,
                                              const std::optional<std::string>& podpriecinok);

// False for an existing path inside the Downloads folder (nothing is opened here); the
// refusal texts otherwise.
Result<bool> nahlad_prilohy(const std::filesystem::path& downloads, std::string_view cesta);

// The first min(count, 50) attachments in list order, all of them or an error.
Result<std::vector<OutAttachment>> forward_attachments(const Store& store, const MailboxOps& ops,
                                                       std::string_view account_id, std::string_view folder,
                                                       uint32_t uid, uint64_t count);

// The number of bodies stored; server failures skip their message, a database failure ends it.
Result<uint32_t> doplnit_nazvy_priloh(const Store& store, const MailboxOps& ops, std::optional<uint32_t> limit);

}  // namespace tarvion::app

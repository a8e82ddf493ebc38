// Saving attachments: names from the sender made safe for the file system, a free name
// in the target folder, and the marker that tells the desktop the file came from the
// internet (extended attributes user.Zone.Identifier and user.xdg.origin.url). A save
// never replaces an existing file.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/core_error.hpp"

namespace tarvion {

// The marker text written into user.Zone.Identifier.
inline constexpr std::string_view kZoneMarker = "[ZoneTransfer]\r\nZoneId=3\r\n";

std::string sanitize_attachment_name(std::string_view name);

// The name without the characters that show nothing (default-ignorable code points, format
// characters, bidi controls among them, and the braille blank), other white space as a
// plain space: what the reader shows and judges.
std::string visible_attachment_name(std::string_view name);

// The content type GIO sniffs from the bytes of a file when it is a program (an executable,
// a desktop launcher, a script); empty otherwise. The name has no say: it may hide one.
std::string program_content_type(std::string_view bytes);

// What the desktop does with a saved file when it is opened, by the type it takes the file
// for (GIO's guess from the name and the bytes, as the desktop makes it): "spustitelny"
// (runs: a program, a launcher, a script), "web" (a page the browser shows: HTML, XHTML,
// SVG, a web archive), "import" (a calendar, a contact card, a message that another program
// takes in) or "" for none of them; with that type.
struct DesktopOpening {
  std::string druh;
  std::string typ;
};
DesktopOpening desktop_opening(std::string_view name, std::string_view bytes);

// folder/name when free, else folder/"stem (n).ext" for the first free n of 2..999;
// fails when all of them exist.
Result<std::filesystem::path> unique_target_path(const std::filesystem::path& folder,
                                                 std::string_view name);

// Creates the file (never over an existing one), writes the bytes and marks it. A file
// system without extended attributes gives a file without the marker, not an error.
Status mark_zone_identifier(const std::filesystem::path& path, std::string_view bytes,
                            std::string_view origin_url = {});

// How a failed write is told: a saved mail attachment answers save_failure's
// "uloženie: {}", a download from the companion platform io_error_to_core's "súbor: {}".
using WriteFailure = CoreError (*)(const CoreError& io);
CoreError save_failure(const CoreError& io);

// Creates folder/name exclusively, or the next free "stem (n).ext", writes the bytes and
// marks the file as downloaded; a name another save took meanwhile moves on to the next.
Result<std::filesystem::path> write_new_file(const std::filesystem::path& folder, std::string_view name,
                                             std::string_view bytes, WriteFailure failure = save_failure);

}  // namespace tarvion

// What went wrong at the start, kept for the window: the program stays open with its page and
// says what happened, where the database file is and what the user can do, instead of ending.
// Nothing is deleted or moved on the user's behalf.
#pragma once

#include <filesystem>
#include <string>

#include "base/core_error.hpp"
#include "base/json_read.hpp"

namespace tarvion::app {

struct StartFailure {
  ErrorId id = ErrorId::None;  // the row of the table of error kinds
  std::string file;            // the database file as the user finds it
  std::string detail;          // the library's or the system's own words
};

// The store's error at opening `file`, as a start failure: unnamed failures become
// DbUnopenable with their words kept.
StartFailure start_failure_of(const CoreError& e, const std::filesystem::path& file);

// One Slovak paragraph for the commands' answers: what happened, the file, what to do.
std::string start_failure_text(const StartFailure& f);

// The front end's view: {"kind", "co", "subor", "krok", "povodne"}.
json::Value start_failure_json(const StartFailure& f);

// Whether the disk under `dir` has (almost) no room left: the start then says so, though the
// store opened for reading.
bool disk_nearly_full(const std::filesystem::path& dir);

}  // namespace tarvion::app

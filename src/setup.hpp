// The setup step, run once on the main thread when the event loop is ready and the
// window exists: opens the store in the data directory, trims old cached bodies,
// registers the application state and starts the scheduler. No command is delivered
// before it returns.
#pragma once

#include <filesystem>
#include <string>

#include "base/core_error.hpp"

namespace tarvion::app {

class App;

inline constexpr const char* kDatabaseFile = "tarvion.sqlite";

// The per-user data directory (created with mode 0700 when it can be); when it cannot
// be named at all, "." (the current directory). A directory that cannot be created is
// left for open_store to report.
std::filesystem::path resolve_data_directory();

// A store that cannot be opened is no failure here: it is kept in app.start_failure (with a
// line "databáza sa nedá otvoriť: " and the error's debug form on standard error) and the
// window tells the user. On failure the text for standard error (the scheduler's).
std::expected<void, std::string> setup_app(App& app);
// The same with a given data directory (tests).
std::expected<void, std::string> setup_app(App& app, const std::filesystem::path& data_dir);

}  // namespace tarvion::app

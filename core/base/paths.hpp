// Where the program keeps its files on this device.
#pragma once

#include <filesystem>

#include "base/core_error.hpp"

namespace tarvion {

// Names the per-user application data directory (under the XDG data home).
inline constexpr const char* kAppIdentifier = "sk.tarvion.mail";

// The application data directory, created with mode 0700 when missing.
Result<std::filesystem::path> data_directory();

}  // namespace tarvion

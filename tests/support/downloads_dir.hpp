// The Downloads folder of the integration tests. GLib reads the user's folders once per
// process, so every test that saves into Downloads shares this one, set up before
// anything asks for it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/temp_dir.hpp"

namespace tarvion::testing {

inline const std::filesystem::path& downloads_dir() {
  static TempDir* home = [] {
    auto* d = new TempDir("prilohy-home");
    std::filesystem::create_directories(d->path() / "config");
    std::ofstream(d->path() / "config" / "user-dirs.dirs")
        << "XDG_DOWNLOAD_DIR=\"" << (d->path() / "Stiahnute").string() << "\"\n";
    ::setenv("XDG_CONFIG_HOME", (d->path() / "config").c_str(), 1);
    return d;
  }();
  static const std::filesystem::path dir = home->path() / "Stiahnute";
  return dir;
}

}  // namespace tarvion::testing

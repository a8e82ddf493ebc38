// The updater: one manifest at the update endpoint, a signed package per platform, and
// the program file replaced in place.
//
// Manifest (JSON): {"version": "0.21.0", "notes": "…", "pub_date": "RFC 3339",
//   "platforms": {"linux-x86_64": {"url": "https://…", "signature": "…"}}}
// or with "url" and "signature" at the top level. The signature is a minisign signature
// (file text or its Base64) of the package, checked against the public key of the
// settings before anything is installed. On Linux the package is the new program file.
//
// Install: the download goes to a file beside the program, is verified, made
// executable and renamed over the program in one step; the old program stays as
// "<program>.old" (a hard link) until the new one starts and removes it. A program
// installed by the system's package manager (under /usr) or one the user cannot write
// is never replaced: in-app updates are then not offered at all.
//
// Commands:
//   plugin:updater|check                {timeout?}   null, or {rid, currentVersion, version, date, body, rawJson}
//   plugin:updater|download             {rid}        downloads and verifies; events below
//   plugin:updater|install              {rid}        installs what download left
//   plugin:updater|download_and_install {rid}        both
// Events "tarvion://updater": {"event": "Started", "data": {"contentLength": n|null}},
//   {"event": "Progress", "data": {"chunkLength": n}}, {"event": "Finished"}.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/core_error.hpp"
#include "dispatch.hpp"

namespace tarvion::shell {

struct UpdaterSettings {
  std::string endpoint;    // the manifest's URL
  std::string public_key;  // minisign public key (file text or its Base64)
};

// The build's settings; TARVION_UPDATE_ENDPOINT and TARVION_UPDATE_PUBKEY in the
// environment replace them (local test servers).
UpdaterSettings updater_settings();

struct UpdateInfo {
  std::string version, date, notes, url, signature;
  json::Value raw;
};

// -1, 0, 1; dotted numbers, a leading "v" and a "-suffix" ignored. Unreadable: nullopt.
std::optional<int> compare_versions(std::string_view a, std::string_view b);

Result<std::optional<UpdateInfo>> check_for_update(const UpdaterSettings& settings, std::string_view current,
                                                   std::chrono::milliseconds timeout);

struct DownloadEvents {
  std::function<void(std::optional<uint64_t> content_length)> started;
  std::function<void(uint64_t chunk)> progress;
  std::function<void()> finished;
};

// Downloads to `dest` and verifies it; on any failure `dest` is removed.
Status download_verified(const UpdaterSettings& settings, const UpdateInfo& info, const std::filesystem::path& dest,
                         const DownloadEvents& events);

Status install_program(const std::filesystem::path& verified, const std::filesystem::path& program);
bool self_update_possible(const std::filesystem::path& program);
// The running program's file (without the kernel's " (deleted)" mark).
std::filesystem::path own_program();

void register_updater(app::CommandTable& t);

}  // namespace tarvion::shell

// The application configuration, fixed in the executable: product data, the main
// window, the content security policy of every served page and the permissions of the
// front end's plugin commands. Nothing of it is read from disk.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ai/model_registry.hpp"
#include "base/core_error.hpp"
#include "base/version.hpp"

namespace tarvion::shell {

inline constexpr std::string_view kProductName = "Tarvion";
inline constexpr std::string_view kVersion = kTarvionVersion;
inline constexpr std::string_view kDescription = "Tarvion — e-mailový klient pre všetky zariadenia";
inline constexpr std::string_view kWebSite = "https://tarvion.sk";
// Our own services, settings of the build (src/CMakeLists.txt).
inline constexpr std::string_view kDefaultSyncServer = TARVION_SYNC_SERVER;
inline constexpr std::string_view kUpdateHost = TARVION_UPDATE_HOST;
// The model runtime's release feed, model registry and web site, settings of the build.
inline constexpr std::string_view kOllamaReleaseFeed = TARVION_OLLAMA_RELEASE_FEED;
inline constexpr std::string_view kOllamaRegistry = TARVION_OLLAMA_REGISTRY;
inline constexpr std::string_view kOllamaSiteHost = TARVION_OLLAMA_SITE_HOST;

struct WindowConfig {
  std::string label = "main";
  std::string page = "index.html";
  std::string title = "Tarvion";
  int width = 1280;
  int height = 820;
  int min_width = 800;
  int min_height = 560;
};

// What a granted plugin command may touch.
enum class Scope { None, OpenerUrls, DownloadPaths };

struct Grant {
  std::string command;  // "plugin:opener|open_url"
  Scope scope = Scope::None;
};

struct AppConfig {
  std::string product_name;
  std::string version;
  std::string identifier;
  WindowConfig window;
  std::vector<Grant> grants;
  // Our own services as the security overview probes them; kDefaultSyncServer and
  // kUpdateHost, which tests replace with local servers.
  std::string sync_server;
  std::string update_host;
  // Where the AI update report looks (the three build settings above; tests use stubs).
  RuntimeUpdateSources ai_update_sources;
};

// The policy for HTML answers; `ipc_origin` is the shell's plain-HTTP IPC origin on
// the loopback interface.
std::string content_security_policy(std::string_view ipc_origin);

AppConfig build_app_config();

// Builds the configuration on its own thread with an 8 MiB stack and waits for it.
Result<AppConfig> build_app_config_on_startup_thread();

// nullptr when the command is not granted.
const Grant* find_grant(const AppConfig& config, std::string_view command);

}  // namespace tarvion::shell

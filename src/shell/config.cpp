#include "shell/config.hpp"

#include <pthread.h>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>

#include "base/paths.hpp"

namespace tarvion::shell {

// The main page loads no image from the network at all: received mail is shown only in
// frames of the mail view (mail_view.hpp), whose own policy decides what they may fetch, so
// nothing else in the window (the editor with a quoted message, say) can fetch one.
std::string content_security_policy(std::string_view ipc_origin) {
  std::string csp =
      "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
      "img-src 'self' data: cid:; font-src 'self' data:; media-src 'none'; "
      "object-src 'none'; frame-src 'self'; base-uri 'self'; form-action 'none'; "
      "connect-src 'self' ipc: ";
  csp += ipc_origin;
  csp += ' ';
  csp += kWebSite;
  return csp;
}

AppConfig build_app_config() {
  AppConfig c;
  c.product_name = std::string(kProductName);
  c.version = std::string(kVersion);
  c.identifier = kAppIdentifier;
  c.sync_server = std::string(kDefaultSyncServer);
  c.update_host = std::string(kUpdateHost);
  c.ai_update_sources = {std::string(kOllamaReleaseFeed), std::string(kOllamaRegistry), std::string(kOllamaSiteHost)};
  // The browser tests point the update report at a stand-in, as the updater's endpoint.
  if (const char* e = std::getenv("TARVION_OLLAMA_RELEASE_FEED"); e && *e) c.ai_update_sources.release_feed = e;
  if (const char* e = std::getenv("TARVION_OLLAMA_REGISTRY"); e && *e) c.ai_update_sources.registry = e;
  // The window operations of the shell core that the front end uses, then the plugins.
  const char* plain[] = {
      "plugin:window|set_title",
      "plugin:window|set_badge_count",
      "plugin:window|start_dragging",
      "plugin:process|exit",
      "plugin:process|restart",
      "plugin:notification|is_permission_granted",
      "plugin:notification|request_permission",
      "plugin:notification|notify",
      "plugin:updater|check",
      "plugin:updater|download",
      "plugin:updater|install",
      "plugin:updater|download_and_install",
  };
  c.grants.push_back({"plugin:opener|open_url", Scope::OpenerUrls});
  c.grants.push_back({"plugin:opener|open_path", Scope::DownloadPaths});
  c.grants.push_back({"plugin:opener|reveal_item_in_dir", Scope::DownloadPaths});
  for (const char* p : plain) c.grants.push_back({p, Scope::None});
  return c;
}

namespace {

struct StartupJob {
  std::optional<AppConfig> config;
  std::string failure;
};

void* startup_body(void* arg) {
  auto* job = static_cast<StartupJob*>(arg);
  try {
    job->config = build_app_config();
  } catch (const std::exception& e) {
    job->failure = e.what();
  }
  return nullptr;
}

}  // namespace

Result<AppConfig> build_app_config_on_startup_thread() {
  StartupJob job;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 8u << 20);
  pthread_t thread;
  int rc = pthread_create(&thread, &attr, startup_body, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) return fail(kinded_error(CoreErrorKind::Other, ErrorId::NoThread, std::strerror(rc)));
  pthread_join(thread, nullptr);
  if (!job.config) return fail(kinded_error(CoreErrorKind::Other, ErrorId::NoThread, job.failure));
  return std::move(*job.config);
}

const Grant* find_grant(const AppConfig& config, std::string_view command) {
  for (const auto& g : config.grants)
    if (g.command == command) return &g;
  return nullptr;
}

}  // namespace tarvion::shell

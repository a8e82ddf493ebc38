/*
 * Pairs the main page's policy for the given IPC origin with each mail view's policy and document,
 * keeping insertion order in the dumped text.
 */
#include "shell/web_policies.hpp"

#include <nlohmann/json.hpp>

#include "shell/config.hpp"
#include "shell/mail_view.hpp"

namespace tarvion::shell {

std::string web_policies_json(std::string_view ipc_origin) {
  nlohmann::ordered_json views = nlohmann::ordered_json::object();
  for (const std::string& path : mail_view_paths()) {
    // A listed path that yields no view is left out.
    auto v = mail_view(path);
    if (v) views[path] = {{"policy", v->policy}, {"document", std::string(v->document)}};
  }
  nlohmann::ordered_json out = {{"page", content_security_policy(ipc_origin)}, {"mail_views", std::move(views)}};
  return out.dump();
}

}  // namespace tarvion::shell

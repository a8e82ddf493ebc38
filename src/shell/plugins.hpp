// The shell's plugins, registered in this order: opener (links and files with their
// default programs), process (exit, restart), notification (desktop notifications),
// updater (signed packages, shell/updater.hpp) and the window operations the front end uses. Each is reachable only through the
// grants of the application configuration.
//
// Commands and their arguments:
//   plugin:opener|open_url            {url}             mailto:, tel:, http://, https:// only
//   plugin:opener|open_path           {path}            inside the Downloads folder only
//   plugin:opener|reveal_item_in_dir  {paths: [..]} or {path}   likewise
//   plugin:process|exit               {code?}           ends the process (default 0)
//   plugin:process|restart            {}                starts a new process, ends this one
//   plugin:notification|is_permission_granted  {}       true
//   plugin:notification|request_permission     {}       "granted"
//   plugin:notification|notify        {title, body?} or {options: {title, body?}}
//   plugin:window|set_title           {title}
//   plugin:window|set_badge_count     {count?}          accepted; this desktop shows no badge
//   plugin:window|start_dragging      {}
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "dispatch.hpp"
#include "base/core_error.hpp"

typedef struct _GError GError;

namespace tarvion::shell {

// The plugin files write their handlers with these names.
using app::Answer;
using app::Invocation;
using app::Json;
using app::Run;

void register_plugins(app::App& app);

void register_opener(app::CommandTable& t);
void register_process(app::CommandTable& t);
void register_notification(app::CommandTable& t);
void register_window_commands(app::CommandTable& t);

// The opener's scopes.
bool url_allowed(std::string_view url);
// `path` (absolute, symlinks followed) lies in `downloads` or below it.
bool path_in_downloads(const std::filesystem::path& path, const std::filesystem::path& downloads);

// The XDG download directory, else ~/Downloads.
std::filesystem::path downloads_directory();

// Hands a URL to the desktop's default program for it (GIO).
Status open_with_default_program(const std::string& uri);
// A failed launch by its row (no program for the type, no such file, else the launch's
// own), GIO's own words quoted after it.
CoreError launch_failure(const GError* err);

}  // namespace tarvion::shell

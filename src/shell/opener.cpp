// Opens links and downloaded files with the desktop's default programs. URLs are
// limited to mail, telephone and web links; files to the Downloads folder, judged after
// every symbolic link is followed, so a link inside Downloads cannot lead out of it.
#include <glib.h>

#include <vector>

#include "app.hpp"
#include "shell/plugins.hpp"

namespace tarvion::shell {

bool url_allowed(std::string_view url) {
  for (std::string_view p : {"mailto:", "tel:", "http://", "https://"})
    if (url.starts_with(p)) return true;
  return false;
}

bool path_in_downloads(const std::filesystem::path& path, const std::filesystem::path& downloads) {
  std::error_code ec;
  if (!path.is_absolute()) return false;
  // Downloads may itself be a symbolic link, so both sides are resolved before they are compared.
  // The weak form also accepts a path whose last parts do not exist yet.
  auto root = std::filesystem::weakly_canonical(downloads, ec);
  if (ec) return false;
  auto target = std::filesystem::weakly_canonical(path, ec);
  if (ec) return false;
  // Compares whole components, not characters: "/home/u/Downloads2/a" does not pass for
  // "/home/u/Downloads". The folder itself does pass.
  auto r = root.begin(), t = target.begin();
  for (; r != root.end(); ++r, ++t) {
    if (r->empty() && std::next(r) == root.end()) break;  // trailing separator
    if (t == target.end() || *r != *t) return false;
  }
  return true;
}

namespace {

std::unexpected<app::Failure> not_allowed_path(const std::string& p) {
  return std::unexpected(app::failure_from(ErrorId::PathNotAllowed, p));
}

Answer open_url(Invocation& inv) {
  auto url = inv.args.required<std::string>("url");
  if (!url) return std::unexpected(url.error());
  if (!url_allowed(*url)) return std::unexpected(app::failure_from(ErrorId::UrlNotAllowed, "Not allowed to open url " + *url));
  if (auto st = open_with_default_program(*url); !st) return app::failed(st.error());
  return Json(nullptr);
}

// Checks the scope before building the URI, so a handler that goes through here cannot skip it.
// The GLib string is copied and freed.
std::expected<std::string, app::Failure> file_uri(const std::string& path) {
  if (!path_in_downloads(path, downloads_directory())) return not_allowed_path(path);
  GError* err = nullptr;
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, &err);
  if (!uri) {
    // The message belongs to err, so the failure is built before err is freed.
    app::Failure f = app::failure_from(ErrorId::OpenFailed, err ? err->message : "");
    if (err) g_error_free(err);
    return std::unexpected(std::move(f));
  }
  std::string out = uri;
  g_free(uri);
  return out;
}

Answer open_path(Invocation& inv) {
  auto path = inv.args.required<std::string>("path");
  if (!path) return std::unexpected(path.error());
  auto uri = file_uri(*path);
  if (!uri) return std::unexpected(uri.error());
  if (auto st = open_with_default_program(*uri); !st) return app::failed(st.error());
  return Json(nullptr);
}

// Shows the folder that holds each item.
Answer reveal_item_in_dir(Invocation& inv) {
  std::vector<std::string> paths;
  // A non-null "paths" wins over "path"; a null one counts as absent.
  if (const Json* list = inv.args.raw("paths"); list && !list->is_null()) {
    auto many = inv.args.required<std::vector<std::string>>("paths");
    if (!many) return std::unexpected(many.error());
    paths = std::move(*many);
  } else {
    auto one = inv.args.required<std::string>("path");
    if (!one) return std::unexpected(one.error());
    paths.push_back(*one);
  }
  // Judges the whole list before opening anything, so one refused item means that no folder is
  // shown.
  for (const auto& p : paths)
    if (!path_in_downloads(p, downloads_directory())) return not_allowed_path(p);
  for (const auto& p : paths) {
    // The parent is judged again in file_uri: Downloads itself passes the loop above, but its
    // parent lies outside and is refused here.
    auto uri = file_uri(std::filesystem::path(p).parent_path().string());
    if (!uri) return std::unexpected(uri.error());
    if (auto st = open_with_default_program(*uri); !st) return app::failed(st.error());
  }
  return Json(nullptr);
}

}  // namespace

void register_opener(app::CommandTable& t) {
  t.add("plugin:opener|open_url", Run::Sync, open_url);
  t.add("plugin:opener|open_path", Run::Sync, open_path);
  t.add("plugin:opener|reveal_item_in_dir", Run::Sync, reveal_item_in_dir);
}

}  // namespace tarvion::shell

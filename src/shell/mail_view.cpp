#include "shell/mail_view.hpp"

namespace tarvion::shell {

namespace {

// Everything but inline style and local (data:) images, fonts and media is refused; no
// script runs, no form is sent, no base changes how a relative URL resolves.
constexpr std::string_view kMailViewPolicy =
    "default-src 'none'; script-src 'none'; style-src 'unsafe-inline'; font-src data:; "
    "media-src data:; frame-src 'none'; form-action 'none'; base-uri 'none'; img-src data:";

struct State {
  std::string_view path;
  std::string_view images;  // the image sources added to data:
};
constexpr State kMailViewStates[] = {
    {"/mail-view/none", ""},
    {"/mail-view/https", " https:"},
    {"/mail-view/http", " https: http:"},
};

constexpr std::string_view kMailViewDocument =
    "<!doctype html><html lang=\"sk\"><head><meta charset=\"utf-8\">"
    "<meta name=\"referrer\" content=\"no-referrer\"><title>Správa</title></head>"
    "<body></body></html>";

}  // namespace

std::optional<MailView> mail_view(std::string_view path) {
  for (const auto& s : kMailViewStates)
    if (path == s.path) return MailView{std::string(kMailViewPolicy) + std::string(s.images), kMailViewDocument};
  return std::nullopt;
}

std::vector<std::string_view> mail_view_paths() {
  std::vector<std::string_view> out;
  for (const auto& s : kMailViewStates) out.push_back(s.path);
  return out;
}

}  // namespace tarvion::shell

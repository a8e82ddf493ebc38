#include "shell/mail_view.hpp"

#include "shell/mail_relay.hpp"

namespace tarvion::shell {

namespace {

// Everything but inline style and local (data:) images, fonts and media is refused; no
// script runs, no form is sent, no base changes how a relative URL resolves.
constexpr std::string_view kMailViewPolicy =
    "default-src 'none'; script-src 'none'; style-src 'unsafe-inline'; font-src data:; "
    "media-src data:; frame-src 'none'; form-action 'none'; base-uri 'none'; img-src data:";
// A relayed view's policy differs only in its one script, admitted by hash: no other inline
// script, handler or javascript: address runs, and nothing is loaded as a script.
constexpr std::string_view kScriptNone = "script-src 'none'";

struct State {
  std::string_view path;
  std::string_view images;  // the image sources added to data:
};
constexpr State kMailViewStates[] = {
    {"/mail-view/none", ""},
    {"/mail-view/https", " https:"},
    {"/mail-view/http", " https: http:"},
};

constexpr std::string_view kRelayedSuffix = "/relay";

constexpr std::string_view kMailViewDocument =
    "<!doctype html><html lang=\"sk\"><head><meta charset=\"utf-8\">"
    "<meta name=\"referrer\" content=\"no-referrer\"><title>Správa</title></head>"
    "<body></body></html>";

// The relayed document: the same, with its script first in the head.
std::string relayed_document() {
  std::string doc(kMailViewDocument);
  doc.insert(doc.find("</head>"), "<script>" + std::string(mail_relay_script()) + "</script>");
  return doc;
}

}  // namespace

std::optional<MailView> mail_view(std::string_view path) {
  const bool relayed = path.ends_with(kRelayedSuffix);
  if (relayed) path.remove_suffix(kRelayedSuffix.size());
  for (const auto& s : kMailViewStates) {
    if (path != s.path) continue;
    std::string policy = std::string(kMailViewPolicy) + std::string(s.images);
    if (!relayed) return MailView{std::move(policy), kMailViewDocument};
    if (mail_relay_script().empty()) return std::nullopt;
    policy.replace(policy.find(kScriptNone), kScriptNone.size(), "script-src " + mail_relay_hash());
    static const std::string relayed_doc = relayed_document();
    return MailView{std::move(policy), relayed_doc};
  }
  return std::nullopt;
}

std::vector<std::string> mail_view_paths() {
  std::vector<std::string> out;
  for (const auto& s : kMailViewStates) out.emplace_back(s.path);
  if (!mail_relay_script().empty())
    for (const auto& s : kMailViewStates) out.push_back(std::string(s.path) + std::string(kRelayedSuffix));
  return out;
}

}  // namespace tarvion::shell

// The document received mail is shown in. The front end puts the (already cleaned) message
// into a sandboxed frame of this document, one path per remote-content state, and the engine
// enforces the path's policy for every fetch the message could make: images, style sheets,
// fonts, media, prefetches. Nothing reaches the network until the user allows remote
// content, then only https: images, and plain http: only after the second confirmation.
// The frame does not inherit the main page's policy (it is a document of its own URL), so
// the main page itself can refuse every remote image.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvion::shell {

struct MailView {
  std::string policy;         // Content-Security-Policy
  std::string_view document;  // the empty page the front end fills (static)
};

// The view for a request path ("/mail-view/none", "/mail-view/https", "/mail-view/http"), its
// relayed form with "/relay" after it (mail_relay.hpp: for a frame of opaque origin, filled
// and watched by its one script; only in a build holding that script); nullopt for any other
// path.
std::optional<MailView> mail_view(std::string_view path);

// Every path that has a view, most restrictive first, the relayed ones after.
std::vector<std::string> mail_view_paths();

}  // namespace tarvion::shell

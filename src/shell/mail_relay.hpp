// The script of a mail view whose frame has an opaque origin (a browser's window): it fills the
// view with what the page sends and relays what the user does there by link number. It is
// built with the front end (ui/src/relay) and embedded with it; the view's policy admits it by
// its hash and no other script.
#pragma once

#include <string>
#include <string_view>

namespace tarvion::shell {

// The script as embedded; empty when the build holds none.
std::string_view mail_relay_script();

// The policy source that admits the script ("'sha256-…'").
std::string mail_relay_hash();

}  // namespace tarvion::shell

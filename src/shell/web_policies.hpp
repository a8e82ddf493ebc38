// The content security policies the program serves, as one JSON text, for the browser tests'
// stand-in server: it serves the front end under exactly these, asked of the program itself
// (`tarvion --web-policies ORIGIN`), so it can never drift from them.
#pragma once

#include <string>
#include <string_view>

namespace tarvion::shell {

// {"page": the main page's policy for this IPC origin,
//  "mail_views": {PATH: {"policy": ..., "document": ...}, ...}}
std::string web_policies_json(std::string_view ipc_origin);

}  // namespace tarvion::shell

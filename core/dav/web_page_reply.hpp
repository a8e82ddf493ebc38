// A reply that is a web page where a DAV reply belongs: a single sign-on portal, a
// captive portal of a hotel's network, a server's web front at the address typed. Said
// as what it is, with the page's title quoted (the server's own words), rather than as a
// multistatus that could not be read.
#pragma once

#include <optional>
#include <string_view>

#include "base/core_error.hpp"

namespace tarvion {

// Nothing for a reply that does not begin as an HTML document. A page with a password
// field, or whose title speaks of signing in, is a login page.
std::optional<CoreError> web_page_error(std::string_view reply, bool calendar);

}  // namespace tarvion

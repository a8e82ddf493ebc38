// Allow-list cleaning of untrusted HTML. The input is parsed the way a browser parses
// the content of a body element; every element and attribute not on the list is
// dropped, links and sources keep only safe schemes, and the tree is written back out
// by our own serializer, so what a browser later parses from the result is exactly the
// cleaned tree. The result is shown inside the program's own page, which is why SVG and
// MathML (foreign content) are dropped whole and style text that could close its
// element is dropped.
#pragma once

#include <string>
#include <string_view>

namespace tarvion {

// Message bodies: keeps the message's own style sheets.
std::string sanitize_html(std::string_view html);
// HTML imported from the companion platform: no style sheets, "tel" links allowed.
std::string sanitize_imported_html(std::string_view html);
// Text made safe to stand as text content in HTML ("&", "<", ">" and CR escaped).
std::string html_text_escaped(std::string_view text);

}  // namespace tarvion

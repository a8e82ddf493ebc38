// The plain-text alternative of an outgoing message, made from the composer's HTML.
#pragma once

#include <string>
#include <string_view>

namespace tarvion {

// Tags removed (block ends and line breaks become line feeds, list items "• ", every line
// inside a blockquote starts with "> " per level),
// character references decoded afterwards, trailing white space of each line and of the
// whole text removed. Never fails.
std::string html_to_text_part(std::string_view html);

// Decodes HTML character references (named, decimal, hexadecimal) the way a browser
// does inside text; everything else is kept.
std::string decode_html_char_refs(std::string_view text);

}  // namespace tarvion

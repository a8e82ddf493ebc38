// Header text with its RFC 2047 encoded words decoded word by word. GMime's own header
// decoder loses the rest of a value after a padded Base64 word that another word follows,
// so every header the program reads goes through this one instead.
#pragma once

#include <string>
#include <string_view>

namespace tarvion {

// Octets in a charset (any letter case) to UTF-8; what cannot be converted comes out as
// U+FFFD, and an unknown charset reads the octets as UTF-8.
std::string charset_to_utf8(std::string_view bytes, std::string_view charset);

// Unstructured text (Subject, a display name): folding undone, each encoded word decoded
// with its own charset and encoding, the blanks between two adjacent words dropped, the
// bytes of adjacent words in one charset joined before conversion (a character split across
// two words comes out whole); text outside the words is read as UTF-8, else windows-1250.
// The result is trimmed.
std::string decode_encoded_words(std::string_view raw);

// An address-list value with every run of encoded words outside quoted strings and
// comments replaced by one quoted string of its decoded text, so an address parser reads
// the display names whole and decodes nothing itself.
std::string quote_encoded_words(std::string_view raw);

}  // namespace tarvion

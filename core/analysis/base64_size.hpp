// The size of base64 content once decoded, read off the encoded text: opening a message
// lists each attachment's size, and decoding an attachment only to count its bytes was a
// large share of opening one.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tarvion {

// The decoded size of well-formed base64: alphabet characters in whole groups of four,
// at most two "=" after the last of them, line breaks, spaces and tabs anywhere. Anything
// else (a stray character, padding inside the text, a group cut short) gives nothing:
// decoders differ on such text, so the caller decodes it to learn what its decoder makes.
std::optional<uint64_t> well_formed_base64_size(std::string_view encoded);

}  // namespace tarvion

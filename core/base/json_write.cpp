/*
 * Appends a text as one quoted JSON string, copying stretches that need no escape whole and
 * breaking them just where an escape goes in.
 */
#include "base/json_write.hpp"

#include "base/utf8.hpp"

namespace tarvion::json {

void write_string(std::string& out, std::string_view s) {
  if (!utf8_valid(s)) {
    // nlohmann's replacing serializer decides how many bytes one U+FFFD stands for.
    out += Value(std::string(s)).dump(-1, ' ', false, Value::error_handler_t::replace);
    return;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  size_t plain = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    // Without the cast, bytes of non-ASCII characters could be negative and pass for control
    // characters.
    auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    // plain is the first byte not yet copied: for a"b this appends a, and plain becomes 2 for the
    // tail.
    out.append(s.substr(plain, i - plain));
    plain = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    }
  }
  out.append(s.substr(plain));
  out += '"';
}

}  // namespace tarvion::json

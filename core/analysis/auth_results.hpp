// The Authentication-Results header field (RFC 8601) and its ARC form (RFC 8617), read by
// their grammar rather than searched for words: a receiving server copies what the sender
// chose (the HELO name, the envelope sender, a DKIM domain) into comments, quoted strings
// and property values of its own header, so text there is never a result. Comments (nested,
// with quoted pairs) count as white space; quoted strings are values; of each result, only
// its leading "method [/ version] = result" counts, never its reason or properties.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvion {

// One "ptype.property=value" of a result ("header.from=firma.sk"): the name in lower case,
// the value as written (a quoted string unquoted).
struct ResultProperty {
  std::string name;
  std::string value;
  bool operator==(const ResultProperty&) const = default;
};

struct MethodResult {
  std::string method;  // lower case, without its version
  std::string result;  // lower case, as written (any keyword)
  std::vector<ResultProperty> properties = {};
  bool operator==(const MethodResult&) const = default;
};

// The value of the first property of that (lower-case) name; empty when there is none.
std::string_view result_property(const MethodResult& r, std::string_view name);

struct AuthResults {
  // The service that wrote the field, lower case; empty when the field starts with a
  // result instead (some services write none).
  std::string authserv_id;
  std::vector<MethodResult> results;
};

// The ARC form's leading instance tag ("i=1;") is passed over.
AuthResults read_auth_results(std::string_view value);

}  // namespace tarvion

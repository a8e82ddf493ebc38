// Paths of the platform's API with their query. Query values are percent-encoded here,
// once, for every endpoint: what a URL parser would encode in a query (control bytes,
// blanks, quotes, angle brackets, every non-ASCII byte) plus the bytes that would end or
// split a value ("#", "&", "+", "%"), so that a value arrives as it was given.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvion {

using KabrixQuery = std::vector<std::pair<std::string, std::string>>;

// `text` with every byte for which `encode` answers true written as %XX (upper-case hex);
// `encode` sees the bytes in order.
std::string percent_encode_bytes(std::string_view text, const std::function<bool(unsigned char)>& encode);

// One query value, encoded as described above.
std::string kabrix_query_value(std::string_view value);

// "/api/tarvion/" + endpoint, then "?k=v&k=v" in the given order when `query` is not
// empty. Keys are the program's own and go out unchanged.
std::string kabrix_api_path(std::string_view endpoint, const KabrixQuery& query = {});

}  // namespace tarvion

// A count and its Slovak word ("1 správa", "3 správy", "5 správ"), by the language's plural
// rules, for the few counted texts the back end writes itself.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarvion {

/** `one` for 1, `few` for 2 to 4, `many` for every other count (0, 5, 21, 22...). */
std::string sk_count(std::size_t n, std::string_view one, std::string_view few, std::string_view many);

}  // namespace tarvion

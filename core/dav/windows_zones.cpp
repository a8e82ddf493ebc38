/*
 * Asks ICU for the IANA zone of a Windows zone name and returns its id as UTF-8.
 */
#include "dav/windows_zones.hpp"

#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace tarvion {

std::optional<std::string> iana_zone_of_windows_name(std::string_view name) {
  if (name.empty()) return std::nullopt;
  icu::UnicodeString id;
  UErrorCode status = U_ZERO_ERROR;
  icu::TimeZone::getIDForWindowsID(
      icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<int32_t>(name.size()))), nullptr, id,
      status);
  // A name without a mapping leaves the id empty under a successful status, hence both tests.
  if (U_FAILURE(status) || id.isEmpty()) return std::nullopt;
  std::string out;
  id.toUTF8String(out);
  return out;
}

}  // namespace tarvion

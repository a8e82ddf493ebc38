#include "base/sk_count.hpp"

#include <memory>

#include <unicode/locid.h>
#include <unicode/plurrule.h>
#include <unicode/unistr.h>

namespace tarvion {

namespace {

// The form ICU's rules for Slovak give the count; "other" when the rules cannot be had.
std::string plural_form(std::size_t n) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::PluralRules> rules(icu::PluralRules::forLocale(icu::Locale("sk"), status));
  if (U_FAILURE(status) || !rules) return "other";
  std::string form;
  rules->select(static_cast<double>(n)).toUTF8String(form);
  return form;
}

}  // namespace

std::string sk_count(std::size_t n, std::string_view one, std::string_view few, std::string_view many) {
  const std::string form = plural_form(n);
  const std::string_view word = form == "one" ? one : form == "few" ? few : many;
  return std::to_string(n) + " " + std::string(word);
}

}  // namespace tarvion

// The platform's address book: its contacts and firms, the Google contacts it relays,
// and creating or changing one entry.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/core_error.hpp"
#include "kabrix/kabrix_kontakty.hpp"

namespace tarvion {

Result<KabrixKontakty> kabrix_contacts(std::string_view base, const std::vector<int64_t>& firm_ids);
Result<GoogleKontakty> kabrix_google_contacts(std::string_view base);

// A contact without a firm of its own (`ws`) is filed under the first chosen firm.
Result<NovyKontaktVysledok> kabrix_new_contact(std::string_view base, const std::vector<int64_t>& firm_ids,
                                               NovyKontakt contact);

// Any success status will do; the reply is not read.
Status kabrix_update_contact(std::string_view base, const UpravaKontaktu& change);

}  // namespace tarvion

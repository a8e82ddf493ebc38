// The mail-account requests: the list with passwords, the overview with the last
// reported sign-in state, the groups, the upload of local accounts, and the report of one
// account's sign-in test.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/core_error.hpp"
#include "kabrix/kabrix_ucty.hpp"

namespace tarvion {

Result<std::vector<KabrixUcet>> kabrix_accounts(std::string_view base);
Result<std::vector<KabrixUcetPrehlad>> kabrix_accounts_overview(std::string_view base);
Result<std::vector<KabrixSkupina>> kabrix_groups(std::string_view base);
Result<NahratieVysledok> kabrix_upload_accounts(std::string_view base, const std::vector<AccountUpload>& ucty,
                                                const std::vector<GroupUpload>& skupiny);
// Any status below 400 is success; the reply is not read.
Status kabrix_account_status(std::string_view base, int64_t id, std::string_view stav, std::string_view poznamka);

}  // namespace tarvion

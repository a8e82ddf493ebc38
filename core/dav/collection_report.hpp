// Asking one collection of a DAV account: the account's Authorization (its password read
// from the vault for each request, so a changed password is used at once), a REPORT of
// a body, and the values of one property read from a reply that must be one whole
// multistatus document.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/core_error.hpp"
#include "profile/profile_dav.hpp"

namespace tarvion {

// A reply that is no whole multistatus document (an error page, a cut-off body).

// "Basic …" of the account's user name and the password in the vault.
Result<std::string> dav_authorization(const DavAccount& account);

// The REPORT of `body` to the collection at `depth`.
Result<std::string> collection_report(const DavAccount& account, const Collection& c, std::string_view body,
                                      std::string_view depth = "1");

// What a reply that is not one whole multistatus is said to be: a web page as such (a
// login page above all), else kNotMultistatus.
CoreError not_multistatus(std::string_view reply, bool calendar);

// The texts of the property `name` of every response; not_multistatus when the reply is
// not one whole multistatus (a calendar's for "calendar-data"), the request's own error
// when it failed.
Result<std::vector<std::string>> whole_values(const Result<std::string>& reply, std::string_view name);

}  // namespace tarvion

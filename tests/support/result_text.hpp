// A result as one comparable text: "ok", or the error as the user would read it.
#pragma once

#include <string>

#include "base/core_error.hpp"

namespace tarvion::testing {

template <class T>
std::string shown(const Result<T>& r) {
  return r ? std::string("ok") : core_error_display(r.error());
}

}  // namespace tarvion::testing

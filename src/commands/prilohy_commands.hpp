// The attachment commands' tie to the desktop: the Downloads folder as the desktop names
// it, and its rule of which paths lie inside it (the use cases are core/mail's
// attachment_save, attachment_forward and attachment_names).
#pragma once

#include <filesystem>

#include "base/core_error.hpp"
#include "mail/attachment_save.hpp"

namespace tarvion::app {

// The Downloads folder as the desktop names it, asked anew each time; Other "unknown path"
// when it names none.
Result<std::filesystem::path> downloads_folder();

// The desktop's rule of the Downloads folder (shell/plugins: symbolic links followed).
InsideFolder downloads_rule();

}  // namespace tarvion::app

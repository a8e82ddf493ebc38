// GMime needs one process-wide initialisation before any of its objects is made.
// Every piece of code that touches GMime calls ensure_gmime() first; the first call
// initialises, the others return at once.
#pragma once

namespace tarvion {

void ensure_gmime();

}  // namespace tarvion

// What the commands that change the local contacts share.
#pragma once

#include "app.hpp"
#include "store/store.hpp"

namespace tarvion::app {

// After the contacts changed, the search copy is read again here on the pool rather than
// at the next keystroke on the main thread; the answer passes through unchanged.
Answer refreshing_contacts(Invocation& inv, const Store& store, Answer answer);

}  // namespace tarvion::app

// A message whose whole body is another message (Content-Type message/rfc822 at the top):
// the reader shows the carried message's own header fields and body, as a block under the
// outer message's header. The carried header fields are shown as text, never as the
// sender: only the outer message was delivered and verified.
#pragma once

#include "analysis/sprava.hpp"

typedef struct _GMimeObject GMimeObject;

namespace tarvion {

// When the part is a carried message: fills out's html and text from it, each headed by
// the carried From, Date, Subject and To. A carried message that is itself only a
// carried message is opened the same way, a few levels deep.
void collect_carried_message(GMimeObject* part, MimeParts& out, int depth = 0);

}  // namespace tarvion

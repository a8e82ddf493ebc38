// Message lists answered as written text: a page of a large folder is tens of megabytes of
// JSON, and building its document first held several times that (every member a node of
// its own) only to write it out again.
#pragma once

#include <span>

#include "dispatch.hpp"
#include "store/message_summary.hpp"
#include "store/store_messages.hpp"

namespace tarvion::app {

// The answer serialize_message_list would give, as written JSON text.
Json written_message_list(std::span<const MessageSummary> rows);

// The same with each row's thread facts beside its fields: "thread_newest", "thread_count"
// and "thread_unseen" (store_messages.hpp, ThreadFacts).
Json written_threaded_list(std::span<const ThreadedRow> rows);

// {"rows": […]} with the members of the object `beside` after the rows, as written JSON text.
Json written_rows_beside(std::span<const MessageSummary> rows, const Json& beside);

// The same with each row's thread facts, as written_threaded_list writes them.
Json written_rows_beside(std::span<const ThreadedRow> rows, const Json& beside);

// The all-inboxes answer {"rows": […], "zlyhania": failures} as written JSON text.
Json written_inbox_rows(std::span<const MessageSummary> rows, const Json& failures);

}  // namespace tarvion::app

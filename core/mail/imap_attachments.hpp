// Attachments of one message over one session: the message is fetched once with
// BODY.PEEK[] (it stays unread) and as many of its attachments as asked for are taken
// from the one parse, so forwarding ten attachments costs one download, not ten.
// Attachments are counted as MessageDetail counts them (depth first, see
// analysis/mime_message.hpp), so a position in the reader's list selects the same part.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "base/core_error.hpp"
#include "mail/imap_client_messages.hpp"
#include "mail/session_lease.hpp"

namespace tarvion {

// Calls `visit` with each attachment part of the tree and its position, in order, until it
// answers false.
void visit_attachment_parts(GMimeObject* part, const std::function<bool(GMimeObject*, std::size_t)>& visit);

// Name, type and decoded content of one attachment part.
FetchedAttachment read_attachment_part(GMimeObject* part);

// The first `limit` attachments of a part tree (fewer when it has fewer).
std::vector<FetchedAttachment> extract_attachments(GMimeObject* part, std::size_t limit);

// The record that answers a UID FETCH of the whole message: the one carrying the UID, else
// the first without a UID that has a body (a bare flag update of another message, sent
// along unasked, never passes for it); null when none does.
const imap::FetchRecord* fetched_message_record(const imap::FetchList& records, uint32_t uid);

// Selects `folder` on the lease (unless it is selected), fetches the message with
// BODY.PEEK[] and hands its parsed part tree to `use`. No message for the UID gives Imap
// "správa sa na serveri nenašla"; an unreadable one Parse.
Status session_with_fetched_message(SessionLease& lease, std::string_view folder, uint32_t uid,
                                    const std::function<void(GMimeObject*)>& use);

}  // namespace tarvion

/*
 * Fetches one message by UID, parses it and walks its MIME tree to decode its attachments.
 * session_with_fetched_message lends the part tree to a callback, which can pass it to
 * visit_attachment_parts or extract_attachments; both use the same walk, so they meet attachments
 * in the same order.
 */
#include "mail/imap_attachments.hpp"

#include <gmime/gmime.h>

#include "analysis/mime_message.hpp"
#include "mail/imap_client.hpp"
#include "mail/imap_client_folders.hpp"

namespace tarvion {

namespace {

// False once the visitor asked to stop.
bool walk(GMimeObject* part, const std::function<bool(GMimeObject*, std::size_t)>& visit, std::size_t& counter) {
  if (!part) return true;
  // An attachment is not entered, so parts nested in it get no position. All levels share the
  // counter, so numbering runs on across nested multiparts.
  if (is_attachment_part(part)) return visit(part, counter++);
  if (!GMIME_IS_MULTIPART(part) || !mime_type_of(part).starts_with("multipart/")) return true;
  GMimeMultipart* mp = GMIME_MULTIPART(part);
  for (int i = 0, n = g_mime_multipart_get_count(mp); i < n; ++i)
    if (!walk(g_mime_multipart_get_part(mp, i), visit, counter)) return false;
  return true;
}

}  // namespace

void visit_attachment_parts(GMimeObject* part, const std::function<bool(GMimeObject*, std::size_t)>& visit) {
  std::size_t counter = 0;
  walk(part, visit, counter);
}

FetchedAttachment read_attachment_part(GMimeObject* part) {
  return FetchedAttachment{attachment_file_name(part), mime_type_of(part), decoded_content(part)};
}

std::vector<FetchedAttachment> extract_attachments(GMimeObject* part, std::size_t limit) {
  std::vector<FetchedAttachment> out;
  // The visitor checks the limit only after adding, so a limit of 0 would otherwise return one.
  if (limit == 0) return out;
  visit_attachment_parts(part, [&](GMimeObject* p, std::size_t) {
    out.push_back(read_attachment_part(p));
    return out.size() < limit;
  });
  return out;
}

const imap::FetchRecord* fetched_message_record(const imap::FetchList& records, uint32_t uid) {
  const imap::FetchRecord* found = nullptr;
  for (const imap::FetchRecord& r : records) {
    if (r.uid == uid) return &r;
    // Only remembered, as a later record may carry the UID: for uid 7, a body without a UID
    // followed by UID 7 gives the second.
    if (!found && !r.uid && r.body()) found = &r;
  }
  return found;
}

Status session_with_fetched_message(SessionLease& lease, std::string_view folder, uint32_t uid,
                                    const std::function<void(GMimeObject*)>& use) {
  if (auto box = lease.select(folder); !box) return fail(session_select_failure(lease.session(), folder, box.error()));
  auto got = imap::imap_uid_fetch(lease.session(), std::to_string(uid), "(UID BODY.PEEK[])");
  if (!got) return fail(imap_error_to_core(got.error()));
  const imap::FetchRecord* rec = fetched_message_record(*got, uid);
  if (!rec) return fail(filled_error(CoreErrorKind::Imap, ErrorId::MessageNotFound));
  MimeMessage message = parse_mime_message(rec->body().value_or(""));
  if (!message) return fail(filled_error(CoreErrorKind::Parse, ErrorId::NoHeaderBlock));
  // The tree belongs to the message, which is freed on return, so the callback must not keep the
  // pointer.
  use(g_mime_message_get_mime_part(message.get()));
  return {};
}

}  // namespace tarvion

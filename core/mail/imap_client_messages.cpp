#include "mail/imap_client_messages.hpp"

#include <algorithm>
#include <set>

#include "base/ascii.hpp"
#include "tarvion/imap/args.hpp"
#include "mail/account_trust.hpp"
#include "mail/imap_attachments.hpp"
#include "mail/folder_namespace.hpp"
#include "mail/imap_client.hpp"
#include "mail/imap_client_folders.hpp"
#include "mail/imap_client_sync.hpp"
#include "mail/mail_server.hpp"
#include "mail/uid_set.hpp"
#include "base/utf8.hpp"

namespace tarvion {

namespace {

bool has_control(std::string_view text) {
  for (std::size_t i = 0; i < text.size();)
    if (is_control_char(utf8_next(text, i))) return true;
  return false;
}

CoreError bad_folder_name(std::string_view name) { return filled_error(CoreErrorKind::Other, ErrorId::BadFolderName, {debug_quote(name)}); }

std::optional<std::string_view> message_source(const imap::FetchRecord& r) {
  if (auto b = r.body()) return b;
  return r.text();
}

// A stream that ended or failed mid-command is a cut connection, whatever its own words:
// the command may or may not have been carried out.
CoreError move_failure(const imap::ImapLibError& e) {
  CoreError c = imap_error_to_core(e);
  if (e.kind == imap::ImapErrorKind::Io && c.id == ErrorId::ConnectionFailed)
    return kinded_error(CoreErrorKind::Imap, ErrorId::Dropped, e.detail);
  return c;
}

CoreError message_missing_error() { return filled_error(CoreErrorKind::Imap, ErrorId::MessageGone); }
CoreError other_uids_error() { return filled_error(CoreErrorKind::Imap, ErrorId::OtherUidsNamed); }

// Which of `asked` a UID FETCH finds; a record naming a UID not asked for makes the whole
// answer untrusted.
Result<std::set<uint32_t>> fetched_uids(imap::ImapSession& s, const std::set<uint32_t>& asked) {
  const std::vector<uint32_t> list(asked.begin(), asked.end());
  std::set<uint32_t> held;
  for (const std::string& set : uid_ranges(list)) {
    auto got = imap::imap_uid_fetch(s, set, "(UID)");
    if (!got) return fail(imap_error_to_core(got.error()));
    for (const imap::FetchRecord& r : *got) {
      if (!r.uid) continue;
      if (!asked.contains(*r.uid)) return fail(other_uids_error());
      held.insert(*r.uid);
    }
  }
  return held;
}

// A search whose answer names a UID that was not asked for read the criterion its own way
// (GNU imap4d 3.15 takes "UID n" for the sequence number n): nothing is done on its word,
// and a UID FETCH asks once more.
Result<std::set<uint32_t>> held_uids(imap::ImapSession& s, std::span<const uint32_t> uids) {
  const std::set<uint32_t> asked(uids.begin(), uids.end());
  std::set<uint32_t> held;
  for (const std::string& set : uid_ranges(uids)) {
    auto found = imap::session_uid_search(s, "UID " + set);
    if (!found) return fail(imap_error_to_core(found.error()));
    held.insert(found->begin(), found->end());
  }
  if (std::includes(asked.begin(), asked.end(), held.begin(), held.end())) return held;
  return fetched_uids(s, asked);
}

// A COPYUID (of a COPY's completion, of a MOVE's untagged OK) naming a source UID outside
// the set sent: the server took other messages.
Status check_copied(std::string_view responses, const std::set<uint32_t>& asked, std::string_view target) {
  for (const std::string& sources : imap::copied_source_sets(responses))
    if (!uid_set_within(sources, asked))
      return fail(filled_error(CoreErrorKind::Imap, ErrorId::CopiedOthers, {decode_folder_name(std::string(target))}));
  return {};
}

bool has_deleted_flag(const imap::FetchRecord& r) {
  return std::any_of(r.flags.begin(), r.flags.end(),
                     [](const imap::ImapFlag& f) { return f.kind == imap::ImapFlag::Kind::Deleted; });
}

// Without UIDPLUS an EXPUNGE takes every message marked \Deleted, those another client
// marked for an expunge of its own as well: their mark comes off for the expunge and goes
// back after it. Only messages that a UID FETCH shows marked are touched, so a search
// that names other messages changes no mark.
imap::ImapResult<void> expunge_only(imap::ImapSession& s, std::span<const uint32_t> ours) {
  const std::set<uint32_t> picked(ours.begin(), ours.end());
  auto marked = imap::session_uid_search(s, "DELETED");
  if (!marked) return std::unexpected(marked.error());
  std::vector<uint32_t> others;
  for (uint32_t uid : *marked)
    if (!picked.contains(uid)) others.push_back(uid);
  std::vector<uint32_t> unmarked;
  for (const std::string& set : uid_ranges(others)) {
    auto got = imap::imap_uid_fetch(s, set, "(UID FLAGS)");
    if (!got) return std::unexpected(got.error());
    for (const imap::FetchRecord& r : *got)
      if (r.uid && !picked.contains(*r.uid) && std::binary_search(others.begin(), others.end(), *r.uid) &&
          has_deleted_flag(r))
        unmarked.push_back(*r.uid);
  }
  const std::vector<std::string> kept = uid_ranges(unmarked);
  for (const std::string& set : kept)
    if (auto r = session_uid_store(s, set, "-FLAGS.SILENT (\\Deleted)"); !r) return std::unexpected(r.error());
  auto gone = session_expunge(s);
  for (const std::string& set : kept)
    if (auto r = session_uid_store(s, set, "+FLAGS.SILENT (\\Deleted)"); !r && gone) return std::unexpected(r.error());
  if (!gone) return std::unexpected(gone.error());
  return {};
}

// A cut connection or a reply that never came says nothing of what the server did.
bool outcome_unknown(const CoreError& e) { return e.id == ErrorId::Dropped || e.id == ErrorId::TimedOut; }

// A move that ended without the server's answer: the folder, looked at again, says what
// happened. Nothing left there: moved. All still there: the error stands (nothing moved).
// Some left: said so. The folder not to be looked at: nobody knows, said so.
Status settle_cut_move(const HeldUidsAgain& look_again, std::span<const uint32_t> uids, const CoreError& error) {
  if (!outcome_unknown(error)) return fail(error);
  auto held = look_again(uids);
  // The cut stays the error's row (what the window decides on); that nobody knows follows it.
  if (!held)
    return fail(joined_error(error, core_error_display(error) + "; " + error_kind_text(ErrorId::MoveUnsettled)));
  const std::set<uint32_t> asked(uids.begin(), uids.end());
  if (held->empty()) return {};
  if (held->size() == asked.size()) return fail(error);
  return fail(filled_error(CoreErrorKind::Other, ErrorId::MovedPartly,
                           {std::to_string(asked.size() - held->size()), std::to_string(asked.size())}));
}

}  // namespace

std::optional<FetchedAttachment> extract_attachment(GMimeObject* part, std::size_t wanted) {
  std::optional<FetchedAttachment> out;
  visit_attachment_parts(part, [&](GMimeObject* p, std::size_t index) {
    if (index != wanted) return true;
    out = read_attachment_part(p);
    return false;
  });
  return out;
}

Result<std::string> quote_folder_name(std::string_view name) {
  if (has_control(name)) return fail(bad_folder_name(name));
  return quote_search_text(name);
}

imap::ImapResult<imap::FetchList> session_uid_store(imap::ImapSession& s, std::string_view uid_set, std::string_view query) {
  auto reply = imap::imap_command(s, "UID STORE " + std::string(uid_set) + " " + std::string(query));
  if (!reply) return std::unexpected(reply.error());
  return imap::parse_fetch_reply(std::move(*reply), s.unsolicited());
}

imap::ImapResult<imap::FetchList> imap_flag_all_deleted(imap::ImapSession& s) {
  auto reply = imap::imap_command(s, "STORE 1:* +FLAGS (\\Deleted)");
  if (!reply) return std::unexpected(reply.error());
  return imap::parse_fetch_reply(std::move(*reply), s.unsolicited());
}

imap::ImapResult<std::vector<uint32_t>> session_expunge(imap::ImapSession& s) {
  auto reply = imap::imap_command(s, "EXPUNGE");
  if (!reply) return std::unexpected(reply.error());
  return imap::parse_expunge_reply(*reply, s.unsolicited());
}

imap::ImapResult<std::vector<std::string>> session_capabilities(imap::ImapSession& s) {
  auto reply = imap::imap_command(s, "CAPABILITY");
  if (!reply) return std::unexpected(reply.error());
  std::vector<std::string> names;
  imap::StringArena arena;
  std::string_view rest = *reply;
  while (!rest.empty()) {
    imap::ParseOutcome r = imap::parse_response(rest, arena);
    if (r.state != imap::ParseState::Complete) return imap::imap_fail(imap::ImapErrorKind::ParseInvalid, std::string(rest));
    if (auto* c = std::get_if<imap::Capability>(&r.response))
      for (std::string_view n : c->names) names.emplace_back(n);
    rest.remove_prefix(r.consumed);
  }
  return names;
}

imap::ImapResult<void> session_expunge_uids(imap::ImapSession& s, std::span<const uint32_t> uids) {
  const std::vector<std::string> uid_sets = uid_ranges(uids);
  if (uid_sets.empty()) return {};
  auto caps = session_capabilities(s);
  if (!caps) return std::unexpected(caps.error());
  bool uidplus = std::any_of(caps->begin(), caps->end(), [](const std::string& c) { return equals_ci(c, "UIDPLUS"); });
  if (!uidplus) return expunge_only(s, uids);
  for (const std::string& set : uid_sets) {
    auto reply = imap::imap_command(s, "UID EXPUNGE " + set);
    if (!reply) return std::unexpected(reply.error());
    if (auto r = imap::parse_expunge_reply(*reply, s.unsolicited()); !r) return std::unexpected(r.error());
  }
  return {};
}

Result<std::vector<uint32_t>> session_present_uids(imap::ImapSession& s, std::span<const uint32_t> uids) {
  auto held = held_uids(s, uids);
  if (!held) return fail(held.error());
  if (held->empty()) return fail(message_missing_error());
  return std::vector<uint32_t>(held->begin(), held->end());
}

Status session_move_uids(imap::ImapSession& s, std::span<const uint32_t> uids, std::string_view target_name) {
  std::string target = folder_name_for_server(target_name);
  auto quoted = imap::quote_imap_argument(target);
  bool move_works = quoted.has_value();
  bool copied = false;
  const std::set<uint32_t> asked(uids.begin(), uids.end());
  for (const std::string& set : uid_ranges(uids)) {
    if (move_works) {
      auto moved = imap::imap_command(s, "UID MOVE " + set + " " + *quoted);
      if (moved) {
        if (auto st = check_copied(*moved, asked, target); !st) return st;
        continue;
      }
      // Only the server's refusal says it has no MOVE; a stream that failed says nothing.
      if (!imap::server_refused(moved.error())) return fail(move_failure(moved.error()));
      move_works = false;  // no MOVE here: the rest goes the long way too
    }
    auto q = quote_folder_name(target);
    if (!q) return fail(q.error());
    auto copy = imap::imap_command_completed(s, "UID COPY " + set + " " + *q);
    if (!copy) return fail(move_failure(copy.error()));
    // Copies of other messages: nothing is marked or expunged on that server's word.
    if (auto st = check_copied(copy->untagged + copy->completion, asked, target); !st) return st;
    if (auto r = session_uid_store(s, set, "+FLAGS (\\Deleted)"); !r) return fail(move_failure(r.error()));
    copied = true;
  }
  // The UIDs that MOVE took are gone already: an expunge of them is of those copied.
  if (copied)
    if (auto r = session_expunge_uids(s, uids); !r) return fail(move_failure(r.error()));
  return {};
}

Result<std::vector<uint32_t>> session_find_by_message_id(imap::ImapSession& s, std::string_view message_id) {
  std::string id = bare_message_id(message_id);
  // Nothing to look for is no answer that the message is not there.
  if (id.empty()) return fail(filled_error(CoreErrorKind::Other, ErrorId::EmptyMessageId));
  // Any id travels whole, as a quoted string or a literal: spaces, quotes, backslashes and
  // comments after the id are searched as they stand; 8-bit text names its charset.
  // A server refusing the charset (NO or BAD, the session still usable) is asked once more
  // without it, with the same bytes.
  const bool eight_bit = std::any_of(id.begin(), id.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  bool with_charset = eight_bit;
  for (const std::string& form : {"<" + id + ">", id}) {
    auto search = [&] {
      const imap::CommandPart parts[] = {
          imap::CommandPart::raw(with_charset ? "CHARSET UTF-8 HEADER Message-ID " : "HEADER Message-ID "),
          imap::CommandPart::string(form)};
      return imap::session_uid_search_parts(s, parts);
    };
    auto found = search();
    if (!found && with_charset && imap::server_refused(found.error())) {
      with_charset = false;
      found = search();
    }
    if (!found) return fail(imap_error_to_core(found.error()));
    if (!found->empty()) return std::vector<uint32_t>(found->begin(), found->end());
  }
  return std::vector<uint32_t>{};
}

Result<MessageDetail> detail_from_fetch(const imap::FetchList& got, uint32_t uid, const TrustedServers& trusted) {
  // A record naming another UID is another message, never shown in its place.
  const imap::FetchRecord* rec = fetched_message_record(got, uid);
  if (!rec) return fail(filled_error(CoreErrorKind::Imap, ErrorId::MessageGoneUid));
  auto source = message_source(*rec);
  if (!source) return fail(filled_error(CoreErrorKind::Imap, ErrorId::EmptyBody));
  return parse_message_detail(uid, *source, trusted);
}

Status session_store_flags(imap::ImapSession& s, std::span<const uint32_t> uids, std::string_view query) {
  for (const std::string& set : uid_ranges(uids))
    if (auto r = session_uid_store(s, set, query); !r) return fail(imap_error_to_core(r.error()));
  return {};
}

Result<std::vector<MessageDetail>> session_fetch_details(imap::ImapSession& s, const TrustedServers& trusted,
                                                         std::span<const uint32_t> uids, uint32_t size_limit,
                                                         const KnownSizes& known) {
  std::vector<MessageDetail> out;
  std::vector<uint32_t> accepted, unknown;
  // Records of other UIDs (flag updates the server sends along) are not the messages asked for.
  const std::set<uint32_t> picked(uids.begin(), uids.end());
  const auto asked = [&](uint32_t uid) { return picked.contains(uid); };
  for (uint32_t uid : uids) {
    auto at = known.find(uid);
    if (at == known.end()) unknown.push_back(uid);
    else if (at->second <= size_limit) accepted.push_back(uid);
  }
  for (const std::string& set : unknown.empty() ? std::vector<std::string>{} : uid_set_chunks(unknown)) {
    auto sizes = imap::imap_uid_fetch(s, set, "(UID RFC822.SIZE)");
    if (!sizes) return fail(imap_error_to_core(sizes.error()));
    for (const imap::FetchRecord& r : *sizes)
      if (r.uid && asked(*r.uid) && (!r.size || *r.size <= size_limit)) accepted.push_back(*r.uid);
  }
  for (const std::string& set : accepted.empty() ? std::vector<std::string>{} : uid_set_chunks(accepted)) {
    auto bodies = imap::imap_uid_fetch(s, set, "(UID BODY.PEEK[])");
    if (!bodies) return fail(imap_error_to_core(bodies.error()));
    for (const imap::FetchRecord& r : *bodies) {
      auto source = message_source(r);
      if (r.uid && asked(*r.uid) && source && !source->empty())
        out.push_back(parse_message_detail(*r.uid, *source, trusted));
    }
  }
  return out;
}

Result<std::vector<std::string>> session_recipient_headers(imap::ImapSession& s, std::string_view folder) {
  auto state = imap::imap_select(s, folder);
  if (!state) return fail(session_select_failure(s, folder, state.error()));
  std::vector<std::string> blocks;
  if (std::string range = sent_fetch_range(state->exists); !range.empty()) {
    auto records = imap::session_fetch(s, range, "(BODY.PEEK[HEADER.FIELDS (TO CC)])");
    if (!records) return fail(imap_error_to_core(records.error()));
    for (const imap::FetchRecord& r : *records)
      for (const imap::FetchItem& item : r.attributes)
        if (item.kind == imap::ItemKind::BodySection && item.section && item.data) blocks.emplace_back(*item.data);
  }
  return blocks;
}

Result<std::set<uint32_t>> session_held_uids(imap::ImapSession& s, std::span<const uint32_t> uids) {
  return held_uids(s, uids);
}

Status session_store_picked(imap::ImapSession& s, std::span<const uint32_t> uids, std::string_view query) {
  if (uids.empty()) return {};
  auto there = session_present_uids(s, uids);
  if (!there) return fail(there.error());
  return session_store_flags(s, *there, query);
}

Status session_move_picked(imap::ImapSession& s, std::span<const uint32_t> uids, std::string_view target,
                           const HeldUidsAgain& look_again) {
  if (uids.empty()) return {};
  // A server answers OK to a move of a UID it does not have: none of them there is said
  // before anything is asked; of many, those another client took away meanwhile are passed.
  auto there = session_present_uids(s, uids);
  if (!there) return fail(there.error());
  if (auto moved = session_move_uids(s, *there, target); !moved)
    return settle_cut_move(look_again, *there, moved.error());
  return {};
}

Status imap_check_login(const Account& account) {
  auto s = imap_connect(account);
  if (!s) return fail(s.error());
  imap_end_session(*s);
  return {};
}

}  // namespace tarvion

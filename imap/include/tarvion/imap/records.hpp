// The reply records of the IMAP library and the parsers that make them from the raw bytes
// of one reply (the untagged responses before the tagged completion). Responses that the
// server sends on its own (STATUS, RECENT, EXISTS, EXPUNGE) go to the session's queue of
// unsolicited responses instead of being answered; so does VANISHED, also when a UID
// FETCH with VANISHED asked for it (the caller takes it from the queue).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tarvion/imap/error.hpp"
#include "tarvion/imap/response.hpp"

namespace tarvion::imap {

struct ImapFlag {
  enum class Kind { Seen, Answered, Flagged, Deleted, Draft, Recent, MayCreate, Custom };
  Kind kind = Kind::Custom;
  std::string custom;  // Custom: the atom unchanged
  static ImapFlag of(Kind k) { return {k, {}}; }
  static ImapFlag named(std::string atom) { return {Kind::Custom, std::move(atom)}; }
  bool operator==(const ImapFlag&) const = default;
};

// Exact, case-sensitive comparison with "\Seen", "\Answered", "\Flagged", "\Deleted",
// "\Draft", "\Recent", "\*"; anything else is Custom.
std::vector<ImapFlag> map_flag_names(std::span<const std::string_view> atoms);
// The atom of a flag ("\Seen", or the custom text).
std::string flag_atom(const ImapFlag& f);

// The bytes of one reply with whatever the parser had to unescape; the records of a FETCH
// reply point into it and share it.
struct ReplyBytes {
  std::string bytes;
  StringArena arena;
};

struct FetchRecord {
  std::uint32_t message = 0;
  std::vector<ImapFlag> flags;
  std::optional<std::uint32_t> uid;
  std::optional<std::uint32_t> size;
  std::optional<std::uint64_t> modseq;  // MODSEQ (CONDSTORE)
  std::vector<FetchItem> attributes;  // every item in the order received
  std::shared_ptr<const ReplyBytes> owner;  // keeps the views of `attributes` valid

  // The data of the first BODY[] section or RFC822 item that carries data.
  std::optional<std::string_view> body() const;
  // The data of the first RFC822.TEXT item or BODY[TEXT] section that carries data.
  std::optional<std::string_view> text() const;
};

using FetchList = std::vector<FetchRecord>;

struct MailboxState {
  std::vector<ImapFlag> flags;
  std::uint32_t exists = 0;
  std::uint32_t recent = 0;
  std::optional<std::uint32_t> unseen;
  std::vector<ImapFlag> permanent_flags;
  std::optional<std::uint32_t> uid_next;
  std::optional<std::uint32_t> uid_validity;
  // HIGHESTMODSEQ; none when the server sent none or NOMODSEQ (no mod-sequences here).
  std::optional<std::uint64_t> highest_modseq;
};

struct UnsolicitedResponse {
  enum class Kind { Status, Recent, Exists, Expunge, Vanished };
  Kind kind = Kind::Exists;
  std::string mailbox;                      // Status
  std::vector<StatusAttribute> attributes;  // Status
  std::uint32_t number = 0;                 // Recent, Exists: the count; Expunge: the sequence number
  std::vector<UidRange> uids;               // Vanished: the expunged UIDs
  bool earlier = false;                     // Vanished: VANISHED (EARLIER)
};

using UnsolicitedQueue = std::deque<UnsolicitedResponse>;

struct NameAttribute {
  // The four of IMAP4rev1, compared exactly; every other attribute (special-use ones such
  // as \Sent included) is an Extension with its text.
  enum class Kind { NoInferiors, NoSelect, Marked, Unmarked, Extension };
  Kind kind = Kind::Extension;
  std::string text;  // the attribute as sent
  bool operator==(const NameAttribute&) const = default;
};

struct ListEntry {
  std::vector<NameAttribute> attributes;
  std::optional<std::string> delimiter;  // none for NIL
  std::string name;                      // exactly as the server listed it
};

// Queues a unilateral response (STATUS, RECENT, EXISTS, EXPUNGE, VANISHED) and answers true; any
// other response is left to the caller (false).
bool forward_unsolicited(const Response& response, UnsolicitedQueue& queue);

// Takes every VANISHED entry out of the queue and answers their UID ranges, in order; the
// other entries stay as they were.
std::vector<UidRange> take_vanished(UnsolicitedQueue& queue);

// The source UID sets named by the COPYUID codes (RFC 4315) of these responses, in order:
// an untagged OK (MOVE sends one ahead of its expunges) or a tagged completion (COPY).
std::vector<std::string> copied_source_sets(std::string_view responses);
// Receives one FETCH record; the record (its views included) lives only for the call, and
// the receiver may take from it what it keeps.
using FetchSink = std::function<void(FetchRecord&)>;

// FETCH responses become records; unsolicited ones are queued; any other response fails
// with ParseUnexpected. The reply becomes the records' owner. Empty reply: empty list.
ImapResult<FetchList> parse_fetch_reply(std::string reply, UnsolicitedQueue& queue);
// The same rules over the responses in `bytes`, each record handed to `each` as soon as
// it is read (without an owner: its views point into `bytes` and `arena`). Records before
// a failing response have been handed over.
ImapResult<void> take_fetch_responses(std::string_view bytes, StringArena& arena, UnsolicitedQueue& queue,
                                      const FetchSink& each);
// The numbers of the EXPUNGE responses, in order; a FETCH response (a flag update) is
// dropped.
ImapResult<std::vector<std::uint32_t>> parse_expunge_reply(std::string_view reply, UnsolicitedQueue& queue);
// The numbers of every SEARCH response, duplicates collapsed.
ImapResult<std::set<std::uint32_t>> parse_search_ids(std::string_view reply, UnsolicitedQueue& queue);
// The state of a selected mailbox; an empty reply fails with ParseInvalid. Untagged status
// responses other than OK are ignored.
ImapResult<MailboxState> parse_select_state(std::string_view reply, UnsolicitedQueue& queue);
// The LIST (and LSUB) entries of a reply, in order.
ImapResult<std::vector<ListEntry>> parse_list_entries(std::string_view reply, UnsolicitedQueue& queue);

}  // namespace tarvion::imap

// The IMAP4rev1 response parser: one server response at a time from a byte span.
//
// parse_response answers a complete response with the number of bytes it took, or that
// more bytes are needed (the span ends inside the response, for instance inside a literal
// announced with {n}), or failure. Everything the response holds is a view: into the input
// for atoms, literals and quoted strings without escapes, into the caller's StringArena for
// quoted strings that had to be unescaped. The input and the arena must outlive the
// response.
//
// The reading is lenient where servers are known to differ from the grammar (LF without
// CR, trailing spaces, a status line without text, 8-bit bytes in atoms) and strict where
// leniency would shift response boundaries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tarvion::imap {

// Stable storage for the few strings the parser has to build (unescaped quoted strings).
class StringArena {
 public:
  std::string_view keep(std::string s) { return strings_.emplace_back(std::move(s)); }

 private:
  std::deque<std::string> strings_;
};

enum class StatusKind { Ok, No, Bad, PreAuth, Bye };

enum class CodeKind {
  Alert, BadCharset, Capability, Parse, PermanentFlags, ReadOnly, ReadWrite, TryCreate,
  UidNext, UidValidity, Unseen, AppendUid, CopyUid, HighestModSeq, NoModSeq, Other,
};

struct ResponseCode {
  CodeKind kind = CodeKind::Other;
  std::string_view name;                // as sent, e.g. "UIDNEXT"
  std::uint32_t number = 0;             // UIDNEXT, UIDVALIDITY, UNSEEN; UIDVALIDITY of APPENDUID, COPYUID
  std::vector<std::string_view> atoms;  // PERMANENTFLAGS flags, CAPABILITY names, BADCHARSET charsets
  std::string_view uids;                // APPENDUID: the new UIDs; COPYUID: the source UIDs
  std::string_view new_uids;            // COPYUID: the UIDs in the target
  std::string_view text;                // Other: everything between the name and "]"
  std::uint64_t modseq = 0;             // HIGHESTMODSEQ
};

struct StatusText {
  StatusKind status = StatusKind::Ok;
  std::optional<ResponseCode> code;
  std::string_view text;
};

struct Tagged {  // tagged completion
  std::string_view tag;
  StatusText status;
};
struct Untagged {  // "* OK …", "* NO …", "* BYE …" and the others
  StatusText status;
};
struct Continuation {  // "+ …"
  std::optional<ResponseCode> code;
  std::string_view text;
};

enum class SectionPart { None, Header, Text, Mime };
struct SectionPath {
  std::vector<std::uint32_t> parts;  // "1.2" of BODY[1.2.MIME]
  SectionPart part = SectionPart::None;  // HEADER, HEADER.FIELDS and HEADER.FIELDS.NOT are all Header
  std::string_view raw;               // the text between the brackets
};

enum class ItemKind {
  BodySection, BodyStructure, Body, Envelope, Flags, InternalDate, ModSeq,
  Rfc822, Rfc822Header, Rfc822Size, Rfc822Text, Uid, Other,
};

struct FetchItem {
  ItemKind kind = ItemKind::Other;
  std::string_view name;               // the item's name as sent
  std::optional<SectionPath> section;  // BodySection: none for BODY[]
  std::optional<std::uint32_t> origin; // BodySection: the <n> after the brackets
  // BodySection, Rfc822, Rfc822Header, Rfc822Text: the data (none for NIL). InternalDate:
  // the date text. BodyStructure, Body, Envelope, Other: the value as sent, unparsed.
  std::optional<std::string_view> data;
  std::vector<std::string_view> flags;  // Flags
  std::uint64_t number = 0;             // Uid, Rfc822Size, ModSeq
};

struct Fetch {
  std::uint32_t message = 0;
  std::vector<FetchItem> items;
};
struct Expunge {
  std::uint32_t message = 0;
};
struct Search {
  std::vector<std::uint32_t> ids;
  std::optional<std::uint64_t> modseq;
};
// "4:7" of a UID set, first <= last whichever way the server wrote it.
struct UidRange {
  std::uint32_t first = 0;
  std::uint32_t last = 0;
  bool operator==(const UidRange&) const = default;
};
// "* VANISHED (EARLIER) 3,5:9": UIDs expunged; EARLIER marks an answer to a UID FETCH with
// CHANGEDSINCE … VANISHED (or a SELECT with QRESYNC) rather than news of the moment.
struct Vanished {
  bool earlier = false;
  std::vector<UidRange> uids;
};
struct Exists {
  std::uint32_t count = 0;
};
struct Recent {
  std::uint32_t count = 0;
};
struct Flags {
  std::vector<std::string_view> flags;
};

enum class StatusItem { Messages, Recent, UidNext, UidValidity, Unseen, HighestModSeq, Other };
struct StatusAttribute {
  StatusItem item = StatusItem::Other;
  std::string name;  // as sent
  std::uint64_t value = 0;
  bool operator==(const StatusAttribute&) const = default;
};
struct MailboxStatus {
  std::string_view mailbox;
  std::vector<StatusAttribute> attributes;
};
struct ListItem {  // LIST or LSUB
  bool lsub = false;
  std::vector<std::string_view> attributes;
  std::optional<std::string_view> delimiter;  // none for NIL
  std::string_view mailbox;
};
struct Metadata {
  std::string_view mailbox;
  std::string_view raw;  // the entries, unparsed
};
struct Capability {  // CAPABILITY, or ENABLED (RFC 5161) with the names it enabled
  std::vector<std::string_view> names;
  bool enabled = false;
};
// ID, NAMESPACE, ESEARCH and every reply the parser does not know, numbered
// ones ("* 2 EXPUNGED") included: kept as sent, for the readers to pass over.
struct OtherUntagged {
  std::string_view name;
  std::string_view raw;
  std::optional<std::uint32_t> number;  // the number before the name, when there was one
};

using Response = std::variant<Tagged, Untagged, Continuation, Fetch, Expunge, Vanished, Search, Exists, Recent,
                              Flags, MailboxStatus, ListItem, Metadata, Capability, OtherUntagged>;

enum class ParseState { Complete, Incomplete, Failed };

struct ParseOutcome {
  ParseState state = ParseState::Failed;
  Response response;
  std::size_t consumed = 0;  // Complete: bytes of the response, line end included
  std::size_t error_at = 0;  // Failed: offset of the first byte that did not fit
};

ParseOutcome parse_response(std::string_view input, StringArena& arena);

}  // namespace tarvion::imap

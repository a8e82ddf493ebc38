// IMAP connection and session: numbered tags, writing commands, reading a reply up to its
// tagged completion, login and SASL authentication, and the session operations the mail
// code builds on.
//
// Design notes.
// - Tags are "a" followed by a number that is incremented before each command: the first
//   command of a connection is "a1". Only one command is ever outstanding.
// - A reply is collected as raw bytes (every untagged response, literals included, not the
//   tagged line) and parsed once after its completion by the operation's parser (the
//   FETCH readers "…_each" parse each response as it arrives instead). While it
//   is collected only the response boundaries are tracked (ResponseFramer): literals are
//   read as blocks and a pending literal is resumed, never re-scanned.
// - Every reply and every literal is bounded (ImapLimits); time limits are the stream's.
// - No command text may hold CR or LF, and strings that a quoted string cannot carry
//   (8-bit bytes) travel as literals.
// - The optional trace sees every line sent and received, with passwords, tokens and SASL
//   responses replaced by "<redacted>" and literal contents by their length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tarvion/imap/error.hpp"
#include "tarvion/imap/records.hpp"
#include "tarvion/imap/stream.hpp"

namespace tarvion::imap {

struct ImapLimits {
  std::size_t max_literal = 64u << 20;   // one literal
  std::size_t max_reply = 256u << 20;    // all bytes of one reply
  std::size_t max_line = 16u << 20;      // one line (the text between literals included)
  unsigned max_continuations = 16;       // continuation requests in one AUTHENTICATE exchange
};

enum class TraceDirection { Sent, Received };
using TraceFn = std::function<void(TraceDirection, std::string_view)>;

class ImapConnection {
 public:
  static constexpr std::size_t kBufferSize = 8192;

  explicit ImapConnection(std::unique_ptr<ByteStream> stream, ImapLimits limits = {});
  ImapConnection(ImapConnection&&) noexcept = default;
  ImapConnection& operator=(ImapConnection&&) noexcept = default;

  // Number of the last tag used; 0 on a new connection.
  std::uint32_t tag() const { return tag_; }
  std::string current_tag() const { return "a" + std::to_string(tag_); }
  // Increments the counter and answers the new tag text ("a1", "a2", …).
  std::string next_tag();

  const ImapLimits& limits() const { return limits_; }
  void set_trace(TraceFn trace) { trace_ = std::move(trace); }
  ByteStream& stream() { return *stream_; }

  // Reading and writing at the byte level; the free functions below build on these.
  ImapResult<std::size_t> read_line(std::string& out, std::size_t max);
  ImapResult<void> read_exact(std::string& out, std::size_t n);
  // Writes `bytes`; the trace sees `shown` (the line without its secrets) instead.
  ImapResult<void> write(std::string_view bytes, std::string_view shown);
  void trace(TraceDirection d, std::string_view text) const {
    if (trace_) trace_(d, text);
  }

 private:
  ImapResult<void> fill();

  std::unique_ptr<ByteStream> stream_;
  ImapLimits limits_;
  std::uint32_t tag_ = 0;
  std::unique_ptr<char[]> rbuf_;
  std::size_t rpos_ = 0;
  std::size_t rend_ = 0;
  TraceFn trace_;
};

// A logged-in connection with its queue of unsolicited responses.
class ImapSession : public ImapConnection {
 public:
  explicit ImapSession(ImapConnection&& c) : ImapConnection(std::move(c)) {}
  UnsolicitedQueue& unsolicited() { return unsolicited_; }

 private:
  UnsolicitedQueue unsolicited_;
};

// What a failed login or authentication hands back: the connection, still open, with the
// error, so that the caller may try again on it.
struct LoginFailure {
  ImapConnection connection;
  ImapLibError error;
};

// Writes the line, CR LF, and flushes.
ImapResult<void> imap_write_line(ImapConnection& c, std::string_view line);
// Appends the bytes up to and including the next LF to `buffer` and answers their count.
// End of stream before any byte: ConnectionLost.
ImapResult<std::size_t> imap_read_line(ImapConnection& c, std::string& buffer);
// Reads the reply to the command in progress up to its tagged completion. On success the
// buffer holds every untagged response and not the tagged line. A non-empty buffer is
// examined from its start before anything is read.
ImapResult<void> imap_read_response(ImapConnection& c, std::string& buffer);
// Takes the next tag, writes "a{tag} {command}" and answers the reply. A command holding CR
// or LF fails with Validate before anything is written.
ImapResult<std::string> imap_command(ImapConnection& c, std::string_view command);
// The same, with the tagged completion line kept: its response code (COPYUID of RFC 4315)
// is part of the answer.
struct CompletedReply {
  std::string untagged;
  std::string completion;
};
ImapResult<CompletedReply> imap_command_completed(ImapConnection& c, std::string_view command);

// One piece of a command: text as it is, or a string argument that goes quoted when it can
// and as a literal otherwise. Secret strings never reach the trace.
struct CommandPart {
  enum class Kind { Raw, String, Secret };
  std::string_view text;
  Kind kind = Kind::Raw;
  static CommandPart raw(std::string_view t) { return {t, Kind::Raw}; }
  static CommandPart string(std::string_view t) { return {t, Kind::String}; }
  static CommandPart secret(std::string_view t) { return {t, Kind::Secret}; }
};
// imap_command for a command made of parts; a literal waits for the server's continuation
// request before its bytes are sent. Every part is checked before anything is written.
ImapResult<std::string> imap_command_parts(ImapConnection& c, std::initializer_list<CommandPart> parts);
ImapResult<std::string> imap_command_parts(ImapConnection& c, std::span<const CommandPart> parts);

// Turns a challenge (possibly empty) into the response; both are the decoded bytes.
using Authenticator = std::function<std::string(std::string_view challenge)>;

// "LOGIN {user} {password}". The untagged lines of the reply are discarded.
std::expected<ImapSession, LoginFailure> session_login(ImapConnection c, std::string_view user,
                                                        std::string_view password);
// "AUTHENTICATE {mechanism}" with no initial response, then one Base64 line for every
// continuation request, answered by the authenticator.
std::expected<ImapSession, LoginFailure> session_authenticate(ImapConnection c, std::string_view mechanism,
                                                               const Authenticator& authenticator);

// "SELECT {name}".
ImapResult<MailboxState> imap_select(ImapSession& s, std::string_view mailbox);
// "UID FETCH {set} {items}"; an empty set sends nothing and answers an empty list.
ImapResult<FetchList> imap_uid_fetch(ImapSession& s, std::string_view uid_set, std::string_view items);
// "FETCH {set} {items}" by sequence numbers, with the same rules.
ImapResult<FetchList> session_fetch(ImapSession& s, std::string_view sequence_set, std::string_view items);
// The same two, handing each record to `each` as soon as its response has arrived, so that
// the caller reads the records while the server still sends the rest. The reply is always
// read to its end; on failure the records handed over before it are not taken back.
ImapResult<void> imap_uid_fetch_each(ImapSession& s, std::string_view uid_set, std::string_view items,
                                     const FetchSink& each);
ImapResult<void> session_fetch_each(ImapSession& s, std::string_view sequence_set, std::string_view items,
                                    const FetchSink& each);
// "UID FETCH {set} {items} (CHANGEDSINCE {modseq} VANISHED)" (RFC 7162, QRESYNC enabled):
// only the messages changed since the mod-sequence come back, each handed to `each`; the
// UIDs of the set expunged since then come as VANISHED (EARLIER), left in the session's
// queue (take_vanished). An empty set sends nothing.
ImapResult<void> imap_uid_fetch_changed_each(ImapSession& s, std::string_view uid_set, std::string_view items,
                                             std::uint64_t changed_since, const FetchSink& each);
// "ENABLE {names}" (RFC 5161); answers the names the server said it enabled.
ImapResult<std::vector<std::string>> session_enable(ImapSession& s, std::string_view names);
// "UID SEARCH {query}" with the query as given.
ImapResult<std::set<std::uint32_t>> session_uid_search(ImapSession& s, std::string_view query);
// "UID SEARCH " followed by the parts: criteria whose strings go quoted or as literals.
ImapResult<std::set<std::uint32_t>> session_uid_search_parts(ImapSession& s, std::span<const CommandPart> criteria);
// "LIST "" {pattern}" with the pattern as given ("" when none).
ImapResult<std::vector<ListEntry>> parse_list_reply(ImapSession& s, std::optional<std::string_view> pattern);

}  // namespace tarvion::imap

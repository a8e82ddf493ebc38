/*
 * Runs an IMAP conversation over a byte stream: it writes tagged commands, reads replies within
 * the configured limits and turns them into results or errors. The connection buffers what the
 * stream delivers, a ResponseFramer tells whether a response needs another line or literal bytes,
 * and the tagged line that ends a reply is checked against the current tag. The untagged part goes
 * to the parsers together with the session's place for unsolicited responses. A command must be
 * finished before the next one starts, as there is a single current tag. Login takes the
 * connection over and returns a session, or the connection with an error.
 */
#include "tarvion/imap/client.hpp"

#include <algorithm>
#include <cstring>

#include "tarvion/imap/args.hpp"
#include "tarvion/imap/base64.hpp"
#include "tarvion/imap/framer.hpp"

namespace tarvion::imap {

namespace {

constexpr std::string_view kRedacted = "<redacted>";

ImapLibError io_failure(const IoError& e) { return ImapLibError{ImapErrorKind::Io, e.text, {}, 0, e.os_error}; }
ImapLibError lib_error(ImapErrorKind kind, std::string detail, std::string cause = {}) {
  return ImapLibError{kind, std::move(detail), std::move(cause), 0, 0};
}
ImapLibError too_large(std::string_view what, std::size_t limit) {
  return lib_error(ImapErrorKind::TooLarge,
                   std::string(what) + " exceeds the limit of " + std::to_string(limit) + " bytes");
}

std::string_view without_line_end(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  return line;
}

// The offset of the first byte that is not part of valid UTF-8, or npos.
std::size_t utf8_error_at(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    // The high bits of the lead byte give the length: 110 means two bytes, 1110 three and 11110
    // four. A continuation byte in lead position matches none of them, gets 0 and is refused.
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (!len || i + len > s.size()) return i;
    std::uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1f) : len == 3 ? (c & 0x0f) : (c & 0x07);
    for (std::size_t k = 1; k < len; ++k) {
      auto d = static_cast<unsigned char>(s[i + k]);
      if ((d >> 6) != 2) return i;
      cp = (cp << 6) | (d & 0x3f);
    }
    // A code point must use its shortest form: C0 AF decodes to 0x2f, which fits in one byte, so
    // it is refused as overlong. Surrogates and values above 0x10ffff are refused as well.
    bool overlong = (len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
    if (overlong || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return i;
    i += len;
  }
  return std::string_view::npos;
}

bool is_untagged_or_continuation(std::string_view response) {
  return !response.empty() && (response[0] == '*' || response[0] == '+');
}

ImapResult<void> check_sendable(std::string_view text) {
  auto ok = reject_unsendable_argument(text);
  if (!ok) return std::unexpected(ok.error());
  return {};
}

// A part the program wrote itself may hold a tab or a space; an argument (a name, a search
// text, a user name or password) holds no control character at all.
ImapResult<void> check_part(const CommandPart& p) {
  auto ok = p.kind == CommandPart::Kind::Raw ? reject_unsendable_argument(p.text) : reject_control_argument(p.text);
  if (!ok) return std::unexpected(ok.error());
  return {};
}

// Line and CRLF go out in a single write. `shown` is what the trace gets instead of `line`, so a
// caller sending a password or an authentication answer must pass a redacted text here.
ImapResult<void> write_command(ImapConnection& c, std::string_view line, std::string_view shown) {
  std::string out;
  out.reserve(line.size() + 2);
  out.append(line).append("\r\n");
  return c.write(out, shown);
}

// Reads what the framer waits for: the rest of a pending literal, or one more line.
// `earlier` bytes of the same reply were read before `buffer` and count towards its bound.
ImapResult<void> pull_more(ImapConnection& c, std::string& buffer, const ResponseFramer& fr, std::size_t earlier = 0) {
  std::size_t limit = c.limits().max_reply;
  // More input is needed at this point, so a reply that already fills its limit can't be
  // completed. This also keeps the subtraction below from wrapping around.
  if (earlier + buffer.size() >= limit) return std::unexpected(too_large("the reply", limit));
  std::size_t room = limit - earlier - buffer.size();
  // A literal larger than the room left is read only up to the limit; the framer then asks for
  // more and the next call reports the reply as too large.
  if (fr.literal_remaining()) return c.read_exact(buffer, std::min(fr.literal_remaining(), room));
  auto n = c.read_line(buffer, room);
  if (!n) return std::unexpected(n.error());
  return {};
}

// Reads one more response onto the end of `buffer` and answers where it starts.
ImapResult<std::size_t> read_one_response(ImapConnection& c, std::string& buffer, std::size_t earlier = 0) {
  std::size_t start = buffer.size();
  // Framing begins at `start`, so responses already in the buffer are not scanned again. The
  // answer is an offset and not a view, because the buffer may move while it grows.
  ResponseFramer fr(c.limits().max_literal, start);
  for (;;) {
    auto step = fr.advance(buffer);
    if (step == ResponseFramer::Step::Complete) return start;
    if (step == ResponseFramer::Step::LiteralTooLarge) return std::unexpected(too_large("a literal", c.limits().max_literal));
    if (auto got = pull_more(c, buffer, fr, earlier); !got) return std::unexpected(got.error());
  }
}

// The status of a tagged completion as an error, or nothing for OK.
std::optional<ImapLibError> completion_error(const Tagged& t, std::string_view whole_reply) {
  std::string text = t.status.text.empty() ? "no explanation given" : std::string(t.status.text);
  auto refusal = [&](ImapErrorKind kind) {
    ImapLibError e = lib_error(kind, std::move(text));
    if (t.status.code) e.code = std::string(t.status.code->name);
    return e;
  };
  switch (t.status.status) {
    case StatusKind::Ok: return std::nullopt;
    case StatusKind::No: return refusal(ImapErrorKind::No);
    case StatusKind::Bad: return refusal(ImapErrorKind::Bad);
    // PREAUTH and BYE are not valid in a tagged completion. The whole reply becomes the detail,
    // and connection_ended later looks for BYE in it.
    case StatusKind::PreAuth:
    case StatusKind::Bye: return lib_error(ImapErrorKind::ParseInvalid, std::string(whole_reply));
  }
  return std::nullopt;
}

// After a literal announcement: waits for the server's continuation request. Untagged
// responses that come first stay in `buffer` as part of the reply.
ImapResult<void> await_continuation(ImapConnection& c, std::string& buffer) {
  for (;;) {
    auto start = read_one_response(c, buffer);
    if (!start) return std::unexpected(start.error());
    std::string_view resp = std::string_view(buffer).substr(*start);
    if (!resp.empty() && resp[0] == '+') {
      // The continuation request belongs to the exchange and not to the reply, so it is cut off
      // again. Earlier untagged responses before `start` remain for the final read.
      buffer.resize(*start);
      return {};
    }
    if (is_untagged_or_continuation(resp)) continue;
    StringArena arena;
    ParseOutcome r = parse_response(resp, arena);
    auto* t = r.state == ParseState::Complete ? std::get_if<Tagged>(&r.response) : nullptr;
    if (!t) return std::unexpected(lib_error(ImapErrorKind::ParseInvalid, buffer));
    // A tagged NO or BAD here means the server refused the literal, and that refusal is the
    // answer. Any other completion, even OK, is unexpected, since the command has not been sent in
    // full yet.
    if (t->tag == c.current_tag())
      if (auto e = completion_error(*t, buffer); e && e->kind != ImapErrorKind::ParseInvalid) return std::unexpected(*e);
    return std::unexpected(lib_error(ImapErrorKind::ParseUnexpected, std::string(resp)));
  }
}

// Takes the next tag and writes "a{tag} {command}"; a command holding CR or LF is refused
// before anything is written.
ImapResult<void> send_command(ImapConnection& c, std::string_view command) {
  // Checked before a tag is taken, so a refused command leaves the tag counter and the stream as
  // they were.
  if (auto ok = check_sendable(command); !ok) return ok;
  std::string line = c.next_tag();
  line.append(" ").append(command);
  return write_command(c, line, line);
}

// The tagged line `resp` that ends the reply to the command in progress (`whole` is what
// an error reports of it): nothing for OK, else its error.
ImapResult<void> check_completion(const ImapConnection& c, std::string_view resp, std::string_view whole) {
  StringArena arena;
  ParseOutcome r = parse_response(resp, arena);
  auto* t = r.state == ParseState::Complete ? std::get_if<Tagged>(&r.response) : nullptr;
  if (!t) return std::unexpected(lib_error(ImapErrorKind::ParseInvalid, std::string(whole)));
  // Only one command is ever outstanding; a completion of another tag means the server
  // and the client no longer agree on the conversation.
  if (t->tag != c.current_tag()) return std::unexpected(lib_error(ImapErrorKind::ParseUnexpected, std::string(resp)));
  if (auto e = completion_error(*t, whole)) return std::unexpected(*e);
  return {};
}

// Reads the reply to the command in progress one response at a time and hands each FETCH
// record over as soon as its response is in. The first response that the rules of
// parse_fetch_reply refuse ends the handing over; the reply is still read to its end, and
// that error is answered unless the completion itself failed (as for a whole reply).
ImapResult<void> read_fetch_records(ImapSession& s, const FetchSink& each) {
  std::string response;
  StringArena arena;
  std::size_t earlier = 0;
  std::optional<ImapLibError> refused;
  for (;;) {
    // Only one response is held at a time, so a long FETCH reply does not pile up in memory. The
    // reply limit still covers the whole, through the sum kept in `earlier`.
    response.clear();
    if (auto got = read_one_response(s, response, earlier); !got) return std::unexpected(got.error());
    if (!is_untagged_or_continuation(response)) {
      if (auto done = check_completion(s, response, response); !done) return done;
      if (refused) return std::unexpected(std::move(*refused));
      return {};
    }
    earlier += response.size();
    if (refused) continue;
    if (auto took = take_fetch_responses(response, arena, s.unsolicited(), each); !took) refused = took.error();
  }
}

}  // namespace

ImapConnection::ImapConnection(std::unique_ptr<ByteStream> stream, ImapLimits limits)
    : stream_(std::move(stream)), limits_(limits), rbuf_(new char[kBufferSize]) {}

std::string ImapConnection::next_tag() {
  ++tag_;
  return current_tag();
}

// Overwrites the buffer from its start, so it may be called only once everything in it has been
// consumed (rpos_ == rend_). A read of zero bytes is taken as the end of the connection.
ImapResult<void> ImapConnection::fill() {
  auto n = stream_->read_some(std::span<char>(rbuf_.get(), kBufferSize));
  if (!n) return std::unexpected(io_failure(n.error()));
  if (*n == 0) return imap_fail(ImapErrorKind::ConnectionLost);
  rpos_ = 0;
  rend_ = *n;
  return {};
}

// Appends one line, LF included, to `out` and answers its length. Bytes behind the LF stay in the
// connection's buffer for the next read. `max` is the room left in the reply, while the limit for
// a single line comes from the connection.
ImapResult<std::size_t> ImapConnection::read_line(std::string& out, std::size_t max) {
  std::size_t before = out.size();
  for (;;) {
    if (rpos_ == rend_) {
      auto f = fill();
      if (!f) {
        // The loss is an error only if no byte of this line has arrived. Otherwise the cut-off
        // line is returned without its LF, so callers can't rely on a line end being there.
        if (f.error().kind == ImapErrorKind::ConnectionLost && out.size() > before) break;
        return std::unexpected(f.error());
      }
    }
    const char* from = rbuf_.get() + rpos_;
    const void* lf = std::memchr(from, '\n', rend_ - rpos_);
    std::size_t take = lf ? static_cast<const char*>(lf) - from + 1 : rend_ - rpos_;
    std::size_t line = out.size() - before + take;
    // Both limits are tested before the append, so `out` never grows past them, even when a line
    // comes in several fills.
    if (line > limits_.max_line) return std::unexpected(too_large("a line", limits_.max_line));
    if (line > max) return std::unexpected(too_large("the reply", limits_.max_reply));
    out.append(from, take);
    rpos_ += take;
    if (lf) break;
  }
  trace(TraceDirection::Received, without_line_end(std::string_view(out).substr(before)));
  return out.size() - before;
}

// Appends exactly `n` bytes unless the stream fails; bytes read before a failure stay in `out`.
// Buffered bytes must go first, because they precede whatever the stream delivers next. The trace
// gets the size and not the content.
ImapResult<void> ImapConnection::read_exact(std::string& out, std::size_t n) {
  if (trace_) trace_(TraceDirection::Received, "{" + std::to_string(n) + " bytes}");
  while (n) {
    if (rpos_ < rend_) {
      std::size_t take = std::min(n, rend_ - rpos_);
      out.append(rbuf_.get() + rpos_, take);
      rpos_ += take;
      n -= take;
      continue;
    }
    if (n >= kBufferSize) {
      // Large literal: straight into the reply, without the detour through the buffer, in
      // pieces so that only what a read may fill is ever zeroed first.
      constexpr std::size_t kPiece = 1 << 16;
      std::size_t old = out.size();
      out.reserve(old + n + kBufferSize);  // room for the rest of the line after the literal
      std::size_t piece = std::min(n, kPiece);
      out.resize(old + piece);
      auto got = stream_->read_some(std::span<char>(out.data() + old, piece));
      if (!got || *got == 0) {
        // Takes back the zeroed space of the failed read, so that `out` ends with the last byte
        // received.
        out.resize(old);
        if (!got) return std::unexpected(io_failure(got.error()));
        return imap_fail(ImapErrorKind::ConnectionLost);
      }
      // A read may deliver less than the piece it was offered. The string is cut to what came, and
      // the loop asks for the rest. Once less than a buffer is missing, fill() takes over and may
      // also fetch bytes that follow the literal.
      out.resize(old + *got);
      n -= *got;
      continue;
    }
    auto f = fill();
    if (!f) return f;
  }
  return {};
}

ImapResult<void> ImapConnection::write(std::string_view bytes, std::string_view shown) {
  trace(TraceDirection::Sent, without_line_end(shown));
  auto w = stream_->write_all(bytes);
  if (!w) return std::unexpected(io_failure(w.error()));
  return {};
}

ImapResult<void> imap_write_line(ImapConnection& c, std::string_view line) { return write_command(c, line, line); }

ImapResult<std::size_t> imap_read_line(ImapConnection& c, std::string& buffer) {
  return c.read_line(buffer, c.limits().max_reply);
}

namespace {
// imap_read_response that hands the tagged completion line to `completion` when given.
ImapResult<void> read_reply(ImapConnection& c, std::string& buffer, std::string* completion) {
  // The buffer may already hold responses, left by await_continuation or by the first line of the
  // AUTHENTICATE result. Framing from offset 0 takes them in before anything more is read.
  ResponseFramer fr(c.limits().max_literal, 0);
  for (;;) {
    auto step = fr.advance(buffer);
    if (step == ResponseFramer::Step::LiteralTooLarge) return std::unexpected(too_large("a literal", c.limits().max_literal));
    if (step == ResponseFramer::Step::NeedMore) {
      if (auto got = pull_more(c, buffer, fr); !got) return std::unexpected(got.error());
      continue;
    }
    std::string_view resp = std::string_view(buffer).substr(fr.start(), fr.end() - fr.start());
    if (is_untagged_or_continuation(resp)) {
      fr.next();
      continue;
    }
    if (auto done = check_completion(c, resp, buffer); !done) return done;
    // The copy must come before the resize, because `resp` points into `buffer`. After the cut the
    // buffer holds the untagged responses alone, which is what the reply parsers are given.
    if (completion) *completion = resp;
    buffer.resize(fr.start());
    return {};
  }
}
}  // namespace

ImapResult<void> imap_read_response(ImapConnection& c, std::string& buffer) { return read_reply(c, buffer, nullptr); }

ImapResult<std::string> imap_command(ImapConnection& c, std::string_view command) {
  auto reply = imap_command_completed(c, command);
  if (!reply) return std::unexpected(reply.error());
  return std::move(reply->untagged);
}

ImapResult<CompletedReply> imap_command_completed(ImapConnection& c, std::string_view command) {
  if (auto sent = send_command(c, command); !sent) return std::unexpected(sent.error());
  CompletedReply reply;
  if (auto r = read_reply(c, reply.untagged, &reply.completion); !r) return std::unexpected(r.error());
  return reply;
}

ImapResult<std::string> imap_command_parts(ImapConnection& c, std::initializer_list<CommandPart> parts) {
  return imap_command_parts(c, std::span<const CommandPart>(parts.begin(), parts.size()));
}

// Sends a command built from parts, stopping at each argument that needs a literal until the
// server asks for it. All parts are checked before the tag is taken, so a bad argument in last
// place can't leave a half-sent command behind.
ImapResult<std::string> imap_command_parts(ImapConnection& c, std::span<const CommandPart> parts) {
  for (const CommandPart& p : parts)
    if (auto ok = check_part(p); !ok) return std::unexpected(ok.error());

  std::string line = c.next_tag() + " ";
  // Grows in step with `line` but carries a placeholder for secrets and literals; only this
  // version reaches the trace.
  std::string shown = line;
  std::string reply;
  for (const CommandPart& p : parts) {
    bool secret = p.kind == CommandPart::Kind::Secret;
    if (p.kind == CommandPart::Kind::Raw) {
      line += p.text;
      shown += p.text;
    } else if (!needs_literal(p.text)) {
      // The dereference relies on check_part above: it has already refused the control characters
      // that would make quoting fail.
      std::string q = *quote_imap_argument(p.text);
      line += q;
      shown += secret ? kRedacted : std::string_view(q);
    } else {
      // The count is in bytes, not characters: "é" in UTF-8 is two bytes and announces {2}. The
      // server must answer with a continuation request before those bytes are sent.
      std::string announce = "{" + std::to_string(p.text.size()) + "}";
      line += announce;
      shown += announce;
      if (auto w = write_command(c, line, shown); !w) return std::unexpected(w.error());
      if (auto k = await_continuation(c, reply); !k) return std::unexpected(k.error());
      // A new line starts with the bare literal bytes, and later parts are appended behind them.
      // It must not be quoted, or its length would no longer match the announced count.
      line.assign(p.text);
      shown.assign(secret ? std::string(kRedacted) : "{" + std::to_string(p.text.size()) + " bytes}");
    }
  }
  // Sends what is left since the last announcement. When the final part was a literal, this is its
  // content followed by the CRLF that ends the command.
  if (auto w = write_command(c, line, shown); !w) return std::unexpected(w.error());
  if (auto r = imap_read_response(c, reply); !r) return std::unexpected(r.error());
  return reply;
}

// Takes the connection by value. On failure it travels back inside LoginFailure, so the caller can
// still use it, for example to try another mechanism after a refusal.
std::expected<ImapSession, LoginFailure> session_login(ImapConnection c, std::string_view user,
                                                        std::string_view password) {
  auto reply = imap_command_parts(c, {CommandPart::raw("LOGIN "), CommandPart::string(user), CommandPart::raw(" "),
                                      CommandPart::secret(password)});
  if (!reply) return std::unexpected(LoginFailure{std::move(c), reply.error()});
  return ImapSession(std::move(c));
}

// Sends AUTHENTICATE and then answers one challenge per continuation line until another kind of
// line comes. That line is handed on as the start of the final reply. As in session_login, the
// connection is given back on failure.
std::expected<ImapSession, LoginFailure> session_authenticate(ImapConnection c, std::string_view mechanism,
                                                               const Authenticator& authenticator) {
  auto failed = [&](ImapLibError e) { return std::unexpected(LoginFailure{std::move(c), std::move(e)}); };
  if (auto ok = check_sendable(mechanism); !ok) return failed(ok.error());
  std::string line = c.next_tag();
  line.append(" AUTHENTICATE ").append(mechanism);
  if (auto w = imap_write_line(c, line); !w) return failed(w.error());

  unsigned continuations = 0;
  for (;;) {
    std::string buf;
    if (auto n = imap_read_line(c, buf); !n) return failed(n.error());
    // Untagged lines between the challenges are dropped; they reach neither the authenticator nor
    // the session.
    if (buf.starts_with("* ")) continue;
    // A plain "+" without a space is accepted as an empty challenge and skips the decoding below.
    bool bare = buf == "+\r\n";
    if (!bare && !buf.starts_with("+ ")) {
      // `buf` already holds the first line of the result, and the reader continues from there. It
      // must be passed on, since the line is no longer in the connection's buffer.
      if (auto r = imap_read_response(c, buf); !r) return failed(r.error());
      return ImapSession(std::move(c));
    }
    // A server that keeps asking would otherwise hold the exchange open for ever.
    if (++continuations > c.limits().max_continuations)
      return failed(lib_error(ImapErrorKind::ParseAuthentication, buf, "too many continuation requests"));
    std::string challenge;
    if (!bare) {
      if (auto at = utf8_error_at(buf); at != std::string_view::npos)
        return failed(lib_error(ImapErrorKind::ParseDataNotUtf8, buf, "invalid utf-8 sequence from index " + std::to_string(at)));
      // "+ " and CRLF take four bytes, so the smallest valid line is "+ \r\n", with an empty
      // challenge. A line cut off by the end of the stream, or one ending in a bare LF, is
      // refused.
      if (buf.size() < 4 || !buf.ends_with("\r\n")) return failed(lib_error(ImapErrorKind::ParseAuthentication, buf));
      std::string captured = buf.substr(2, buf.size() - 4);
      std::string why;
      auto decoded = base64_decode(captured, &why);
      if (!decoded) return failed(lib_error(ImapErrorKind::ParseAuthentication, captured, why));
      challenge = std::move(*decoded);
    }
    std::string answer = base64_encode(authenticator(challenge));
    // The answer may contain the password, so the trace gets the placeholder in its stead.
    if (auto w = write_command(c, answer, kRedacted); !w) return failed(w.error());
  }
}

ImapResult<MailboxState> imap_select(ImapSession& s, std::string_view mailbox) {
  auto reply = imap_command_parts(s, {CommandPart::raw("SELECT "), CommandPart::string(mailbox)});
  if (!reply) return std::unexpected(reply.error());
  return parse_select_state(*reply, s.unsolicited());
}

namespace {
// "{verb} {set} {items}" once both are checked; none for an empty set (nothing to send).
ImapResult<std::optional<std::string>> fetch_line(std::string_view verb, std::string_view set,
                                                  std::string_view items) {
  if (set.empty()) return std::nullopt;
  // The set must stay one word: a space in it would shift the rest into the place of the items.
  // The items may hold spaces, as in "(FLAGS UID)", so for them only line breaks are refused here.
  if (auto ok = reject_whitespace_argument(set); !ok) return std::unexpected(ok.error());
  if (auto ok = reject_line_break_argument(items); !ok) return std::unexpected(ok.error());
  std::string cmd(verb);
  cmd.append(" ").append(set).append(" ").append(items);
  return cmd;
}

ImapResult<FetchList> fetch_command(ImapSession& s, std::string_view verb, std::string_view set, std::string_view items) {
  auto cmd = fetch_line(verb, set, items);
  if (!cmd) return std::unexpected(cmd.error());
  // An empty set gives an empty list without using a tag or touching the connection.
  if (!*cmd) return FetchList{};
  auto reply = imap_command(s, **cmd);
  if (!reply) return std::unexpected(reply.error());
  return parse_fetch_reply(std::move(*reply), s.unsolicited());
}

// Streaming counterpart of fetch_command: `each` gets the records while the reply is still
// arriving. An error can therefore follow records already handed over, and a caller must be ready
// to discard or keep them.
ImapResult<void> fetch_each_command(ImapSession& s, std::string_view verb, std::string_view set,
                                    std::string_view items, const FetchSink& each) {
  auto cmd = fetch_line(verb, set, items);
  if (!cmd) return std::unexpected(cmd.error());
  if (!*cmd) return {};
  if (auto sent = send_command(s, **cmd); !sent) return sent;
  return read_fetch_records(s, each);
}
}  // namespace

ImapResult<FetchList> imap_uid_fetch(ImapSession& s, std::string_view uid_set, std::string_view items) {
  return fetch_command(s, "UID FETCH", uid_set, items);
}

ImapResult<FetchList> session_fetch(ImapSession& s, std::string_view sequence_set, std::string_view items) {
  return fetch_command(s, "FETCH", sequence_set, items);
}

ImapResult<void> imap_uid_fetch_each(ImapSession& s, std::string_view uid_set, std::string_view items,
                                     const FetchSink& each) {
  return fetch_each_command(s, "UID FETCH", uid_set, items, each);
}

ImapResult<void> session_fetch_each(ImapSession& s, std::string_view sequence_set, std::string_view items,
                                    const FetchSink& each) {
  return fetch_each_command(s, "FETCH", sequence_set, items, each);
}

// The modifier is appended to the items: "(FLAGS)" with 42 becomes "(FLAGS) (CHANGEDSINCE 42
// VANISHED)". The server has to support it, and what counts as a change is decided there by the
// number passed in.
ImapResult<void> imap_uid_fetch_changed_each(ImapSession& s, std::string_view uid_set, std::string_view items,
                                             std::uint64_t changed_since, const FetchSink& each) {
  const std::string changed = std::string(items) + " (CHANGEDSINCE " + std::to_string(changed_since) + " VANISHED)";
  return fetch_each_command(s, "UID FETCH", uid_set, changed, each);
}

ImapResult<std::vector<std::string>> session_enable(ImapSession& s, std::string_view names) {
  auto reply = imap_command(s, "ENABLE " + std::string(names));
  if (!reply) return std::unexpected(reply.error());
  std::vector<std::string> enabled;
  StringArena arena;
  // Walks the untagged reply by the bytes each parse consumed. Capabilities flagged as enabled are
  // collected, and every other response is forwarded as unsolicited. One that does not parse ends
  // the walk with an error, and the names found so far are lost.
  for (std::string_view rest = *reply; !rest.empty();) {
    ParseOutcome r = parse_response(rest, arena);
    if (r.state != ParseState::Complete) return std::unexpected(lib_error(ImapErrorKind::ParseInvalid, std::string(rest)));
    if (auto* c = std::get_if<Capability>(&r.response); c && c->enabled) {
      enabled.insert(enabled.end(), c->names.begin(), c->names.end());
    } else {
      forward_unsolicited(r.response, s.unsolicited());
    }
    rest.remove_prefix(r.consumed);
  }
  return enabled;
}

ImapResult<std::set<std::uint32_t>> session_uid_search(ImapSession& s, std::string_view query) {
  auto reply = imap_command(s, "UID SEARCH " + std::string(query));
  if (!reply) return std::unexpected(reply.error());
  return parse_search_ids(*reply, s.unsolicited());
}

// For criteria that need quoting or a literal. The verb is put in front as a raw part, and the
// criteria have to bring their own separating spaces, because parts are joined without any.
ImapResult<std::set<std::uint32_t>> session_uid_search_parts(ImapSession& s, std::span<const CommandPart> criteria) {
  std::vector<CommandPart> parts{CommandPart::raw("UID SEARCH ")};
  parts.insert(parts.end(), criteria.begin(), criteria.end());
  auto reply = imap_command_parts(s, parts);
  if (!reply) return std::unexpected(reply.error());
  return parse_search_ids(*reply, s.unsolicited());
}

// Sends LIST and parses the answer. A given pattern is inserted as it stands, so it must already
// be in the form the server expects, quotes included. Without one, an empty quoted pattern is
// sent.
ImapResult<std::vector<ListEntry>> parse_list_reply(ImapSession& s, std::optional<std::string_view> pattern) {
  std::string cmd = "LIST \"\" ";
  cmd += pattern ? *pattern : std::string_view("\"\"");
  auto reply = imap_command(s, cmd);
  if (!reply) return std::unexpected(reply.error());
  return parse_list_entries(*reply, s.unsolicited());
}

}  // namespace tarvion::imap

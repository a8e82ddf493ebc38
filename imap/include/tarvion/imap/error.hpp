// ImapLibError: the one error value of the IMAP library. Its texts are English and reach
// the user unchanged inside the caller's own framing, so they are fixed here in one table
// (error.cpp) and nowhere else.
#pragma once

#include <expected>
#include <string>

namespace tarvion::imap {

enum class ImapErrorKind {
  Io,                   // the stream failed (for a TLS stream: TLS failures too), a time-out, a size limit
  Bad,                  // BAD completion
  No,                   // NO completion
  ConnectionLost,       // end of stream
  ParseInvalid,         // bytes the response parser rejected
  ParseUnexpected,      // a well-formed response that does not belong in this reply
  ParseAuthentication,  // a continuation line of AUTHENTICATE that cannot be read
  ParseDataNotUtf8,     // bytes that had to be UTF-8 text
  Validate,             // a command argument holding a forbidden character
  Append,               // the server did not ask for the message of APPEND
  TooLarge,             // a line, a literal or the whole reply above the connection's limits
};

struct ImapLibError {
  ImapErrorKind kind = ImapErrorKind::Io;
  // Io: the I/O error's text. Bad, No: the completion's text. ParseInvalid: the rejected
  // bytes. ParseUnexpected: the response as received. ParseAuthentication: the line or its
  // captured text. ParseDataNotUtf8: the bytes.
  std::string detail;
  // ParseAuthentication: the Base64 decoding error; ParseDataNotUtf8: the UTF-8 error.
  std::string cause;
  // Validate: the offending character.
  char character = 0;
  // Io: the operating-system error number when there is one.
  int os_error = 0;
  // Bad, No: the name of the completion's response code as sent ("NONEXISTENT", "TRYCREATE"),
  // empty without one: what the server says the refusal was, whatever its words.
  std::string code;
};

template <class T>
using ImapResult = std::expected<T, ImapLibError>;

inline std::unexpected<ImapLibError> imap_fail(ImapErrorKind kind, std::string detail = {}) {
  return std::unexpected(ImapLibError{kind, std::move(detail), {}, 0, 0});
}
inline std::unexpected<ImapLibError> imap_fail(ImapLibError e) { return std::unexpected(std::move(e)); }
ImapLibError validate_error(char c);

// The server answered the command (NO, BAD): the connection stays usable, so the caller may
// ask another way. A refused argument (Validate) never left this side and is not one.
bool server_refused(const ImapLibError& e);

// The connection ended under the command (the server closed it, a time-out, a BYE): a kept
// session is gone, not refused.
bool connection_ended(const ImapLibError& e);

// The text the user reads (inside "IMAP: {}" of the callers).
std::string imap_error_text(const ImapLibError& e);

// A character in the escaped form of a debug rendering, between single quotes:
// '\r', '\n', '\t', ' ', '\u{c}'.
std::string escape_char_debug(char c);

}  // namespace tarvion::imap

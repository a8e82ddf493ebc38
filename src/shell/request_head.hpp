// The head of one HTTP request to the browser mode (request line and header fields), read
// and judged before any of its body is: the door answers a refusal on the head alone, so a
// request without the token, from another origin or with a body above the bound costs no
// more than its head, whatever the body that follows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "shell/browser_mode.hpp"

namespace tarvion::shell {

// Bounds of one request. The largest real call is a message sent with its attachments
// (25 MiB of files, a third more as Base64) and its inline images: 64 MiB holds it with
// room to spare. A head is a few hundred bytes from a browser; 16 KiB is generous.
inline constexpr std::size_t kBodyLimit = 64u << 20;
inline constexpr std::size_t kHeadLimit = 16u << 10;

inline constexpr std::string_view kBodyTooLarge = "požiadavka je príliš veľká (najviac 64 MiB)";
inline constexpr std::string_view kHeadTooLarge = "hlavičky požiadavky sú príliš dlhé";
inline constexpr std::string_view kHeadTooSlow = "hlavičky požiadavky neprišli včas";
inline constexpr std::string_view kHeadMalformed = "chybná požiadavka";
inline constexpr std::string_view kLengthRequired = "požiadavke chýba dĺžka tela";
inline constexpr std::string_view kChunkedRefused = "telo po častiach sa neprijíma";

// What the door reads of a complete head.
struct RequestHead {
  std::string method;
  std::string path;   // the target before '?'
  std::string query;  // after '?', empty when none
  std::string host, origin, token;
  std::optional<uint64_t> content_length;
  bool chunked = false;  // any Transfer-Encoding
};

// Where the head ends (just past its blank line) in `bytes`, or npos while it is incomplete.
std::size_t head_end(std::string_view bytes);

// Reads a complete head (the bytes up to and including its blank line). nullopt when it is
// not a well-formed HTTP/1.x request head, or names Host, Content-Length, Transfer-Encoding,
// Origin or the token more than once (two readers could pick different ones).
std::optional<RequestHead> read_request_head(std::string_view head);

// Whether the request may go on, judged on its head: the checks of check_request, then the
// body: a POST must state its length, no body comes in chunks or above kBodyLimit, and
// other methods carry none.
Refusal judge_request_head(const RequestHead& head, int port, std::string_view token);

// The whole answer of a refusal: status line, a few fields, the Slovak text; the connection
// closes after it.
std::string refusal_response(const Refusal& r);

}  // namespace tarvion::shell

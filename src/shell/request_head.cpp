/*
 * Turns the bytes of an HTTP request head into a RequestHead and decides on it whether the request
 * goes on. head_end finds the length to pass to read_request_head, whose result judge_request_head
 * turns into a Refusal; status 0 there means go on, and another status can be written out by
 * refusal_response.
 */
#include "shell/request_head.hpp"

#include <array>
#include <charconv>
#include <string>

#include "base/ascii.hpp"

namespace tarvion::shell {

namespace {

constexpr std::string_view kCrlf = "\r\n";

std::string_view trim_ows(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Admits printable ASCII without separators. Space is excluded too, so a field written "Host :" is
// refused.
bool is_token_char(unsigned char c) {
  return c > 0x20 && c < 0x7f && std::string_view("\"(),/:;<=>?@[\\]{}").find(static_cast<char>(c)) == std::string_view::npos;
}

// Tab passes, and so do bytes from 0x80 up, since the loop reads them as unsigned; a lone CR or LF
// does not.
bool field_value_ok(std::string_view v) {
  for (unsigned char c : v)
    if ((c < 0x20 && c != '\t') || c == 0x7f) return false;
  return true;
}

// The value of `token` among the query's "key=value" pairs, or empty.
std::string query_token(std::string_view query) {
  while (!query.empty()) {
    auto amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    // The first match wins and is not percent-decoded: "a=1&token=x&token=y" gives "x".
    if (pair.starts_with("token=")) return std::string(pair.substr(6));
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return {};
}

bool read_request_line(std::string_view line, RequestHead& out) {
  auto sp1 = line.find(' ');
  if (sp1 == std::string_view::npos || sp1 == 0) return false;
  auto sp2 = line.find(' ', sp1 + 1);
  if (sp2 == std::string_view::npos || sp2 == sp1 + 1) return false;
  std::string_view method = line.substr(0, sp1), target = line.substr(sp1 + 1, sp2 - sp1 - 1),
                   version = line.substr(sp2 + 1);
  // A third space in the line would fall into the version, so this exact comparison refuses it as
  // well.
  if (version != "HTTP/1.1" && version != "HTTP/1.0") return false;
  for (unsigned char c : method)
    if (!is_token_char(c)) return false;
  for (unsigned char c : target)
    if (c <= 0x20 || c == 0x7f) return false;
  if (!target.starts_with('/')) return false;
  auto q = target.find('?');
  // `out` is written only once each check has passed. "/events?token=x" splits into path "/events"
  // and query "token=x".
  out.method = method;
  out.path = target.substr(0, q);
  if (q != std::string_view::npos) out.query = target.substr(q + 1);
  return true;
}

}  // namespace

std::size_t head_end(std::string_view bytes) {
  auto at = bytes.find("\r\n\r\n");
  return at == std::string_view::npos ? std::string_view::npos : at + 4;
}

std::optional<RequestHead> read_request_head(std::string_view head) {
  if (!head.ends_with("\r\n\r\n")) return std::nullopt;
  // What remains ends in CRLF, so each search for a line end below succeeds and eol + 2 stays in
  // range.
  head.remove_suffix(2);  // the blank line; every field line still ends in CRLF
  auto eol = head.find(kCrlf);
  RequestHead out;
  if (!read_request_line(head.substr(0, eol), out)) return std::nullopt;
  head.remove_prefix(eol + 2);

  // Fields whose repetition could let two readers of the same head disagree.
  enum Once { Host, Origin, Token, Length, Transfer, kOnce };
  static constexpr std::array<std::string_view, kOnce> kNames{"Host", "Origin", "X-Tarvion-Token", "Content-Length",
                                                              "Transfer-Encoding"};
  std::array<bool, kOnce> seen{};
  while (!head.empty()) {
    eol = head.find(kCrlf);
    std::string_view line = head.substr(0, eol);
    head.remove_prefix(eol + 2);
    auto colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;  // also a folded line
    std::string_view name = line.substr(0, colon), value = trim_ows(line.substr(colon + 1));
    for (unsigned char c : name)
      if (!is_token_char(c)) return std::nullopt;
    if (!field_value_ok(value)) return std::nullopt;
    for (int k = 0; k < kOnce; ++k) {
      if (!equals_ci(name, kNames[k])) continue;
      // A repeat is refused even when both values are equal.
      if (seen[k]) return std::nullopt;
      seen[k] = true;
      switch (k) {
        case Host: out.host = value; break;
        case Origin: out.origin = value; break;
        case Token: out.token = value; break;
        // The value is not looked at; the field's presence is enough to be refused later.
        case Transfer: out.chunked = true; break;
        case Length: {
          uint64_t n = 0;
          auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
          // The number must fill the whole value: "12a", "5, 5", "-1" and anything beyond 64 bits
          // are refused.
          if (value.empty() || ec != std::errc() || end != value.data() + value.size()) return std::nullopt;
          out.content_length = n;
          break;
        }
      }
    }
  }
  // A browser's EventSource cannot set header fields, so this path alone may carry the token in
  // its query. A token field that is present wins, even when empty.
  if (!seen[Token] && out.path == "/events") out.token = query_token(out.query);
  return out;
}

Refusal judge_request_head(const RequestHead& head, int port, std::string_view token) {
  Refusal r = check_request({head.host, head.origin, head.token, head.path}, port, token);
  if (r.status) return r;
  // Comes before the length checks, because with chunks a stated length does not bound the body.
  if (head.chunked) return {411, std::string(kChunkedRefused)};
  uint64_t length = head.content_length.value_or(0);
  if (head.method == "POST") {
    if (!head.content_length) return {411, std::string(kLengthRequired)};
    // Exactly 67,108,864 bytes still pass. "Content-Length: 0" passes for any method.
    if (length > kBodyLimit) return {413, std::string(kBodyTooLarge)};
  } else if (length > 0) {
    return {400, std::string(kHeadMalformed)};
  }
  return {};
}

std::string refusal_response(const Refusal& r) {
  std::string_view reason = r.status == 400   ? "Bad Request"
                            : r.status == 401 ? "Unauthorized"
                            : r.status == 403 ? "Forbidden"
                            : r.status == 408 ? "Request Timeout"
                            : r.status == 411 ? "Length Required"
                            : r.status == 413 ? "Payload Too Large"
                            : r.status == 431 ? "Request Header Fields Too Large"
                                              : "Error";
  std::string out = "HTTP/1.1 " + std::to_string(r.status) + " " + std::string(reason) + "\r\n";
  out += "Content-Type: text/plain; charset=utf-8\r\nCache-Control: no-store\r\nConnection: close\r\n";
  // Counts bytes, as HTTP requires, not letters: "á" in UTF-8 counts as two.
  out += "Content-Length: " + std::to_string(r.text.size()) + "\r\n\r\n";
  out += r.text;
  return out;
}

}  // namespace tarvion::shell

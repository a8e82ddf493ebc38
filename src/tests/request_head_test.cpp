/*
 * Follows an HTTP request head through the shell's checks. head_end finds where the head stops,
 * read_request_head turns it into fields or refuses it, judge_request_head answers with a status
 * where 0 lets the request through, and refusal_response writes the bytes of a refusal. Parsing
 * and judging are separate steps: a malformed head never reaches the judge.
 */
#include <gtest/gtest.h>

#include <string>

#include "shell/request_head.hpp"

namespace tarvion::shell {
namespace {

// Parentheses matter here: with braces the string would hold the two characters 64 and 'f' instead
// of 64 times 'f'.
const std::string kTok(64, 'f');

// Each field brings its own line end, so the last one added here forms the blank line that closes
// the head.
std::string head(std::string_view line, std::string_view fields) {
  return std::string(line) + "\r\n" + std::string(fields) + "\r\n";
}

TEST(RequestHead, EndsAtTheBlankLine) {
  EXPECT_EQ(head_end("GET / HTTP/1.1\r\nHost: a\r\n\r\nPOST"), 27u);
  EXPECT_EQ(head_end("GET / HTTP/1.1\r\nHost: a\r\n"), std::string_view::npos);
}

TEST(RequestHead, ReadsTheFieldsTheDoorJudges) {
  // Field names match in any case, as the lower-case "host" shows, and the spaces around the token
  // are stripped.
  auto h = read_request_head(head("POST /ipc HTTP/1.1",
                                  "host: 127.0.0.1:8080\r\nX-Tarvion-Token:  " + kTok +
                                      " \r\nOrigin: http://127.0.0.1:8080\r\nContent-Length: 31\r\n"));
  ASSERT_TRUE(h);
  EXPECT_EQ(h->method, "POST");
  EXPECT_EQ(h->path, "/ipc");
  EXPECT_EQ(h->host, "127.0.0.1:8080");
  EXPECT_EQ(h->token, kTok);
  EXPECT_EQ(h->origin, "http://127.0.0.1:8080");
  EXPECT_EQ(h->content_length, 31u);
  // The token is found although it is the second parameter of the query, and the query is cut from
  // the path.
  auto events = read_request_head(head("GET /events?x=1&token=" + kTok + " HTTP/1.1", "Host: a\r\n"));
  ASSERT_TRUE(events);
  EXPECT_EQ(events->path, "/events");
  EXPECT_EQ(events->token, kTok);
  auto page = read_request_head(head("GET /?token=" + kTok + " HTTP/1.1", "Host: a\r\n"));
  ASSERT_TRUE(page);
  EXPECT_EQ(page->token, "");  // only the event stream takes the token from its query
}

TEST(RequestHead, RefusesHeadsTwoReadersCouldReadApart) {
  const char* bad[] = {
      "GET / HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n",
      "POST /ipc HTTP/1.1\r\nContent-Length: 5\r\ncontent-length: 500\r\n\r\n",
      "POST /ipc HTTP/1.1\r\nContent-Length: 5, 5\r\n\r\n",
      "POST /ipc HTTP/1.1\r\nContent-Length: -1\r\n\r\n",
      "POST /ipc HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n",
      "GET / HTTP/1.1\r\nX-Tarvion-Token: a\r\nX-Tarvion-Token: b\r\n\r\n",
      "GET / HTTP/1.1\r\nHost: a\r\n folded\r\n\r\n",
      "GET / HTTP/1.1\r\nHost : a\r\n\r\n",
      "GET / HTTP/1.1\r\nHost: a\0b\r\n\r\n",
      "GET  / HTTP/1.1\r\n\r\n",
      "GET / HTTP/2\r\n\r\n",
      "GET http://a/ HTTP/1.1\r\n\r\n",
      "GET / HTTP/1.1\r\nHost: a\r\n",
  };
  for (const char* b : bad) EXPECT_FALSE(read_request_head(b)) << b;
  using namespace std::string_literals;
  // The s suffix keeps the bytes after the NUL. As a plain C string the same text stops at "Host:
  // a" and is refused just for having no blank line.
  EXPECT_FALSE(read_request_head("GET / HTTP/1.1\r\nHost: a\0b\r\n\r\n"s));
}

TEST(RequestHead, JudgesTokenAndOriginBeforeTheBody) {
  std::string host = "Host: 127.0.0.1:8080\r\n", tok = "X-Tarvion-Token: " + kTok + "\r\n";
  struct Row {
    std::string head;
    int status;
  };
  // The order of the checks shows where two faults meet: a missing token gives 401 and a foreign
  // origin 403 even when the body is far too large. A body of exactly kBodyLimit passes, and one
  // byte more gives 413.
  const Row rows[] = {
      {head("POST /ipc HTTP/1.1", host + tok + "Content-Length: 40\r\n"), 0},
      {head("POST /ipc HTTP/1.1", host + tok + "Content-Length: " + std::to_string(kBodyLimit) + "\r\n"), 0},
      // Without the token a huge body is refused as unauthorised: nothing about it is read.
      {head("POST /ipc HTTP/1.1", host + "Content-Length: 536870912\r\n"), 401},
      {head("POST /ipc HTTP/1.1", host + tok + "Origin: http://zly.example\r\nContent-Length: 536870912\r\n"), 403},
      {head("POST /ipc HTTP/1.1", host + tok + "Content-Length: " + std::to_string(kBodyLimit + 1) + "\r\n"), 413},
      {head("POST /ipc HTTP/1.1", host + tok), 411},
      {head("POST /ipc HTTP/1.1", host + tok + "Transfer-Encoding: chunked\r\n"), 411},
      {head("GET / HTTP/1.1", host + "Content-Length: 10\r\n"), 400},
      {head("GET / HTTP/1.1", host), 0},
      {head("GET /events?token=" + kTok + " HTTP/1.1", host), 0},
      {head("GET /events HTTP/1.1", host), 401},
  };
  for (const auto& r : rows) {
    auto h = read_request_head(r.head);
    // Every row must parse, so that the status comes from the judging and not from a malformed
    // head.
    ASSERT_TRUE(h) << r.head;
    Refusal got = judge_request_head(*h, 8080, kTok);
    EXPECT_EQ(got.status, r.status) << r.head;
    if (r.status == 413) {
      EXPECT_EQ(got.text, kBodyTooLarge);
    }
  }
}

TEST(RequestHead, RefusalIsACompleteClosingAnswer) {
  std::string a = refusal_response({413, std::string(kBodyTooLarge)});
  EXPECT_TRUE(a.starts_with("HTTP/1.1 413 Payload Too Large\r\n")) << a;
  EXPECT_NE(a.find("Connection: close\r\n"), std::string::npos);
  EXPECT_NE(a.find("Content-Length: " + std::to_string(kBodyTooLarge.size()) + "\r\n"), std::string::npos);
  EXPECT_TRUE(a.ends_with("\r\n\r\n" + std::string(kBodyTooLarge)));
}

}  // namespace
}  // namespace tarvion::shell

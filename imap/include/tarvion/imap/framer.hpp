// Finds where responses end in a growing reply buffer without parsing them. A response is
// one line up to LF, except that a line ending in a literal announcement {n} (or {n+})
// goes on after n bytes. The framer keeps its place: after more bytes arrive it resumes
// where it stopped (inside a pending literal it only counts bytes), so nothing is scanned
// twice.
#pragma once

#include <cstddef>
#include <string_view>

namespace tarvion::imap {

class ResponseFramer {
 public:
  enum class Step { NeedMore, Complete, LiteralTooLarge };

  explicit ResponseFramer(std::size_t max_literal, std::size_t start = 0)
      : max_literal_(max_literal), start_(start), scan_(start), line_start_(start) {}

  // Looks at the bytes of `buffer` not yet examined. Complete: the response that began at
  // start() ends at end(). LiteralTooLarge: a literal announces more than the limit.
  Step advance(std::string_view buffer);
  // Starts the next response at end() of the one just completed.
  void next() { start_ = scan_ = line_start_ = end_; }

  std::size_t start() const { return start_; }
  std::size_t end() const { return end_; }
  // Bytes of a pending literal still to come (0 when the framer waits for a line end).
  std::size_t literal_remaining() const { return literal_left_; }

 private:
  std::size_t max_literal_;
  std::size_t start_;
  std::size_t scan_;
  std::size_t line_start_;
  std::size_t literal_left_ = 0;
  std::size_t end_ = 0;
};

}  // namespace tarvion::imap

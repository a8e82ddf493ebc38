#include "tarvion/imap/framer.hpp"

#include <cstring>

namespace tarvion::imap {

namespace {
// The size of the literal announced at the end of a line ("… {123}\r\n" or "{123+}\n"),
// or -1 when the line ends otherwise. Values beyond 2^40 are answered as that, which is
// above any limit.
long long announced_literal(std::string_view line) {
  std::size_t n = line.size();
  if (n && line[n - 1] == '\n') --n;
  if (n && line[n - 1] == '\r') --n;
  if (!n || line[n - 1] != '}') return -1;
  --n;
  if (n && line[n - 1] == '+') --n;
  std::size_t digits_end = n;
  while (n && line[n - 1] >= '0' && line[n - 1] <= '9') --n;
  if (n == digits_end || !n || line[n - 1] != '{') return -1;
  long long v = 0;
  for (std::size_t i = n; i < digits_end; ++i) {
    v = v * 10 + (line[i] - '0');
    if (v > (1LL << 40)) return 1LL << 40;
  }
  return v;
}
}  // namespace

ResponseFramer::Step ResponseFramer::advance(std::string_view buffer) {
  for (;;) {
    if (literal_left_) {
      std::size_t have = buffer.size() - scan_;
      std::size_t take = have < literal_left_ ? have : literal_left_;
      scan_ += take;
      literal_left_ -= take;
      if (literal_left_) return Step::NeedMore;
      line_start_ = scan_;
    }
    if (scan_ >= buffer.size()) return Step::NeedMore;
    const void* lf = std::memchr(buffer.data() + scan_, '\n', buffer.size() - scan_);
    if (!lf) {
      scan_ = buffer.size();
      return Step::NeedMore;
    }
    std::size_t line_end = static_cast<const char*>(lf) - buffer.data() + 1;
    long long lit = announced_literal(buffer.substr(line_start_, line_end - line_start_));
    scan_ = line_end;
    if (lit < 0) {
      end_ = line_end;
      return Step::Complete;
    }
    if (static_cast<unsigned long long>(lit) > max_literal_) return Step::LiteralTooLarge;
    literal_left_ = static_cast<std::size_t>(lit);
    line_start_ = scan_;
  }
}

}  // namespace tarvion::imap

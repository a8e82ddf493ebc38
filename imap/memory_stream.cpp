/*
 * Serves reads from a preset input in pieces of at most `chunk` bytes and appends writes to
 * `written`.
 */
#include "tarvion/imap/memory_stream.hpp"

#include <algorithm>
#include <cstring>

namespace tarvion::imap {

std::expected<std::size_t, IoError> MemoryStream::read_some(std::span<char> into) {
  std::size_t left = s_->input.size() - s_->pos;
  if (!left) {
    // Shown only once the input is drained; without it the end reads as a closed stream.
    if (s_->error_at_end) return std::unexpected(*s_->error_at_end);
    return 0;
  }
  std::size_t n = std::min({into.size(), s_->chunk, left});
  std::memcpy(into.data(), s_->input.data() + s_->pos, n);
  s_->pos += n;
  return n;
}

std::expected<void, IoError> MemoryStream::write_all(std::string_view bytes) {
  s_->written.append(bytes);
  return {};
}

}  // namespace tarvion::imap

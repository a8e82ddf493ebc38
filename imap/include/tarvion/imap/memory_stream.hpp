// A ByteStream over bytes in memory, for tests, benchmarks and the fuzz target: reads hand
// out the input in pieces of at most `chunk` bytes and then report end of stream (or the
// given error); writes are collected. The state is shared, so a caller can look at what was
// written after the stream has gone into a connection.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "tarvion/imap/stream.hpp"

namespace tarvion::imap {

struct MemoryStreamState {
  std::string input;
  std::size_t pos = 0;
  std::size_t chunk = 1 << 20;
  std::string written;
  std::optional<IoError> error_at_end;
};

class MemoryStream final : public ByteStream {
 public:
  explicit MemoryStream(std::shared_ptr<MemoryStreamState> state) : s_(std::move(state)) {}
  std::expected<std::size_t, IoError> read_some(std::span<char> into) override;
  std::expected<void, IoError> write_all(std::string_view bytes) override;

 private:
  std::shared_ptr<MemoryStreamState> s_;
};

}  // namespace tarvion::imap

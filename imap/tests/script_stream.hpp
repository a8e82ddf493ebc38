// A ByteStream for the unit tests: the server's bytes are given up front and handed out in
// pieces of at most `chunk` bytes; what the client writes is collected. After the script
// the stream reports end of stream, or the given I/O error.
#pragma once

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "tarvion/imap/client.hpp"

namespace tarvion::imap::testing {

struct ScriptState {
  std::string input;
  std::size_t pos = 0;
  std::size_t chunk = 1 << 20;
  std::string written;
  std::optional<IoError> error_at_end;
};

class ScriptStream : public ByteStream {
 public:
  explicit ScriptStream(std::shared_ptr<ScriptState> s) : s_(std::move(s)) {}
  std::expected<std::size_t, IoError> read_some(std::span<char> into) override {
    if (s_->pos == s_->input.size()) {
      if (s_->error_at_end) return std::unexpected(*s_->error_at_end);
      return 0;
    }
    std::size_t n = std::min({into.size(), s_->chunk, s_->input.size() - s_->pos});
    std::copy_n(s_->input.data() + s_->pos, n, into.data());
    s_->pos += n;
    return n;
  }
  std::expected<void, IoError> write_all(std::string_view bytes) override {
    s_->written.append(bytes);
    return {};
  }

 private:
  std::shared_ptr<ScriptState> s_;
};

// A connection whose server says `input`; `state` shows what the client wrote.
inline ImapConnection scripted(std::string input, std::shared_ptr<ScriptState>& state, std::size_t chunk = 1 << 20) {
  state = std::make_shared<ScriptState>();
  state->input = std::move(input);
  state->chunk = chunk;
  return ImapConnection(std::make_unique<ScriptStream>(state));
}

inline ImapSession scripted_session(std::string input, std::shared_ptr<ScriptState>& state,
                                    std::size_t chunk = 1 << 20) {
  return ImapSession(scripted(std::move(input), state, chunk));
}

}  // namespace tarvion::imap::testing

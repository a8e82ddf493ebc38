// Connections whose server side is a script given up front (see MemoryStream).
#pragma once

#include <memory>
#include <string>

#include "tarvion/imap/client.hpp"
#include "tarvion/imap/memory_stream.hpp"

namespace tarvion::imap::testing {

using ScriptState = MemoryStreamState;

// A connection whose server says `input`; `state` shows what the client wrote.
inline ImapConnection scripted(std::string input, std::shared_ptr<ScriptState>& state, std::size_t chunk = 1 << 20,
                               ImapLimits limits = {}) {
  state = std::make_shared<ScriptState>();
  state->input = std::move(input);
  state->chunk = chunk;
  return ImapConnection(std::make_unique<MemoryStream>(state), limits);
}

inline ImapSession scripted_session(std::string input, std::shared_ptr<ScriptState>& state,
                                    std::size_t chunk = 1 << 20) {
  return ImapSession(scripted(std::move(input), state, chunk));
}

}  // namespace tarvion::imap::testing

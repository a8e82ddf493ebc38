// A session over scripted server replies: the client's lines are collected in `written`.
#pragma once

#include <memory>
#include <string>

#include "tarvion/imap/client.hpp"
#include "tarvion/imap/memory_stream.hpp"

namespace tarvion::testing {

struct ScriptedSession {
  std::shared_ptr<imap::MemoryStreamState> state;
  imap::ImapSession session;
  const std::string& written() const { return state->written; }
};

inline ScriptedSession scripted_session(std::string replies) {
  auto st = std::make_shared<imap::MemoryStreamState>();
  st->input = std::move(replies);
  return {st, imap::ImapSession(imap::ImapConnection(std::make_unique<imap::MemoryStream>(st)))};
}

}  // namespace tarvion::testing

// Fuzz target for the IMAP reading path: the response parser, the reply parsers and the
// client's framing of a reply, all fed with the same bytes as if a server had sent them.
// Built only with -DTARVION_FUZZ=ON (scripts/fuzz).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "tarvion/imap/client.hpp"
#include "tarvion/imap/memory_stream.hpp"
#include "tarvion/imap/response.hpp"

namespace {

using namespace tarvion::imap;

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);

  StringArena arena;
  for (std::size_t pos = 0; pos < in.size();) {
    ParseOutcome r = parse_response(in.substr(pos), arena);
    if (r.state != ParseState::Complete) break;
    check(r.consumed > 0 && r.consumed <= in.size() - pos);
    pos += r.consumed;
  }

  UnsolicitedQueue q;
  if (auto f = parse_fetch_reply(std::string(in), q))
    for (const auto& rec : *f) {
      (void)rec.body();
      (void)rec.text();
    }
  (void)parse_expunge_reply(in, q);
  (void)parse_search_ids(in, q);
  (void)parse_select_state(in, q);
  (void)parse_list_entries(in, q);

  ImapLimits limits{4096, 1 << 16, 1 << 14, 4};
  std::size_t chunk = size ? 1 + data[0] % 64 : 1;
  auto stream = [&] {
    auto st = std::make_shared<MemoryStreamState>();
    st->input.assign(in);
    st->chunk = chunk;
    return std::make_unique<MemoryStream>(st);
  };
  ImapSession s(ImapConnection(stream(), limits));
  (void)session_fetch(s, "1:*", "(UID BODY[])");
  (void)imap_select(s, "INBOX");
  auto auth = session_authenticate(ImapConnection(stream(), limits), "XOAUTH2",
                                   [](std::string_view c) { return std::string(c); });
  (void)auth;
  return 0;
}

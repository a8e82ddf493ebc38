// An IMAP server in the test, behind the TLS test server on loopback: it greets, reads one
// command line at a time and answers the exact bytes its script gives for that command,
// the way servers nobody here wrote answer (GNU Mailutils' "* 2 EXPUNGED", a LOGOUT that
// is never answered, a reply that trickles in byte by byte).
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tls/testing/tls_test_server.hpp"

namespace tarvion::testing {

// What the server does with one command.
struct ImapAnswer {
  std::string untagged;          // sent before the completion, exactly as given
  std::string completion = "OK done";  // after the tag; empty: no completion at all
  bool close = false;            // close the connection after sending what is above
  bool trickle = false;          // one byte per write
};

// The answer to a command (the line without its tag and CR LF), or none for the default:
// LOGIN and everything else completed with OK, LOGOUT with BYE and OK.
using ImapScript = std::function<std::optional<ImapAnswer>(std::string_view command)>;

// The command lines the server received, tags included, across every connection.
struct ImapHeard {
  std::mutex m;
  std::vector<std::string> lines;
  std::vector<std::string> taken() {
    std::lock_guard g(m);
    return lines;
  }
};

inline std::string imap_read_client_line(TlsServerConnection& c) {
  std::string line;
  uint8_t b = 0;
  while (line.empty() || line.back() != '\n') {
    auto n = c.read(std::span<uint8_t>(&b, 1));
    if (!n || *n == 0) break;
    line.push_back(static_cast<char>(b));
  }
  return line;
}

inline std::function<void(TlsServerConnection&)> scripted_imap_handler(ImapScript script,
                                                                       std::shared_ptr<ImapHeard> heard) {
  return [script = std::move(script), heard](TlsServerConnection& c) {
    if (!c.write_all("* OK scripted server ready\r\n")) return;
    for (;;) {
      std::string line = imap_read_client_line(c);
      if (line.empty() || line.back() != '\n') return;
      {
        std::lock_guard g(heard->m);
        heard->lines.push_back(line);
      }
      std::string_view text(line);
      while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
      const std::size_t space = text.find(' ');
      const std::string tag(text.substr(0, space));
      const std::string_view command = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
      ImapAnswer a;
      if (auto scripted = script ? script(command) : std::nullopt) a = std::move(*scripted);
      else if (command == "LOGOUT") a = ImapAnswer{"* BYE bye\r\n", "OK done", true, false};
      std::string out = a.untagged;
      if (!a.completion.empty()) out += tag + " " + a.completion + "\r\n";
      if (a.trickle) {
        for (char ch : out)
          if (!c.write_all(std::string_view(&ch, 1))) return;
      } else if (!out.empty() && !c.write_all(out)) {
        return;
      }
      if (a.close) return;
    }
  };
}

}  // namespace tarvion::testing

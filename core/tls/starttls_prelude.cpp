/*
 * Carries out the plaintext IMAP or SMTP dialogue up to the server's consent to STARTTLS, leaving
 * the socket at the point where the TLS handshake begins. Each prelude function creates one
 * PreludeReader, so its deadline and byte budget cover the whole dialogue. Commands go out one at
 * a time, each after the previous answer was read, and the first failure ends the exchange with a
 * text for the caller.
 */
#include "tls/starttls_prelude.hpp"

#include <cstdint>

#include "base/ascii.hpp"

namespace tarvion {

namespace {

constexpr size_t kMaxLine = 8 * 1024;
constexpr size_t kMaxExchange = 64 * 1024;

// Lines of the plain exchange, read in small pieces so that nothing of the TLS handshake
// that follows is taken from the socket.
class PreludeReader {
 public:
  PreludeReader(Socket& socket, std::chrono::milliseconds deadline)
      : socket_(socket), until_(std::chrono::steady_clock::now() + deadline) {}

  // The next line without its CR LF.
  std::expected<std::string, std::string> line() {
    std::string out;
    for (;;) {
      // Checked before each byte, so a server that trickles data cannot stretch the exchange by
      // keeping every single read short.
      if (std::chrono::steady_clock::now() > until_) return std::unexpected("Connection timed out (os error 110)");
      uint8_t c = 0;
      auto n = socket_.read(std::span<uint8_t>(&c, 1));
      if (!n) return std::unexpected(n.error().text);
      if (*n == 0) return std::unexpected("server zavrel spojenie pred STARTTLS");
      // read_ counts every byte across all lines, line ends included, while out.size() limits the
      // current one: 8192 bytes before the LF pass, 8193 do not.
      if (++read_ > kMaxExchange || out.size() > kMaxLine) return std::unexpected("server posiela priveľa pred STARTTLS");
      if (c == '\n') break;
      out.push_back(static_cast<char>(c));
    }
    if (!out.empty() && out.back() == '\r') out.pop_back();
    return out;
  }

  // The last line of an SMTP reply ("250-…" lines continue it).
  std::expected<std::string, std::string> smtp_reply() {
    for (;;) {
      auto l = line();
      // The size test guards the index and lets a bare "250" count as a final line. A read error
      // is returned the same way.
      if (!l || l->size() < 4 || (*l)[3] != '-') return l;
    }
  }

 private:
  Socket& socket_;
  std::chrono::steady_clock::time_point until_;
  size_t read_ = 0;
};

std::expected<void, std::string> send(Socket& socket, std::string_view text) {
  if (auto w = socket.write_all(text); !w) return std::unexpected(w.error().text);
  return {};
}

// Cuts server text to 200 bytes to keep error messages short; substr accepts shorter and empty
// lines.
std::string shown(std::string_view line) { return std::string(trim_ascii(line.substr(0, 200))); }

}  // namespace

std::expected<void, std::string> imap_starttls_prelude(Socket& socket, std::chrono::milliseconds deadline) {
  PreludeReader reader(socket, deadline);
  auto greeting = reader.line();
  if (!greeting) return std::unexpected(greeting.error());
  if (!greeting->starts_with("* OK")) return std::unexpected("server nepozdravil: " + shown(*greeting));
  if (auto s = send(socket, "V0 STARTTLS\r\n"); !s) return s;
  for (;;) {
    auto l = reader.line();
    if (!l) return std::unexpected(l.error());
    // Untagged lines may come before the answer, so all are skipped until one carries our tag V0;
    // the reader's limits end the loop if none does.
    if (!l->starts_with("V0 ")) continue;
    if (l->starts_with("V0 OK")) return {};
    return std::unexpected("STARTTLS odmietnuté: " + shown(*l));
  }
}

std::expected<void, std::string> smtp_starttls_prelude(Socket& socket, std::string_view ehlo_name,
                                                       std::chrono::milliseconds deadline) {
  PreludeReader reader(socket, deadline);
  auto greeting = reader.smtp_reply();
  if (!greeting) return std::unexpected(greeting.error());
  if (!greeting->starts_with("220")) return std::unexpected("server nepozdravil: " + shown(*greeting));
  if (auto s = send(socket, "EHLO " + std::string(ehlo_name) + "\r\n"); !s) return s;
  auto hello = reader.smtp_reply();
  if (!hello) return std::unexpected(hello.error());
  // Only the last line's code is checked, not the offered extensions; a server without STARTTLS
  // shows itself by its answer to the command.
  if (!hello->starts_with("250")) return std::unexpected("EHLO odmietnuté: " + shown(*hello));
  if (auto s = send(socket, "STARTTLS\r\n"); !s) return s;
  auto ready = reader.smtp_reply();
  if (!ready) return std::unexpected(ready.error());
  if (!ready->starts_with("220")) return std::unexpected("STARTTLS odmietnuté: " + shown(*ready));
  return {};
}

}  // namespace tarvion

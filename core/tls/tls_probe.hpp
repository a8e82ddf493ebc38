// Judging the TLS of one server for the security overview. A server address becomes
// host and port; mail servers are judged from the TLS facts their last connection
// recorded where those tell enough, every other server by one handshake of its own
// with the shared configuration. A probe never logs in and never sends application
// data: it completes the handshake, sends close_notify and closes.
//
// Bounds of one probe: name resolution 6 s (the system resolver has none of its own),
// connecting 6 s, each read and write of the handshake 8 s, and the whole handshake
// 30 s (a server that trickles its answer byte by byte would pass every per-read limit).
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/json_read.hpp"
#include "tls/tls_config.hpp"

namespace tarvion {

enum class ProbeKind {
  OwnService,  // a service of our own: only a post-quantum connection is acceptable
  ImapServer,
  SmtpServer,
  OtherServer,  // CardDAV, CalDAV and the like
};

// How the program itself reaches the server, which is how the probe goes too.
enum class ProbeEntry {
  Tls,           // TLS from the first byte
  ImapStarttls,  // the IMAP greeting, then STARTTLS
  SmtpStarttls,  // the SMTP greeting and EHLO, then STARTTLS
  Plain,         // no encryption at all (an http:// address): nothing to probe
};

struct ProbeTarget {
  std::string skupina;
  std::string nazov;
  std::string host;
  uint16_t port = 0;
  ProbeKind kind = ProbeKind::OtherServer;
  ProbeEntry entry = ProbeEntry::Tls;
};

// uroven: "pq", "klasicke", "system", "nesifrovane" (reached without encryption) or "chyba".
// politika: when this computer's TLS policy decided the row, the policy's settings that
// are stricter than ours ("najmenej TLS 1.3", "úroveň zabezpečenia 3"); empty otherwise.
struct SecurityRow {
  std::string skupina;
  std::string nazov;
  std::string adresa;
  std::string uroven;
  std::string popis;
  std::string detail;
  std::string politika;
  bool operator==(const SecurityRow&) const = default;
};

struct HostPort {
  std::string host;
  uint16_t port = 0;
  bool operator==(const HostPort&) const = default;
};

// The server of a URL or a bare host ("dav.example.sk:8443", read as https), without
// white space at the ends, as libcurl reads it: the host in lower case (an IPv6 literal
// without its brackets, never a user or password part) and the port, the scheme's
// default when none is named. None for what libcurl does not read as an address with a
// host.
std::optional<HostPort> split_url_host_port(std::string_view address);

struct ProbeTimeouts {
  std::chrono::milliseconds resolve{6000};
  std::chrono::milliseconds connect{6000};
  std::chrono::milliseconds io{8000};
  std::chrono::milliseconds handshake{30000};
};

struct ProbeResult {
  std::string group;    // "X25519MLKEM768", "X25519", … or empty
  std::string version;  // "TLSv1_3", "TLSv1_2" or empty
};

// How one handshake is made: the plain exchange before it and the client configuration
// (with it the groups offered and the trust the certificate is checked against).
struct ProbeRoute {
  ProbeEntry entry = ProbeEntry::Tls;
  TlsConfigKind config = TlsConfigKind::Shared;
  bool operator==(const ProbeRoute&) const = default;
};

// A failed probe: the failing step's words, and when this computer's TLS policy refused
// the server, the sentence that says so and the policy's settings (SecurityRow::politika).
struct ProbeFailure {
  ProbeFailure(std::string words) : text(std::move(words)) {}
  ProbeFailure(const char* words) : text(words) {}
  std::string text;
  std::string policy;
  std::string setting;
};
using ProbeAnswer = std::expected<ProbeResult, ProbeFailure>;

// One handshake the way the route says.
ProbeAnswer probe_tls(const std::string& host, uint16_t port, ProbeTimeouts timeouts = {}, ProbeRoute route = {});

using Prober = std::function<ProbeAnswer(const std::string&, uint16_t, ProbeTimeouts, ProbeRoute)>;

// The target's row; never fails (failures are rows with uroven "chyba").
SecurityRow tls_verdict(const ProbeTarget& target, ProbeTimeouts timeouts = {}, Prober probe = probe_tls);

// A row of the target with the status, description and detail given.
SecurityRow security_row(const ProbeTarget& target, std::string uroven, std::string popis, std::string detail = {});

// The body of one worker thread of the overview.
SecurityRow probe_thread_main(const ProbeTarget& target);

}  // namespace tarvion

template <>
struct tarvion::json::Record<tarvion::SecurityRow> {
  using R = tarvion::SecurityRow;
  static constexpr std::string_view name = "SecurityRow";
  static constexpr auto members = std::tuple{
      req("skupina", &R::skupina), req("nazov", &R::nazov),   req("adresa", &R::adresa),    req("uroven", &R::uroven),
      req("popis", &R::popis),     req("detail", &R::detail), opt("politika", &R::politika)};
};

#include "tls/tls_probe.hpp"

#include "base/unicode_text.hpp"
#include "tls/curl_url.hpp"
#include "tls/net_resolve.hpp"
#include "tls/net_socket.hpp"
#include "tls/starttls_prelude.hpp"
#include "tls/tls_config.hpp"
#include "tls/tls_facts.hpp"
#include "tls/tls_stream.hpp"

namespace tarvion {

namespace {

constexpr std::string_view kPqGroup = "X25519MLKEM768";

// "TLSv1_3" → "TLS 1.3".
std::string version_label(std::string_view version) {
  std::string out(version);
  if (out.starts_with("TLSv1_")) out.replace(0, 6, "TLS 1.");
  return out;
}

std::string group_and_version(const ProbeResult& r) { return r.group + " · " + version_label(r.version); }

bool is_pq(const ProbeResult& r) { return r.group == kPqGroup; }

SecurityRow row(const ProbeTarget& t, std::string uroven, std::string popis, std::string detail = {}) {
  return security_row(t, std::move(uroven), std::move(popis), std::move(detail));
}

constexpr const char* kPqOwn = "Náš server — iné ako post-kvantové spojenie Tarvion nepustí";
constexpr const char* kNoPqOwn = "Server neponúkol post-kvantové spojenie — Tarvion sa k nemu nepripojí";
constexpr const char* kUnreachable = "Nedostupné";
constexpr const char* kNotVerified = "Nepodarilo sa overiť";
constexpr const char* kPqUsed = "Server to vie a Tarvion to využíva";
constexpr const char* kNoPqYet = "Server post-kvantové zatiaľ nevie";
constexpr const char* kImapSystem = "Server nevie moderné TLS — ide systémovou knižnicou";
constexpr const char* kSmtpSystem = "Server post-kvantové nevie — pošta odchádza systémovou knižnicou (klasické TLS)";
constexpr const char* kPlain = "Nešifrované — heslo aj údaje idú po sieti čitateľne";
constexpr std::string_view kPlainDetail = "nešifrované http";

// This computer's policy refused the server: the row says so, and which settings.
SecurityRow refused_by_policy(const ProbeTarget& t, const ProbeFailure& f) {
  SecurityRow r = row(t, "chyba", f.policy, f.text);
  r.politika = f.setting;
  return r;
}

SecurityRow own_service(const ProbeTarget& t, const ProbeAnswer& r) {
  if (!r && !r.error().policy.empty()) return refused_by_policy(t, r.error());
  if (!r) return row(t, "chyba", kUnreachable, r.error().text);
  if (is_pq(*r)) return row(t, "pq", kPqOwn, group_and_version(*r));
  return row(t, "chyba", kNoPqOwn, group_and_version(*r));
}

SecurityRow other_server(const ProbeTarget& t, const ProbeAnswer& r) {
  if (!r && !r.error().policy.empty()) return refused_by_policy(t, r.error());
  if (!r) return row(t, "chyba", kNotVerified, r.error().text);
  if (is_pq(*r)) return row(t, "pq", kPqUsed, group_and_version(*r));
  return row(t, "klasicke", kNoPqYet, group_and_version(*r));
}

SecurityRow mail_server(const ProbeTarget& t, const ProbeAnswer& r) {
  if (!r && !r.error().policy.empty()) return refused_by_policy(t, r.error());
  if (!r) return row(t, "chyba", kNotVerified, r.error().text);
  if (is_pq(*r)) return row(t, "pq", kPqUsed, group_and_version(*r));
  if (t.kind == ProbeKind::ImapServer) return row(t, "klasicke", kNoPqYet, group_and_version(*r));
  // Our SMTP client offers nothing but the hybrid group, so such a server gets our
  // mail through the system library.
  return row(t, "system", kNoPqYet, "server ponúka " + group_and_version(*r));
}

Result<TlsConfig> client_config(TlsConfigKind kind) {
  switch (kind) {
    case TlsConfigKind::StrictPq:
      return strict_pq_client_config();
    case TlsConfigKind::Imap:
      return imap_tls_client_config();
    case TlsConfigKind::ProcessDefault:
      return default_tls_client_config();
    case TlsConfigKind::System:
      return system_tls_client_config();
    case TlsConfigKind::Shared:
      break;
  }
  return shared_tls_client_config();
}

}  // namespace

std::optional<HostPort> split_url_host_port(std::string_view address) {
  std::string_view text = trim_white(address);
  // libcurl takes "https:///x" for the host "x"; no one writes a server that way.
  if (size_t scheme = text.find("://"); scheme != std::string_view::npos && text.substr(scheme + 3).starts_with('/'))
    return std::nullopt;
  auto at = curl_url_origin(text, true);
  if (!at) return std::nullopt;
  return HostPort{std::move(at->host), at->port};
}

ProbeAnswer probe_tls(const std::string& host, uint16_t port, ProbeTimeouts timeouts, ProbeRoute route) {
  if (route.entry == ProbeEntry::Plain) return std::unexpected(std::string(kPlainDetail));
  if (!is_dns_name(host) && !is_ip_literal(host)) return std::unexpected("invalid dns name");
  auto config = client_config(route.config);
  if (!config) return std::unexpected(config.error().text);
  auto address = resolve_first_address(host, port, timeouts.resolve);
  if (!address) return std::unexpected(address.error().text);
  auto socket = tcp_connect(*address, port, {timeouts.connect, true});
  if (!socket) return std::unexpected(socket.error().text);
  (void)socket->set_timeouts(timeouts.io, timeouts.io);
  if (route.entry == ProbeEntry::ImapStarttls) {
    if (auto p = imap_starttls_prelude(*socket, timeouts.handshake); !p) return std::unexpected(p.error());
  } else if (route.entry == ProbeEntry::SmtpStarttls) {
    if (auto p = smtp_starttls_prelude(*socket, greeting_host_name(), timeouts.handshake); !p)
      return std::unexpected(p.error());
  }
  auto stream = TlsStream::connect(std::move(*socket), *config, host, timeouts.handshake);
  if (!stream && stream.error().id == ErrorId::TlsPolicyRefused) {
    ProbeFailure refused(stream.error().outside);
    refused.policy = std::string(core_error_sentence(stream.error()));
    refused.setting = tls_policy_setting(config->limits());
    return std::unexpected(std::move(refused));
  }
  if (!stream) return std::unexpected(stream.error().text);
  ProbeResult result{stream->group(), stream->version()};
  stream->close_notify();
  return result;
}

SecurityRow tls_verdict(const ProbeTarget& t, ProbeTimeouts timeouts, Prober probe) {
  // Nothing is encrypted: the program does connect, so the row says so plainly.
  if (t.entry == ProbeEntry::Plain) return row(t, "nesifrovane", kPlain, std::string(kPlainDetail));
  auto run = [&](TlsConfigKind config) { return probe(t.host, t.port, timeouts, ProbeRoute{t.entry, config}); };
  switch (t.kind) {
    case ProbeKind::OwnService:
      return own_service(t, run(TlsConfigKind::Shared));
    case ProbeKind::OtherServer:
      return other_server(t, run(TlsConfigKind::Shared));  // the configuration of the DAV client
    case ProbeKind::ImapServer:
    case ProbeKind::SmtpServer:
      break;
  }
  bool imap = t.kind == ProbeKind::ImapServer;
  auto offered_text = [](const ProbeAnswer& r) { return r ? "server ponúka " + group_and_version(*r) : std::string(); };
  auto facts = tls_facts_lookup(tls_facts_key(imap ? "imap" : "smtp", t.host, t.port));
  if (facts && facts->engine == "system") {
    if (imap) return row(t, "system", kImapSystem);
    // The policy binds the system library as it binds ours: what it refuses, no mail crosses.
    auto offer = run(TlsConfigKind::Imap);
    if (!offer && !offer.error().policy.empty()) return refused_by_policy(t, offer.error());
    return row(t, "system", kSmtpSystem, offered_text(offer));
  }
  if (facts && facts->engine == "tarvion" && !facts->group.empty())
    return mail_server(t, ProbeResult{facts->group, facts->version});
  // The mail clients check certificates against the system store. The IMAP configuration
  // has that trust and offers every group, so it also tells an SMTP server's offer: our
  // SMTP client's own TLS takes only the hybrid group and leaves the rest to the system
  // library, which mail_server words.
  auto own = run(TlsConfigKind::Imap);
  if (own) return mail_server(t, own);
  // Where our own TLS fails the mail clients try the system library once more.
  auto system = run(TlsConfigKind::System);
  if (!system) return mail_server(t, own);
  return row(t, "system", imap ? kImapSystem : kSmtpSystem, offered_text(system));
}

SecurityRow security_row(const ProbeTarget& t, std::string uroven, std::string popis, std::string detail) {
  return {t.skupina,         t.nazov,          t.host + ":" + std::to_string(t.port),
          std::move(uroven), std::move(popis), std::move(detail)};
}

SecurityRow probe_thread_main(const ProbeTarget& target) { return tls_verdict(target); }

}  // namespace tarvion

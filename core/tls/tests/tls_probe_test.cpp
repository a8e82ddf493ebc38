// The probe of one server: reading an address, the handshake against our own test
// server (hybrid and classic groups, a closed port, a server that never answers), and
// the wording of every verdict, with the handshake replaced where only the wording counts.
#include "tls/tls_probe.hpp"

#include <openssl/ssl.h>

#include <thread>

#include "tls/net_resolve.hpp"
#include "tls/tests/tls_fixture.hpp"
#include "support/policy_child.hpp"
#include "support/refusing_port.hpp"
#include "tls/tls_facts.hpp"

namespace tarvion {
namespace {

TEST(SplitUrlHostPort, Table) {
  struct Row {
    const char* address;
    std::optional<HostPort> want;
  };
  const Row rows[] = {
      {"https://dav.example.sk:8443/remote.php/dav", HostPort{"dav.example.sk", 8443}},
      {"dav.example.sk", HostPort{"dav.example.sk", 443}},
      {"  https://dav.example.sk/  \n", HostPort{"dav.example.sk", 443}},
      {"\u00a0dav.example.sk:993\u2003", HostPort{"dav.example.sk", 993}},
      {"dav.example.sk:65535", HostPort{"dav.example.sk", 65535}},
      {"HTTPS://Dav.Example.SK", HostPort{"dav.example.sk", 443}},
      {"http://127.0.0.1", HostPort{"127.0.0.1", 80}},  // where the client goes
      {"https://kal.example.test?kto=jana", HostPort{"kal.example.test", 443}},
      {"https://jana:tajne@dav.example.sk/", HostPort{"dav.example.sk", 443}},  // no password in a row
      {"user@dav.example.sk:0", HostPort{"dav.example.sk", 0}},
      {"[::1]:993", HostPort{"::1", 993}},
      {"https://[2001:db8::1]/x", HostPort{"2001:db8::1", 443}},
      // Not an address libcurl reads: no server to probe.
      {"dav.example.sk:65536", std::nullopt},
      {"dav.example.sk:abc", std::nullopt},
      {"dav.example.sk:", std::nullopt},
      {"dav.example.sk:+993", std::nullopt},
      {"a://b://c:7", std::nullopt},
      {"[::1]x", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"https://", std::nullopt},
      {"https:///path", std::nullopt},
  };
  for (const auto& r : rows) EXPECT_EQ(split_url_host_port(r.address), r.want) << r.address;
}

TEST(ResolveFirstAddress, AnswersTheFirstAddressOrGivesUpAtTheDeadline) {
  EXPECT_EQ(resolve_first_address("127.0.0.1", 993, std::chrono::seconds(5)), "127.0.0.1");
  auto none = resolve_first_address(
      "x", 1, std::chrono::seconds(5),
      [](const std::string&, uint16_t) -> Result<std::string> { return fail(io_error(std::string(kNoAddress))); });
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().text, "server nemá adresu");
  // A resolver that hangs: the caller stops waiting, and the late answer harms nothing.
  auto released = std::make_shared<std::atomic<bool>>(false);
  auto hung = resolve_first_address("x", 1, std::chrono::milliseconds(20),
                                    [released](const std::string&, uint16_t) -> Result<std::string> {
                                      while (!released->load())
                                        std::this_thread::sleep_for(std::chrono::milliseconds(5));
                                      return std::string("192.0.2.1");
                                    });
  ASSERT_FALSE(hung);
  EXPECT_EQ(hung.error().text, "name resolution timed out");
  released->store(true);
}

// A prober that answers a fixed result (another for the system library, when given) and
// records how it was asked.
struct FakeProbe {
  ProbeAnswer answer;
  std::optional<ProbeAnswer> system_answer;
  int calls = 0;
  std::vector<ProbeRoute> routes;
  Prober prober() {
    return [this](const std::string&, uint16_t, ProbeTimeouts, ProbeRoute route) {
      ++calls;
      routes.push_back(route);
      return route.config == TlsConfigKind::System && system_answer ? *system_answer : answer;
    };
  }
};

const ProbeResult kPq{"X25519MLKEM768", "TLSv1_3"};
const ProbeResult kClassic{"X25519", "TLSv1_3"};
const ProbeResult kOld{"secp256r1", "TLSv1_2"};

TEST(TlsVerdict, ProbedKindsTable) {
  struct Row {
    ProbeKind kind;
    std::expected<ProbeResult, std::string> probe;
    const char* uroven;
    const char* popis;
    const char* detail;
  };
  const Row rows[] = {
      {ProbeKind::OwnService, std::unexpected("Connection refused (os error 111)"), "chyba", "Nedostupné",
       "Connection refused (os error 111)"},
      {ProbeKind::OwnService, kPq, "pq", "Náš server — iné ako post-kvantové spojenie Tarvion nepustí",
       "X25519MLKEM768 · TLS 1.3"},
      {ProbeKind::OwnService, kClassic, "chyba",
       "Server neponúkol post-kvantové spojenie — Tarvion sa k nemu nepripojí", "X25519 · TLS 1.3"},
      {ProbeKind::OtherServer, std::unexpected("invalid dns name"), "chyba", "Nepodarilo sa overiť",
       "invalid dns name"},
      {ProbeKind::OtherServer, kPq, "pq", "Server to vie a Tarvion to využíva", "X25519MLKEM768 · TLS 1.3"},
      {ProbeKind::OtherServer, kOld, "klasicke", "Server post-kvantové zatiaľ nevie", "secp256r1 · TLS 1.2"},
      {ProbeKind::OtherServer, ProbeResult{"", ""}, "klasicke", "Server post-kvantové zatiaľ nevie", " · "},
  };
  for (const auto& r : rows) {
    FakeProbe fake{r.probe};
    ProbeTarget t{"Skupina", "Názov", "server.example.test", 8443, r.kind};
    SecurityRow got = tls_verdict(t, {}, fake.prober());
    EXPECT_EQ(got, (SecurityRow{"Skupina", "Názov", "server.example.test:8443", r.uroven, r.popis, r.detail}))
        << r.popis;
    EXPECT_EQ(fake.routes, (std::vector<ProbeRoute>{{ProbeEntry::Tls, TlsConfigKind::Shared}}));
  }
}

// A server reached without encryption is said to be so, and nothing is probed.
TEST(TlsVerdict, PlainServerIsUnencrypted) {
  for (ProbeKind kind : {ProbeKind::OtherServer, ProbeKind::OwnService}) {
    FakeProbe fake{kPq};
    ProbeTarget t{"Kontakty a kalendáre", "Doma", "127.0.0.1", 5232, kind, ProbeEntry::Plain};
    EXPECT_EQ(tls_verdict(t, {}, fake.prober()),
              (SecurityRow{"Kontakty a kalendáre", "Doma", "127.0.0.1:5232", "nesifrovane",
                           "Nešifrované — heslo aj údaje idú po sieti čitateľne", "nešifrované http"}));
    EXPECT_EQ(fake.calls, 0);
  }
  auto none = probe_tls("127.0.0.1", 1, {}, {ProbeEntry::Plain, TlsConfigKind::Shared});
  ASSERT_FALSE(none);
}

// Mail servers: the recorded facts first, else a probe made the way the mail clients
// connect: STARTTLS where the account says so, the system store's trust, and the system
// library where our own TLS fails.
TEST(TlsVerdict, MailServersTable) {
  using E = ProbeEntry;
  using C = TlsConfigKind;
  struct Row {
    ProbeKind kind;
    uint16_t port;
    ProbeEntry entry;
    std::optional<TlsFacts> facts;
    std::expected<ProbeResult, std::string> probe;
    std::optional<std::expected<ProbeResult, std::string>> system_probe;
    std::vector<ProbeRoute> routes;
    const char* uroven;
    const char* popis;
    const char* detail;
  };
  const TlsFacts system{"", "", "system"};
  const TlsFacts own_pq{"TLSv1_3", "X25519MLKEM768", "tarvion"};
  const TlsFacts own_classic{"TLSv1_2", "X25519", "tarvion"};
  const TlsFacts own_no_group{"TLSv1_3", "", "tarvion"};
  const char* imap_system = "Server nevie moderné TLS — ide systémovou knižnicou";
  const char* smtp_system = "Server post-kvantové nevie — pošta odchádza systémovou knižnicou (klasické TLS)";
  const char* pq = "Server to vie a Tarvion to využíva";
  const char* no_pq = "Server post-kvantové zatiaľ nevie";
  const std::unexpected<std::string> refused("certificate verify failed");
  const std::vector<ProbeRoute> imap_starttls{{E::ImapStarttls, C::Imap}};
  const std::vector<ProbeRoute> smtp_starttls{{E::SmtpStarttls, C::Imap}};
  const std::vector<ProbeRoute> tls{{E::Tls, C::Imap}};
  const std::vector<ProbeRoute> tls_then_system{{E::Tls, C::Imap}, {E::Tls, C::System}};
  const std::vector<ProbeRoute> none;
  const Row rows[] = {
      // Nothing recorded yet: probed as the program connects, STARTTLS included.
      {ProbeKind::ImapServer, 143, E::ImapStarttls, std::nullopt, kPq, {}, imap_starttls, "pq", pq,
       "X25519MLKEM768 · TLS 1.3"},
      {ProbeKind::SmtpServer, 587, E::SmtpStarttls, std::nullopt, kClassic, {}, smtp_starttls, "system", no_pq,
       "server ponúka X25519 · TLS 1.3"},
      {ProbeKind::SmtpServer, 25, E::SmtpStarttls, std::nullopt, kPq, {}, smtp_starttls, "pq", pq,
       "X25519MLKEM768 · TLS 1.3"},
      {ProbeKind::ImapServer, 993, E::Tls, std::nullopt, kPq, {}, tls, "pq", pq, "X25519MLKEM768 · TLS 1.3"},
      {ProbeKind::ImapServer, 993, E::Tls, std::nullopt, kClassic, {}, tls, "klasicke", no_pq, "X25519 · TLS 1.3"},
      {ProbeKind::SmtpServer, 465, E::Tls, std::nullopt, kClassic, {}, tls, "system", no_pq,
       "server ponúka X25519 · TLS 1.3"},
      // Our own TLS fails: the system library is tried, as the mail clients do.
      {ProbeKind::SmtpServer, 465, E::Tls, std::nullopt, std::unexpected("Connection timed out (os error 110)"), {},
       tls_then_system, "chyba", "Nepodarilo sa overiť", "Connection timed out (os error 110)"},
      {ProbeKind::ImapServer, 993, E::Tls, std::nullopt, refused, kOld, tls_then_system, "system", imap_system,
       "server ponúka secp256r1 · TLS 1.2"},
      {ProbeKind::SmtpServer, 465, E::Tls, std::nullopt, refused, kOld, tls_then_system, "system", smtp_system,
       "server ponúka secp256r1 · TLS 1.2"},
      // The last connection went through the system library.
      {ProbeKind::ImapServer, 993, E::Tls, system, kPq, {}, none, "system", imap_system, ""},
      {ProbeKind::ImapServer, 143, E::ImapStarttls, system, kPq, {}, none, "system", imap_system, ""},
      {ProbeKind::SmtpServer, 587, E::SmtpStarttls, system, kClassic, {}, smtp_starttls, "system", smtp_system,
       "server ponúka X25519 · TLS 1.3"},
      {ProbeKind::SmtpServer, 465, E::Tls, system, kClassic, {}, tls, "system", smtp_system,
       "server ponúka X25519 · TLS 1.3"},
      {ProbeKind::SmtpServer, 465, E::Tls, system, std::unexpected("x"), {}, tls, "system", smtp_system, ""},
      // Our own client connected: its facts stand.
      {ProbeKind::ImapServer, 143, E::ImapStarttls, own_pq, kClassic, {}, none, "pq", pq, "X25519MLKEM768 · TLS 1.3"},
      {ProbeKind::ImapServer, 993, E::Tls, own_classic, kPq, {}, none, "klasicke", no_pq, "X25519 · TLS 1.2"},
      {ProbeKind::SmtpServer, 587, E::SmtpStarttls, own_classic, kPq, {}, none, "system", no_pq,
       "server ponúka X25519 · TLS 1.2"},
      // Facts without a group tell nothing.
      {ProbeKind::ImapServer, 143, E::ImapStarttls, own_no_group, kPq, {}, imap_starttls, "pq", pq,
       "X25519MLKEM768 · TLS 1.3"},
      {ProbeKind::ImapServer, 993, E::Tls, own_no_group, kPq, {}, tls, "pq", pq, "X25519MLKEM768 · TLS 1.3"},
  };
  int n = 0;
  for (const auto& r : rows) {
    bool imap = r.kind == ProbeKind::ImapServer;
    // A host of its own per row: the facts map lives as long as the process.
    std::string host = "mail-" + std::to_string(++n) + ".verdict.test";
    if (r.facts) tls_facts_record(tls_facts_key(imap ? "imap" : "smtp", host, r.port), *r.facts);
    // Facts of the other protocol on the same server never count.
    tls_facts_record(tls_facts_key(imap ? "smtp" : "imap", host, r.port), own_pq);
    FakeProbe fake{r.probe, r.system_probe};
    SecurityRow got = tls_verdict({"Pošta", "x", host, r.port, r.kind, r.entry}, {}, fake.prober());
    EXPECT_EQ(got.uroven, r.uroven) << "row " << n;
    EXPECT_EQ(got.popis, r.popis) << "row " << n;
    EXPECT_EQ(got.detail, r.detail) << "row " << n;
    EXPECT_EQ(got.adresa, host + ":" + std::to_string(r.port));
    EXPECT_EQ(fake.routes, r.routes) << "row " << n;
  }
}

// This computer's policy refused the server: every kind of row says so, with the policy's
// settings, whatever the facts say (the policy binds the system library too).
TEST(TlsVerdict, ThePolicysRefusalIsSaidWithItsSettings) {
  ProbeFailure refused("error:0A00042E:SSL routines::tlsv1 alert protocol version");
  refused.policy = "politika zabezpečenia tohto počítača odmieta TLS 1.2, server ponúka najviac TLS 1.2 — …";
  refused.setting = "najmenej TLS 1.3";
  tls_facts_record(tls_facts_key("smtp", "policy.verdict.test", 465), {"", "", "system"});
  for (ProbeKind kind : {ProbeKind::OwnService, ProbeKind::OtherServer, ProbeKind::ImapServer, ProbeKind::SmtpServer}) {
    FakeProbe fake{std::unexpected(refused)};
    SecurityRow got = tls_verdict({"S", "N", "policy.verdict.test", 465, kind}, {}, fake.prober());
    EXPECT_EQ(got, (SecurityRow{"S", "N", "policy.verdict.test:465", "chyba", refused.policy, refused.text,
                                "najmenej TLS 1.3"}))
        << static_cast<int>(kind);
  }
}

class TlsProbeTest : public testing::TlsFixture {};

TEST_F(TlsProbeTest, HybridAndClassicServers) {
  // Under a policy of the test's own that allows TLS 1.2 (a machine's may not).
  if (!testing::continue_under_policy(testing::suite_tls_policy())) return;
  auto hybrid = start_server(server_options());
  auto classic = start_server(server_options("X25519"));
  auto old = start_server([&] {
    auto o = server_options("secp256r1");
    o.max_version = TLS1_2_VERSION;
    return o;
  }());
  ASSERT_TRUE(hybrid && classic && old);
  struct Row {
    uint16_t port;
    const char* group;
    const char* version;
  };
  for (auto r : {Row{hybrid->port(), "X25519MLKEM768", "TLSv1_3"}, Row{classic->port(), "X25519", "TLSv1_3"},
                 Row{old->port(), "secp256r1", "TLSv1_2"}}) {
    auto got = probe_tls("127.0.0.1", r.port);
    ASSERT_TRUE(got) << got.error().text;
    EXPECT_EQ(got->group, r.group);
    EXPECT_EQ(got->version, r.version);
  }
  // The probe finished its handshakes and sent nothing else.
  EXPECT_TRUE(hybrid->wait_for_handshakes(1, std::chrono::seconds(5)));
  EXPECT_EQ(hybrid->failed_handshakes(), 0);
}

TEST_F(TlsProbeTest, Failures) {
  uint16_t silent_port = 0;
  Socket silent = testing::listen_loopback(silent_port);  // accepts in the kernel, never answers
  testing::RefusingPort refusing;
  const uint16_t closed_port = refusing.port();
  ProbeTimeouts quick{std::chrono::milliseconds(2000), std::chrono::milliseconds(2000), std::chrono::milliseconds(300)};

  auto timed_out = probe_tls("127.0.0.1", silent_port, quick);
  ASSERT_FALSE(timed_out);
  EXPECT_EQ(timed_out.error().text, "Connection timed out (os error 110)");

  auto refused = probe_tls("127.0.0.1", closed_port, quick);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text, "Connection refused (os error 111)");

  for (const char* bad : {"", "mail.example.sk:abc", "a b", "[::1]"}) {
    auto invalid = probe_tls(bad, 443, quick);
    ASSERT_FALSE(invalid) << bad;
    EXPECT_EQ(invalid.error().text, "invalid dns name") << bad;
  }

  auto unknown = probe_tls("tarvion-no-such-host.invalid", 443, quick);
  ASSERT_FALSE(unknown);
  EXPECT_FALSE(unknown.error().text.empty());
}

// A server that answers one byte at a time, each well within the per-read limit: the
// limit on the whole handshake ends the probe.
TEST_F(TlsProbeTest, TricklingServerMeetsTheHandshakeLimit) {
  uint16_t port = 0;
  Socket listener = testing::listen_loopback(port);
  std::thread server([&] {
    Socket peer(::accept(listener.fd(), nullptr, nullptr));
    uint8_t hello[4096];
    (void)peer.read(hello);
    // A handshake record header that promises 16 KiB, then its body byte by byte.
    std::string header("\x16\x03\x03\x40\x00", 5);
    if (!peer.write_all(header)) return;
    while (peer.write_all(std::string_view("\x02", 1))) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  });
  ProbeTimeouts t{std::chrono::seconds(5), std::chrono::seconds(5), std::chrono::seconds(8),
                  std::chrono::milliseconds(400)};
  auto got = probe_tls("127.0.0.1", port, t);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().text, "Connection timed out (os error 110)");
  server.join();
}

// The mail clients trust the system store: a mail server whose root only that store holds
// is judged by its offer, not refused by the built-in roots of the other clients.
TEST_F(TlsProbeTest, MailServersAreCheckedAgainstTheSystemStore) {
  testing::clear_builtin_roots_for_tests();
  auto server = start_server(server_options("X25519"));
  ASSERT_TRUE(server);
  EXPECT_FALSE(probe_tls("127.0.0.1", server->port()));
  auto own = probe_tls("127.0.0.1", server->port(), {}, {ProbeEntry::Tls, TlsConfigKind::Imap});
  ASSERT_TRUE(own) << own.error().text;
  SecurityRow smtp = tls_verdict({"Pošta", "x", "127.0.0.1", server->port(), ProbeKind::SmtpServer, ProbeEntry::Tls});
  EXPECT_EQ(smtp.uroven, "system");
  EXPECT_EQ(smtp.detail, "server ponúka X25519 · TLS 1.3");
}

// A peer that answers each line it reads with the next scripted reply (the first reply is
// its greeting) and keeps what it read.
struct ScriptedPeer {
  uint16_t port = 0;
  Socket listener = testing::listen_loopback(port);
  std::vector<std::string> heard;
  std::thread thread;
  explicit ScriptedPeer(std::vector<std::string> replies) {
    thread = std::thread([this, replies = std::move(replies)] {
      Socket peer(::accept(listener.fd(), nullptr, nullptr));
      for (const std::string& reply : replies) {
        if (!peer.write_all(reply)) return;
        std::string line;
        uint8_t c = 0;
        while (line.empty() || line.back() != '\n') {
          auto n = peer.read(std::span<uint8_t>(&c, 1));
          if (!n || *n == 0) return;
          line.push_back(static_cast<char>(c));
        }
        heard.push_back(line);
      }
    });
  }
  // What it read, once it has stopped.
  const std::vector<std::string>& finish() {
    if (thread.joinable()) thread.join();
    return heard;
  }
  ~ScriptedPeer() { finish(); }
};

TEST_F(TlsProbeTest, StarttlsIsSpokenWhereTheAccountSaysSo) {
  {
    ScriptedPeer imap({"* OK pripraveny\r\n", "* BYE\r\nV0 NO nie teraz\r\n"});
    auto got = probe_tls("127.0.0.1", imap.port, {}, {ProbeEntry::ImapStarttls, TlsConfigKind::Imap});
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().text, "STARTTLS odmietnuté: V0 NO nie teraz");
    EXPECT_EQ(imap.finish(), (std::vector<std::string>{"V0 STARTTLS\r\n"}));
  }
  {
    ScriptedPeer smtp({"220-mail\r\n220 pripraveny\r\n", "250-mail\r\n250 STARTTLS\r\n", "454 nie teraz\r\n"});
    auto got = probe_tls("127.0.0.1", smtp.port, {}, {ProbeEntry::SmtpStarttls, TlsConfigKind::Imap});
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().text, "STARTTLS odmietnuté: 454 nie teraz");
    EXPECT_EQ(smtp.finish(), (std::vector<std::string>{"EHLO " + greeting_host_name() + "\r\n", "STARTTLS\r\n"}));
  }
  {
    ScriptedPeer wrong({"220 smtp, nie imap\r\n"});
    auto got = probe_tls("127.0.0.1", wrong.port, {}, {ProbeEntry::ImapStarttls, TlsConfigKind::Imap});
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().text, "server nepozdravil: 220 smtp, nie imap");
  }
}

TEST_F(TlsProbeTest, CertificateOfAnotherNameIsRefused) {
  auto server = start_server(server_options());
  ASSERT_TRUE(server);
  // The certificate names localhost and 127.0.0.1, not this address.
  auto got = probe_tls("127.0.0.2", server->port());
  ASSERT_FALSE(got);
}

}  // namespace
}  // namespace tarvion

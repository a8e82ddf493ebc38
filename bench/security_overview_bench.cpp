// The security overview's probes run side by side: 12 targets, 3 of which accept the
// connection and never answer, against our own TLS test servers on 127.0.0.1. The figure
// is the whole overview beside its floor, one silent probe alone measured in the same
// run; the goal is the floor plus 1 s.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench_util.hpp"
#include "guard/security_overview.hpp"
#include "tls/testing/tls_roots.hpp"
#include "tls/testing/tls_test_server.hpp"

using namespace tarvion;
using tarvion::bench::Clock;
using tarvion::bench::ms_since;

namespace {

// Listening on 127.0.0.1, never accepting: the kernel completes the connection and
// nothing ever answers the handshake.
Socket silent_listener(uint16_t& port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 4) != 0) std::abort();
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  port = ntohs(addr.sin_port);
  return Socket(fd);
}

std::string read_all(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

int main() {
  char tmpl[] = "/tmp/tarvion-bench-security-XXXXXX";
  if (!::mkdtemp(tmpl)) return 1;
  std::filesystem::path dir = tmpl;
  std::string ca = std::string("'") + TARVION_SOURCE_DIR + "/scripts/peers/make-test-ca' '" + dir.string() + "'";
  if (std::system(ca.c_str()) != 0) return 1;
  if (!testing::add_builtin_roots_for_tests(read_all(dir / "ca.pem"))) return 1;

  std::vector<std::unique_ptr<testing::TlsTestServer>> servers;
  for (const char* groups : {"X25519MLKEM768:X25519", "X25519", "secp256r1"}) {
    testing::TlsTestServerOptions o;
    o.cert_chain_file = (dir / "server-chain.pem").string();
    o.key_file = (dir / "server.key").string();
    o.groups = groups;
    auto s = testing::TlsTestServer::start(o);
    if (!s) return 1;
    servers.push_back(std::move(*s));
  }
  std::vector<Socket> silent(3);
  std::vector<ProbeTarget> targets;
  for (int round = 0; round < 3; ++round)
    for (auto& s : servers) targets.push_back({"B", "server", "127.0.0.1", s->port(), ProbeKind::OtherServer});
  for (auto& s : silent) {
    uint16_t port = 0;
    s = silent_listener(port);
    targets.push_back({"B", "ticho", "127.0.0.1", port, ProbeKind::OtherServer});
  }

  auto t = Clock::now();
  SecurityRow alone = probe_thread_main(targets.back());
  double floor = ms_since(t);

  t = Clock::now();
  auto rows = probe_targets(targets);
  double overview = ms_since(t);

  int errors = 0;
  for (const auto& r : rows) errors += r.uroven == "chyba";
  std::printf("one silent probe alone (floor): %.0f ms (%s)\n", floor, alone.detail.c_str());
  std::printf("security overview of %zu targets, 3 silent: %.0f ms, %d error rows; goal at most %.0f ms: %s\n",
              rows.size(), overview, errors, floor + 1000, overview <= floor + 1000 ? "met" : "MISSED");
  std::filesystem::remove_all(dir);
  return 0;
}

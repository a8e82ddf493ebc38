#include <brotli/decode.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <fstream>
#include <future>
#include <thread>
#include <vector>

#include "app.hpp"
#include "base/base64.hpp"
#include "commands/commands.hpp"
#include "main_thread.hpp"
#include "shell/assets.hpp"
#include "shell/browser_mode.hpp"
#include "shell/plugins.hpp"
#include "shell/request_head.hpp"
#include "support/temp_dir.hpp"

namespace tarvion::shell {
namespace {

// The browser mode on its own thread, with a fresh data directory.
struct BrowserMode {
  testing::TempDir dir{"browser"};
  app::App app{build_app_config()};
  std::thread loop;
  int port = 0;
  std::string token;
  int exit_code = -1;

  BrowserMode() {
    register_plugins(app);
    app::register_all_commands(app.commands);
    std::promise<std::string> ready;
    auto url = ready.get_future();
    loop = std::thread([&] {
      exit_code = run_browser_mode(app, {0, dir.path(), [&](const std::string& u) { ready.set_value(u); }});
    });
    std::string u = url.get();
    auto colon = u.find(':', 7), slash = u.find('/', colon);
    port = std::stoi(u.substr(colon + 1, slash - colon - 1));
    token = u.substr(u.find("#token=") + 7);
  }
  ~BrowserMode() {
    app::post_to_main([this] { app.quit(0); });
    loop.join();
  }
  httplib::Client client() const { return httplib::Client("127.0.0.1", port); }
  std::string host() const { return "127.0.0.1:" + std::to_string(port); }
};

TEST(BrowserMode, AnnouncesLoopbackAddressWithAFreshToken) {
  BrowserMode b;
  EXPECT_GT(b.port, 0);
  EXPECT_EQ(b.token.size(), 64u);
  EXPECT_EQ(b.token.find_first_not_of("0123456789abcdef"), std::string::npos);
}

TEST(BrowserMode, RefusesRequestsWithoutTokenOrFromElsewhere) {
  BrowserMode b;
  auto cli = b.client();
  const std::string body = R"({"cmd":"app_version","args":{}})";
  struct Row {
    const char* what;
    httplib::Headers headers;
    int status;
  };
  const Row rows[] = {
      {"no token", {}, 401},
      {"wrong token", {{"X-Tarvion-Token", std::string(64, '0')}}, 401},
      {"short token", {{"X-Tarvion-Token", b.token.substr(0, 10)}}, 401},
      {"foreign origin", {{"X-Tarvion-Token", b.token}, {"Origin", "http://zly.example"}}, 403},
      {"other port origin", {{"X-Tarvion-Token", b.token}, {"Origin", "http://127.0.0.1:1"}}, 403},
      {"foreign host", {{"X-Tarvion-Token", b.token}, {"Host", "zly.example:" + std::to_string(b.port)}}, 403},
      {"own origin", {{"X-Tarvion-Token", b.token}, {"Origin", "http://" + b.host()}}, 200},
      {"localhost", {{"X-Tarvion-Token", b.token}, {"Host", "localhost:" + std::to_string(b.port)}}, 200},
  };
  for (const auto& r : rows) {
    auto res = cli.Post("/ipc", r.headers, body, "application/json");
    ASSERT_TRUE(res) << r.what;
    EXPECT_EQ(res->status, r.status) << r.what;
    if (r.status == 200) {
      EXPECT_EQ(res->body, R"({"ok":")" + std::string(kTarvionVersion) + R"("})") << r.what;
    }
  }
  auto events = cli.Get("/events?token=" + std::string(64, 'a'));
  ASSERT_TRUE(events);
  EXPECT_EQ(events->status, 401);
  auto page = cli.Get("/", {{"Host", "zly.example"}});
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 403);
}

TEST(BrowserMode, ServesTheFrontEndWithItsPolicy) {
  BrowserMode b;
  auto cli = b.client();
  auto page = cli.Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->get_header_value("Content-Type"), "text/html");
  EXPECT_NE(page->get_header_value("Content-Security-Policy").find("connect-src 'self' ipc: http://" + b.host()),
            std::string::npos);
  auto again = cli.Get("/niekam/hlboko");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->body, page->body);
  EXPECT_EQ(page->get_header_value("Referrer-Policy"), "no-referrer");
  EXPECT_NE(page->get_header_value("Content-Security-Policy").find("img-src 'self' data: cid:;"), std::string::npos);
}

// The mail view: one document, a policy per remote-content state, never the page itself. Its
// relayed form runs one script, its own, admitted by hash: no other script can be.
TEST(BrowserMode, ServesTheMailViewWithItsOwnPolicy) {
  BrowserMode b;
  auto cli = b.client();
  struct Case {
    std::string path;
    const char* images;
  };
  std::vector<Case> cases;
  for (const char* relay : {"", "/relay"})
    for (auto [state, images] : {std::pair{"none", "img-src data:"},
                                 {"https", "img-src data: https:"},
                                 {"http", "img-src data: https: http:"}})
      cases.push_back({std::string("/mail-view/") + state + relay, images});
  for (const auto& c : cases) {
    auto view = cli.Get(c.path);
    ASSERT_TRUE(view) << c.path;
    EXPECT_EQ(view->status, 200);
    std::string policy = view->get_header_value("Content-Security-Policy");
    EXPECT_TRUE(policy.ends_with(c.images)) << policy;
    EXPECT_EQ(view->get_header_value("Referrer-Policy"), "no-referrer");
    const std::string& body = view->body;
    if (!c.path.ends_with("/relay")) {
      EXPECT_TRUE(policy.starts_with("default-src 'none'; script-src 'none';")) << policy;
      EXPECT_EQ(body.find("<script"), std::string::npos);
      continue;
    }
    size_t open = body.find("<script>"), close = body.find("</script>");
    ASSERT_NE(open, std::string::npos) << c.path;
    EXPECT_EQ(body.find("<script", open + 1), std::string::npos) << "one script";
    std::string script = body.substr(open + 8, close - open - 8);
    std::array<unsigned char, EVP_MAX_MD_SIZE> md{};
    unsigned int len = 0;
    ASSERT_TRUE(EVP_Digest(script.data(), script.size(), md.data(), &len, EVP_sha256(), nullptr));
    std::string hash = base64_encode(std::string_view(reinterpret_cast<const char*>(md.data()), len));
    EXPECT_TRUE(policy.starts_with("default-src 'none'; script-src 'sha256-" + hash + "';")) << policy;
  }
  auto other = cli.Get("/mail-view/ina");
  ASSERT_TRUE(other);
  EXPECT_EQ(other->get_header_value("Content-Security-Policy").find("default-src 'self'"), 0u);
}

std::string brotli_decoded(const std::string& packed) {
  std::string out(1 << 24, '\0');
  size_t size = out.size();
  if (BrotliDecoderDecompress(packed.size(), reinterpret_cast<const uint8_t*>(packed.data()), &size,
                              reinterpret_cast<uint8_t*>(out.data())) != BROTLI_DECODER_RESULT_SUCCESS)
    return "(not Brotli)";
  out.resize(size);
  return out;
}

// The stored Brotli bytes go out as they are to a browser that takes Brotli; any other gets
// the file itself, never compressed again per request.
TEST(BrowserMode, ServesTheStoredCompressedBytesWhenAccepted) {
  BrowserMode b;
  auto cli = b.client();
  cli.set_decompress(false);
  std::vector<const EmbeddedFile*> files;
  for (const auto& f : embedded_files())
    if (std::string_view(f.path).ends_with(".js") || std::string_view(f.path) == "/index.html") files.push_back(&f);
  ASSERT_GE(files.size(), 1u);
  struct Row {
    const char* accept;
    bool brotli;
  };
  const Row rows[] = {
      {"br", true},  {"gzip, deflate, br", true}, {"br;q=1.0, gzip;q=0.8", true}, {"gzip, deflate", false},
      {"", false},   {"identity", false},         {"br;q=0", false},              {"gzip, br ; q=0.000", false},
  };
  for (const auto* f : files) {
    std::string stored(reinterpret_cast<const char*>(f->data), f->size);
    std::string plain = lookup_asset(f->path)->body;
    for (const auto& r : rows) {
      httplib::Headers h;
      if (*r.accept) h.emplace("Accept-Encoding", r.accept);
      auto res = cli.Get(f->path, h);
      ASSERT_TRUE(res) << f->path << " " << r.accept;
      EXPECT_EQ(res->status, 200);
      EXPECT_EQ(res->get_header_value("Content-Encoding"), r.brotli ? "br" : "") << f->path << " " << r.accept;
      EXPECT_EQ(res->get_header_value("Vary"), "Accept-Encoding");
      if (r.brotli) {
        EXPECT_EQ(res->body, stored) << f->path << " " << r.accept;
        EXPECT_EQ(brotli_decoded(res->body), plain) << f->path;
      } else {
        EXPECT_EQ(res->body, plain) << f->path << " " << r.accept;
      }
    }
  }
}

TEST(BrowserMode, IpcAnswersThroughTheDispatch) {
  BrowserMode b;
  auto cli = b.client();
  httplib::Headers h{{"X-Tarvion-Token", b.token}};
  auto async = cli.Post("/ipc", h, R"({"cmd":"predvoleny_mail_nastav","args":{}})", "application/json");
  ASSERT_TRUE(async);
  EXPECT_EQ(async->body, R"({"error":")" + error_kind_text(ErrorId::NotOnThisSystem) +
                             R"(","kind":"nepodporovane","text_id":"nie_na_tomto_systeme"})");
  auto unknown = cli.Post("/ipc", h, R"({"cmd":"nic","args":{}})", "application/json");
  EXPECT_EQ(
      unknown->body,
      R"x({"error":"okno zavolalo príkaz, ktorý Tarvion nepozná — obnov okno (F5); ak sa to opakuje, nahlás to aj s textom nižšie („nic“)","kind":"chyba_programu","text_id":"prikaz_neznamy"})x");
  auto broken = cli.Post("/ipc", h, "{", "application/json");
  EXPECT_NE(broken->body.find("\"error\""), std::string::npos);
}

TEST(BrowserMode, DeliversEventsAsServerSentEvents) {
  BrowserMode b;
  std::promise<void> connected;
  bool announced = false;
  std::string received;
  std::thread reader([&] {
    auto cli = b.client();
    cli.set_read_timeout(10, 0);
    cli.Get("/events?token=" + b.token, [&](const char* data, size_t n) {
      if (!announced) {
        announced = true;
        connected.set_value();
      }
      received.append(data, n);
      return received.find("data: {\"subject\":\"Ahoj\"}\n\n") == std::string::npos;
    });
  });
  connected.get_future().wait();
  EXPECT_TRUE(b.app.events.emit("tarvion://planovac", nullptr));
  EXPECT_TRUE(b.app.events.emit("tarvion://odlozene-vratene", app::Json{{"subject", "Ahoj"}}));
  reader.join();
  EXPECT_NE(received.find("event: tarvion://planovac\ndata: null\n\n"), std::string::npos) << received;
  EXPECT_NE(received.find("event: tarvion://odlozene-vratene\ndata: {\"subject\":\"Ahoj\"}\n\n"), std::string::npos);
}

// A plain TCP connection to the browser mode, for requests no HTTP client would send.
struct RawConn {
  int fd = -1;
  explicit RawConn(int port) {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval t{20, 0};  // a server that never answers fails the test instead of hanging it
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &t, sizeof t);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      ::close(fd);
      fd = -1;
    }
  }
  ~RawConn() {
    if (fd >= 0) ::close(fd);
  }
  bool send_all(std::string_view bytes) const {
    while (!bytes.empty()) {
      ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }
  // Everything until the server closes (or the receive time-out).
  std::string read_all() const {
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0) out.append(buf, static_cast<size_t>(n));
    return out;
  }
  // Whether the server has answered or closed: something (or end of file) waits to be read.
  bool answered_or_closed() const {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
  }
};

// The process's resident memory now, or its peak since reset_peak_resident(), in KiB.
size_t status_kib(std::string_view field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.starts_with(field)) return std::stoul(line.substr(field.size()));
  return 0;
}
void reset_peak_resident() { std::ofstream("/proc/self/clear_refs") << "5"; }

std::string ipc_head(const BrowserMode& b, bool with_token, uint64_t length) {
  std::string h = "POST /ipc HTTP/1.1\r\nHost: " + b.host() + "\r\nContent-Type: application/json\r\n";
  if (with_token) h += "X-Tarvion-Token: " + b.token + "\r\n";
  return h + "Content-Length: " + std::to_string(length) + "\r\n\r\n";
}

// The head is judged before any byte of the body: a huge body without the token, or
// above the bound with it, is answered at once and never held in memory.
TEST(BrowserMode, RefusesOnTheHeadBeforeReadingAnyBody) {
  BrowserMode b;
  {
    RawConn c(b.port);
    ASSERT_TRUE(c.send_all(ipc_head(b, true, 512u << 20)));  // and not a byte of the body
    std::string answer = c.read_all();
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 413 ")) << answer;
    EXPECT_TRUE(answer.ends_with(kBodyTooLarge)) << answer;
  }
  // Heads that are too long, malformed or ambiguous are answered at the door as well.
  const std::string host = "Host: " + b.host() + "\r\n";
  struct Row {
    std::string head;
    const char* status;
  };
  const Row rows[] = {
      {"GET / HTTP/1.1\r\n" + host + "X-Long: " + std::string(20000, 'x') + "\r\n\r\n", "HTTP/1.1 431 "},
      {"GET / HTTP/1.1\r\n" + host + host + "\r\n", "HTTP/1.1 400 "},
      {"POST /ipc HTTP/1.1\r\n" + host + "X-Tarvion-Token: " + b.token + "\r\nTransfer-Encoding: chunked\r\n\r\n",
       "HTTP/1.1 411 "},
  };
  for (const auto& r : rows) {
    RawConn c(b.port);
    ASSERT_TRUE(c.send_all(r.head));
    std::string answer = c.read_all();
    EXPECT_TRUE(answer.starts_with(r.status)) << r.status << " " << answer.substr(0, 200);
  }
  // 256 MiB actually sent after a head without the token: the memory stays where it was,
  // also at its peak.
  reset_peak_resident();
  size_t before = status_kib("VmRSS:");
  {
    RawConn c(b.port);
    ASSERT_TRUE(c.send_all(ipc_head(b, false, 256u << 20)));
    std::string chunk(1 << 20, 'a');
    size_t sent = 0;
    while (sent < 256 && c.send_all(chunk)) ++sent;
    std::string answer = c.read_all();
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 401 ")) << answer.substr(0, 200) << " after " << sent << " MiB";
  }
  size_t peak = status_kib("VmHWM:");
  EXPECT_LT(peak, before + 32 * 1024) << before << " KiB before, a peak of " << peak << " KiB";
  // The door still serves the page.
  auto cli = b.client();
  auto res = cli.Post("/ipc", {{"X-Tarvion-Token", b.token}}, R"({"cmd":"app_version","args":{}})", "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, R"({"ok":")" + std::string(kTarvionVersion) + R"("})");
}

// A large call the page makes (an address of 50 MiB) is held at most twice at its peak, the
// request as read and the arguments parsed from it, never copied whole again on its way to
// the command.
TEST(BrowserMode, ALargeCallIsHeldAtMostTwiceOnItsWayIn) {
#if defined(__SANITIZE_ADDRESS__)
  // What is measured is the resident size under the real allocator; AddressSanitizer's
  // quarantine keeps what was freed, and its redzones pad what is not.
  GTEST_SKIP() << "the resident size under AddressSanitizer is not the program's";
#endif
  BrowserMode b;
  const std::string head = R"({"cmd":"guess_servers","args":{"email":")", tail = R"(@priklad.sk"}})";
  const size_t address = 50u << 20, length = head.size() + address + tail.size();
  reset_peak_resident();
  const size_t before = status_kib("VmRSS:");
  {
    RawConn c(b.port);
    ASSERT_TRUE(c.send_all(ipc_head(b, true, length) + head));
    const std::string chunk(1 << 20, 'a');
    for (size_t sent = 0; sent < address; sent += chunk.size()) ASSERT_TRUE(c.send_all(chunk));
    ASSERT_TRUE(c.send_all(tail));
    std::string answer = c.read_all();
    EXPECT_NE(answer.find("je príliš dlhý"), std::string::npos) << answer.substr(0, 300);
  }
  const size_t added = status_kib("VmHWM:") - before;
  EXPECT_LT(added, 2 * (length >> 10) + 16 * 1024) << "a request of " << (length >> 10) << " KiB added " << added
                                                    << " KiB at its peak";
}

// Two hundred connections that send their heads a byte at a time hold no worker: the
// page's call is answered while every one of them is still open, and each of them is
// closed with 408 once its head is overdue.
TEST(BrowserMode, SlowHeadsDoNotHoldThePageCalls) {
  BrowserMode b;
  const std::string slow_head = ipc_head(b, true, 2);
  std::vector<std::unique_ptr<RawConn>> slow;
  for (int i = 0; i < 200; ++i) {
    slow.push_back(std::make_unique<RawConn>(b.port));
    ASSERT_GE(slow.back()->fd, 0);
    ASSERT_TRUE(slow.back()->send_all(slow_head.substr(0, 1)));
  }
  std::atomic<bool> stop{false};
  std::promise<void> second_byte;
  std::thread trickle([&] {
    for (size_t at = 1; at < slow_head.size() - 1 && !stop; ++at) {
      for (auto& c : slow) (void)c->send_all(slow_head.substr(at, 1));
      if (at == 1) second_byte.set_value();
      for (int i = 0; i < 10 && !stop; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  second_byte.get_future().wait();  // every slow connection has begun its head
  auto cli = b.client();
  cli.set_read_timeout(std::chrono::seconds(30));
  auto res = cli.Post("/ipc", {{"X-Tarvion-Token", b.token}}, R"({"cmd":"app_version","args":{}})", "application/json");
  size_t still_open = 0;
  for (auto& c : slow) still_open += c->answered_or_closed() ? 0 : 1;
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, R"({"ok":")" + std::string(kTarvionVersion) + R"("})");
  EXPECT_EQ(still_open, slow.size());
  std::string overdue = slow.front()->read_all();
  stop = true;
  trickle.join();
  EXPECT_TRUE(overdue.starts_with("HTTP/1.1 408 ")) << overdue;
  EXPECT_TRUE(overdue.ends_with(kHeadTooSlow)) << overdue;
}

TEST(BrowserMode, RequestChecksTable) {
  const std::string tok(64, 'f');
  struct Row {
    RequestFacts facts;
    int status;
  };
  const Row rows[] = {
      {{"127.0.0.1:8080", "", tok, "/ipc"}, 0},
      {{"localhost:8080", "http://localhost:8080", tok, "/events"}, 0},
      {{"127.0.0.1:8080", "", "", "/"}, 0},  // the page itself cannot carry the token
      {{"127.0.0.1:8081", "", tok, "/ipc"}, 403},
      {{"127.0.0.1", "", tok, "/ipc"}, 403},
      {{"", "", tok, "/ipc"}, 403},
      {{"127.0.0.1:8080", "http://localhost:8080", tok, "/ipc"}, 403},
      {{"127.0.0.1:8080", "null", tok, "/ipc"}, 403},
      {{"127.0.0.1:8080", "", "", "/ipc"}, 401},
      {{"127.0.0.1:8080", "", tok + "0", "/events"}, 401},
  };
  for (const auto& r : rows)
    EXPECT_EQ(check_request(r.facts, 8080, tok).status, r.status) << r.facts.host << " " << r.facts.origin << " "
                                                                  << r.facts.path;
}

}  // namespace
}  // namespace tarvion::shell

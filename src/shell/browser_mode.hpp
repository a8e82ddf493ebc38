// The browser mode: the same front end and the same command dispatch served over HTTP
// on 127.0.0.1 only, for machines without a display and for browser tests.
//
//   GET  /…        the embedded files, with the window's lookup and policy
//   POST /ipc      {"cmd": NAME, "args": {...}}  →  {"ok": VALUE} or {"error": TEXT}
//   GET  /events   Server-Sent Events: "event: NAME", "data: PAYLOAD"
//
// A random token made at every start guards the IPC and the event stream: the header
// X-Tarvion-Token, or for /events (EventSource cannot set headers) also the query
// parameter token. Every request must name this server in Host (127.0.0.1:PORT or
// localhost:PORT), and a request that carries an Origin must come from the page's own.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tarvion::app {
class App;
}

namespace tarvion::shell {

struct RequestFacts {
  std::string_view host;    // the Host header
  std::string_view origin;  // the Origin header; empty when absent
  std::string_view token;   // from the header, or the query where allowed
  std::string_view path;
};

// nullopt-like empty text when the request may proceed; otherwise why it is refused,
// with the HTTP status to answer.
struct Refusal {
  int status = 0;
  std::string text;
};
Refusal check_request(const RequestFacts& r, int port, std::string_view token);

struct BrowserOptions {
  int port = 0;  // 0: a free port
  // Where the store lives; the per-user data directory when absent.
  std::optional<std::filesystem::path> data_dir;
  // Told the page's address once the server listens; prints it on standard output
  // when absent.
  std::function<void(const std::string& url)> on_ready;
};

// Runs setup, serves on 127.0.0.1, announces "http://127.0.0.1:PORT/#token=TOKEN" and
// runs the event loop of the calling thread's default context until SIGINT, SIGTERM or
// app.quit. Returns the exit code.
int run_browser_mode(app::App& app, const BrowserOptions& options);

}  // namespace tarvion::shell

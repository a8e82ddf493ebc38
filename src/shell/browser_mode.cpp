#include "shell/browser_mode.hpp"

#include <glib-unix.h>
#include <glib.h>
#include <httplib.h>
#include <openssl/crypto.h>

#include <charconv>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

#include "app.hpp"
#include "main_thread.hpp"
#include "setup.hpp"
#include "shell/door.hpp"
#include "shell/served_assets.hpp"
#include "base/ids.hpp"

namespace tarvion::shell {

namespace {

constexpr auto kKeepAlive = std::chrono::seconds(15);

std::string hex(const unsigned char* p, size_t n) {
  static const char* d = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    out += d[p[i] >> 4];
    out += d[p[i] & 15];
  }
  return out;
}

bool same_secret(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// One open event stream: what is waiting to be written to it.
struct Stream {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::string> pending;
  bool closing = false;
};

struct Server {
  Server(app::App& a, std::string t) : app(a), token(std::move(t)) {}
  app::App& app;
  int port = 0;
  std::string token;
  ServedAssets assets{embedded_files()};
  // Heads are judged at the door, before a worker or a body is spent on them; the
  // pre-routing check below sees the same fields once more.
  Door http{[this](const RequestHead& head) { return judge_request_head(head, port, token); }, 64};
  std::mutex streams_mutex;
  std::vector<std::shared_ptr<Stream>> streams;
  std::atomic<bool> closing{false};
};

std::string sse_frame(const std::string& name, const std::string& payload) {
  return "event: " + name + "\ndata: " + payload + "\n\n";
}

void serve_events(Server& s, httplib::Response& res) {
  auto stream = std::make_shared<Stream>();
  {
    std::lock_guard lock(s.streams_mutex);
    s.streams.push_back(stream);
  }
  int sink_id = s.app.events.add_sink([stream](const std::string& name, const std::string& payload) {
    std::lock_guard lock(stream->mutex);
    stream->pending.push_back(sse_frame(name, payload));
    stream->wake.notify_one();
  });
  res.set_header("Cache-Control", "no-store");
  res.set_chunked_content_provider(
      "text/event-stream",
      [stream, first = std::make_shared<bool>(true)](size_t, httplib::DataSink& sink) {
        if (*first) {
          *first = false;
          std::string hello = ": tarvion\n\n";
          return sink.write(hello.data(), hello.size());
        }
        std::unique_lock lock(stream->mutex);
        stream->wake.wait_for(lock, kKeepAlive, [&] { return !stream->pending.empty() || stream->closing; });
        if (stream->closing) return false;
        std::string out;
        if (stream->pending.empty()) out = ": \n\n";  // keeps the stream alive, finds a gone client
        while (!stream->pending.empty()) {
          out += stream->pending.front();
          stream->pending.pop_front();
        }
        lock.unlock();
        return sink.write(out.data(), out.size());
      },
      [&s, stream, sink_id](bool) {
        s.app.events.remove_sink(sink_id);
        std::lock_guard lock(s.streams_mutex);
        std::erase(s.streams, stream);
      });
}

// The call's body read into a text of its own, made as long as the head said (the door let
// through only a bounded length), so that it neither grows by copies nor outlives its parse.
std::string read_body(const httplib::Request& req, const httplib::ContentReader& content) {
  std::string body;
  const std::string length = req.get_header_value("Content-Length");
  size_t n = 0;
  auto [end, ec] = std::from_chars(length.data(), length.data() + length.size(), n);
  if (ec == std::errc() && end == length.data() + length.size() && n <= kBodyLimit) body.reserve(n);
  content([&](const char* data, size_t size) {
    body.append(data, size);
    return true;
  });
  return body;
}

void serve_ipc(Server& s, const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& content) {
  std::string answer;
  std::string body = read_body(req, content);
  auto envelope = app::read_envelope(body);
  std::string().swap(body);  // the parsed call holds what it needs
  if (!envelope) {
    answer = app::answer_text(std::unexpected(envelope.error()));
  } else {
    // The answer text is made where the command ran and moved here; the value itself is
    // neither copied nor kept.
    auto done = std::make_shared<std::promise<std::string>>();
    auto result = done->get_future();
    auto call = std::make_shared<app::Call>(app::Call{envelope->first, std::move(envelope->second), nullptr, nullptr,
                                                      [done](std::string& text) { done->set_value(std::move(text)); }});
    app::post_to_main([&s, call] { app::dispatch(s.app, std::move(*call)); });
    while (result.wait_for(std::chrono::milliseconds(200)) != std::future_status::ready)
      if (s.closing) {
        res.status = 503;
        return;
      }
    answer = result.get();
  }
  res.set_header("Cache-Control", "no-store");
  res.set_header("Content-Type", "application/json");
  res.body = std::move(answer);
}

void serve_asset(Server& s, const httplib::Request& req, httplib::Response& res) {
  PageAnswer a = answer_page(s.assets, req.path, "http://127.0.0.1:" + std::to_string(s.port),
                             req.get_header_value("Accept-Encoding"));
  res.status = a.status;
  for (auto& [name, value] : a.headers) res.set_header(name, value);
  // A provider of known length: the server sends the bytes as given (it compresses only
  // bodies set whole and chunked streams). The bytes live as long as the server.
  std::string_view bytes = a.body;
  res.set_content_provider(bytes.size(), a.content_type, [bytes](size_t offset, size_t length, httplib::DataSink& sink) {
    return sink.write(bytes.data() + offset, std::min(length, bytes.size() - offset));
  });
}

gboolean on_signal(gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return G_SOURCE_CONTINUE;  // removed with the loop
}

}  // namespace

Refusal check_request(const RequestFacts& r, int port, std::string_view token) {
  std::string p = std::to_string(port);
  std::string a = "127.0.0.1:" + p, b = "localhost:" + p;
  if (r.host != a && r.host != b) return {403, "nesprávna hlavička Host"};
  if (!r.origin.empty() && r.origin != "http://" + std::string(r.host)) return {403, "cudzí pôvod požiadavky"};
  bool guarded = r.path == "/ipc" || r.path == "/events";
  if (guarded && !same_secret(r.token, token)) return {401, "chýba alebo nesedí token"};
  return {};
}

int run_browser_mode(app::App& app, const BrowserOptions& options) {
  int port = options.port;
  auto setup = options.data_dir ? app::setup_app(app, *options.data_dir) : app::setup_app(app);
  if (auto st = setup; !st) {
    std::fprintf(stderr, "%s\n", st.error().c_str());
    return 101;
  }
  unsigned char raw[32];
  if (auto st = random_bytes(raw, sizeof raw); !st) {
    std::fprintf(stderr, "Tarvion sa nespustil: %s\n", st.error().text.c_str());
    return 101;
  }
  auto* s = new Server(app, hex(raw, sizeof raw));  // lives as long as the process
  // The page sends each command as one small request on a kept-alive connection; with
  // Nagle's algorithm on, the answer's second write waits for the browser's delayed ACK
  // (some 40 ms on loopback) every other request.
  s->http.set_tcp_nodelay(true);
  s->http.set_pre_routing_handler([s](const httplib::Request& req, httplib::Response& res) {
    std::string token = req.get_header_value("X-Tarvion-Token");
    if (token.empty() && req.path == "/events") token = req.get_param_value("token");
    std::string host = req.get_header_value("Host"), origin = req.get_header_value("Origin");
    Refusal r = check_request({host, origin, token, req.path}, s->port, s->token);
    if (r.status == 0) return httplib::Server::HandlerResponse::Unhandled;
    res.status = r.status;
    res.set_content(r.text, "text/plain; charset=utf-8");
    return httplib::Server::HandlerResponse::Handled;
  });
  s->http.Post("/ipc", [s](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& content) {
    serve_ipc(*s, req, res, content);
  });
  s->http.Get("/events", [s](const httplib::Request&, httplib::Response& res) { serve_events(*s, res); });
  s->http.Get(".*", [s](const httplib::Request& req, httplib::Response& res) { serve_asset(*s, req, res); });

  s->port = port == 0 ? s->http.bind_to_any_port("127.0.0.1") : (s->http.bind_to_port("127.0.0.1", port) ? port : -1);
  if (s->port <= 0) {
    std::fprintf(stderr, "Tarvion sa nespustil: port %d na 127.0.0.1 sa nedá otvoriť\n", port);
    s->http.close_door();
    return 101;
  }
  s->http.widen_backlog();
  std::atomic<bool> listener_done{false};
  std::thread listener([s, &listener_done] {
    s->http.listen_after_bind();
    listener_done = true;
  });
  // stop() is a no-op until the listener runs; announcing only then keeps a quick end
  // from leaving the listener in accept() for good.
  while (!s->http.is_running() && !listener_done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (listener_done) {
    listener.join();
    s->http.close_door();
    std::fprintf(stderr, "Tarvion sa nespustil: server na 127.0.0.1 sa zastavil\n");
    return 101;
  }

  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  int exit_code = 0;
  app.quit = [loop, &exit_code](int code) {
    exit_code = code;
    g_main_loop_quit(loop);
  };
  guint on_int = g_unix_signal_add(SIGINT, on_signal, loop);
  guint on_term = g_unix_signal_add(SIGTERM, on_signal, loop);
  std::string url = "http://127.0.0.1:" + std::to_string(s->port) + "/#token=" + s->token;
  if (options.on_ready) {
    options.on_ready(url);
  } else {
    std::printf("%s\n", url.c_str());
    std::fflush(stdout);
  }
  g_main_loop_run(loop);

  s->closing = true;
  {
    std::lock_guard lock(s->streams_mutex);
    for (auto& st : s->streams) {
      std::lock_guard l(st->mutex);
      st->closing = true;
      st->wake.notify_all();
    }
  }
  s->http.stop();
  listener.join();
  s->http.close_door();
  g_source_remove(on_int);
  g_source_remove(on_term);
  app.quit = nullptr;
  g_main_loop_unref(loop);
  return exit_code;
}

}  // namespace tarvion::shell

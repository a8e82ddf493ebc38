// Debian's headless Chromium driven over its DevTools pipe (--remote-debugging-pipe: the
// browser reads commands on descriptor 3 and writes answers and events on 4, each message
// a JSON text ended by a NUL byte), for benches that time page loads. One page, attached
// in flat mode; every wait is bounded, and a failure answers nullopt.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace tarvion::bench {

class ChromiumPage {
 public:
  using Json = nlohmann::json;

  // A fresh profile in `profile`; the page's viewport is the window's size.
  ChromiumPage(const std::filesystem::path& profile, int width, int height) {
    int to_browser[2], from_browser[2];
    if (::pipe(to_browser) != 0 || ::pipe(from_browser) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      // The browser's descriptors 3 and 4, nothing else of ours.
      ::dup2(to_browser[0], 3);
      ::dup2(from_browser[1], 4);
      for (int fd = 5; fd < 1024; ++fd) ::close(fd);
      int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::dup2(null, 2);
      const std::string dir = "--user-data-dir=" + profile.string();
      const std::string size = "--window-size=" + std::to_string(width) + "," + std::to_string(height);
      const char* chromium = std::getenv("CHROMIUM") ? std::getenv("CHROMIUM") : "chromium";
      ::execlp(chromium, chromium, "--headless", "--remote-debugging-pipe", "--no-sandbox", "--disable-gpu",
               "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync",
               dir.c_str(), size.c_str(), "about:blank", static_cast<char*>(nullptr));
      std::_Exit(127);
    }
    ::close(to_browser[0]);
    ::close(from_browser[1]);
    out_ = to_browser[1];
    in_ = from_browser[0];
    auto targets = call("Target.getTargets", Json::object(), false);
    if (!targets) return;
    for (const auto& t : (*targets)["targetInfos"])
      if (t.value("type", "") == "page") {
        auto attached = call("Target.attachToTarget", {{"targetId", t["targetId"]}, {"flatten", true}}, false);
        if (attached) session_ = (*attached).value("sessionId", "");
        break;
      }
    if (!session_.empty() && !call("Page.enable", Json::object())) session_.clear();
  }
  ~ChromiumPage() {
    if (out_ >= 0) ::close(out_);
    if (in_ >= 0) ::close(in_);
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  ChromiumPage(const ChromiumPage&) = delete;
  ChromiumPage& operator=(const ChromiumPage&) = delete;

  bool ok() const { return !session_.empty(); }

  // Loads `url` (or the page again when empty) and waits for its load event.
  bool load(const std::string& url) {
    events_.clear();
    auto r = url.empty() ? call("Page.reload", {{"ignoreCache", false}}) : call("Page.navigate", {{"url", url}});
    return r && wait_event("Page.loadEventFired");
  }

  // The start time (ms from the navigation's start) of the performance mark `name`, once the
  // page has set it (at most 30 s).
  std::optional<double> mark(const std::string& name) {
    const std::string js = "new Promise(r => { const t0 = Date.now(); const f = () => { const e = "
                           "performance.getEntriesByName('" + name + "')[0]; if (e) r(e.startTime); "
                           "else if (Date.now() - t0 > 30000) r(-1); else setTimeout(f, 5) }; f() })";
    auto r = call("Runtime.evaluate", {{"expression", js}, {"awaitPromise", true}, {"returnByValue", true}});
    if (!r || !(*r)["result"].contains("value") || !(*r)["result"]["value"].is_number()) return std::nullopt;
    double v = (*r)["result"]["value"].get<double>();
    return v < 0 ? std::nullopt : std::optional<double>(v);
  }

  // The value of a page expression, or nullopt.
  std::optional<Json> evaluate(const std::string& js) {
    auto r = call("Runtime.evaluate", {{"expression", js}, {"awaitPromise", true}, {"returnByValue", true}});
    if (!r || !(*r)["result"].contains("value")) return std::nullopt;
    return (*r)["result"]["value"];
  }

 private:
  std::optional<Json> call(const std::string& method, const Json& params, bool in_session = true) {
    Json msg = {{"id", ++last_id_}, {"method", method}, {"params", params}};
    if (in_session) msg["sessionId"] = session_;
    std::string text = msg.dump();
    text.push_back('\0');
    for (size_t done = 0; done < text.size();) {
      ssize_t n = ::write(out_, text.data() + done, text.size() - done);
      if (n <= 0) return std::nullopt;
      done += static_cast<size_t>(n);
    }
    for (;;) {
      auto m = next();
      if (!m) return std::nullopt;
      if (m->contains("id") && (*m)["id"] == last_id_) {
        if (m->contains("error")) return std::nullopt;
        return (*m)["result"];
      }
      if (m->contains("method")) events_.push_back(std::move(*m));
    }
  }

  bool wait_event(const std::string& method) {
    for (;;) {
      while (!events_.empty()) {
        Json e = std::move(events_.front());
        events_.pop_front();
        if (e.value("method", "") == method) return true;
      }
      auto m = next();
      if (!m) return false;
      if (m->contains("method")) events_.push_back(std::move(*m));
    }
  }

  // The next message from the browser (at most 30 s away).
  std::optional<Json> next() {
    for (;;) {
      if (auto end = buffer_.find('\0'); end != std::string::npos) {
        Json m = Json::parse(buffer_.substr(0, end), nullptr, false);
        buffer_.erase(0, end + 1);
        if (m.is_discarded()) continue;
        return m;
      }
      pollfd p{in_, POLLIN, 0};
      if (::poll(&p, 1, 30000) <= 0) return std::nullopt;
      char b[65536];
      ssize_t n = ::read(in_, b, sizeof b);
      if (n <= 0) return std::nullopt;
      buffer_.append(b, static_cast<size_t>(n));
    }
  }

  pid_t pid_ = -1;
  int out_ = -1, in_ = -1;
  int last_id_ = 0;
  std::string session_;
  std::string buffer_;
  std::deque<Json> events_;
};

}  // namespace tarvion::bench

/*
 * Asks the runtime to download a model and turns its line-by-line JSON answer into progress
 * events. pull_model posts the request and hands each body piece to PullStream, which joins pieces
 * into lines, emits throttled progress and stops at the first failure it records. After the
 * transfer pull_model settles on one error, if there is one, emits a final event and returns the
 * same outcome to the caller.
 */
#include "ai/model_pull.hpp"

#include <cmath>

#include "ai/runtime_agent.hpp"
#include "base/ascii.hpp"
#include "base/json_read.hpp"
#include "base/utf8.hpp"
#include "tls/tls_config.hpp"

namespace tarvion::json {
template <>
struct Record<PullLine> {
  static constexpr std::string_view name = "Riadok";
  static constexpr auto members = std::tuple{opt("status", &PullLine::status), opt("completed", &PullLine::completed),
                                             opt("total", &PullLine::total), opt("error", &PullLine::error)};
};
}  // namespace tarvion::json

namespace tarvion {

namespace {

constexpr auto kThrottle = std::chrono::milliseconds(250);
constexpr double kMiB = 1048576.0;

double one_decimal(double v) { return std::round(v * 10.0) / 10.0; }

}  // namespace

std::optional<PullLine> read_pull_line(std::string_view line) {
  line = trim_ascii(line);
  if (line.empty()) return std::nullopt;
  auto got = json::from_text<PullLine>(line);
  if (!got) return std::nullopt;
  return std::move(*got);
}

nlohmann::ordered_json pull_progress_payload(std::string_view model, const PullLine& line) {
  const double c = static_cast<double>(line.completed.value_or(0));
  const double t = static_cast<double>(line.total.value_or(0));
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["hotovo_mb"] = one_decimal(c / kMiB);
  j["model"] = model;
  // A missing or zero total gives 0 instead of a division by zero. 1572864 of 4194304 bytes gives
  // 37.5, and a count above the total is capped at 100.
  j["percent"] = t == 0 ? 0.0 : one_decimal(std::min(c / t * 100.0, 100.0));
  j["spolu_mb"] = one_decimal(t / kMiB);
  j["status"] = line.status.value_or("");
  return j;
}

nlohmann::ordered_json pull_final_payload(std::string_view model, const std::optional<std::string>& error) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["chyba"] = error ? nlohmann::ordered_json(*error) : nlohmann::ordered_json(nullptr);
  j["model"] = model;
  // 100 here means the pull has ended, even on failure; status and chyba tell the two apart.
  j["percent"] = 100.0;
  j["status"] = error ? "chyba" : "hotovo";
  return j;
}

// Starting one second back puts the last event beyond the 250 ms throttle, so the first progress
// line is reported at once.
PullStream::PullStream(std::string model, PullEmit emit, SteadyTime start)
    : model_(std::move(model)), emit_(std::move(emit)), last_(start - std::chrono::seconds(1)) {}

bool PullStream::feed(std::string_view piece, SteadyTime now) {
  buffer_.append(piece);
  size_t from = 0;
  for (size_t lf = buffer_.find('\n'); lf != std::string::npos; lf = buffer_.find('\n', from)) {
    std::string_view raw(buffer_.data() + from, lf - from);
    from = lf + 1;
    if (!line(raw, now)) return false;
  }
  // The raw lines are views into buffer_, so consumed bytes go only after the loop. An unfinished
  // line stays for the next piece.
  buffer_.erase(0, from);
  return true;
}

bool PullStream::finish(SteadyTime now) {
  if (buffer_.empty()) return true;
  std::string rest = std::move(buffer_);
  buffer_.clear();
  return line(rest, now);
}

bool PullStream::line(std::string_view raw, SteadyTime now) {
  if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
  // Checked on a whole line, since a piece may end inside a multi-byte character.
  if (!utf8_valid(raw)) {
    failure_ = runtime_unreadable("stream did not contain valid UTF-8");
    return false;
  }
  auto l = read_pull_line(raw);
  if (!l) return true;
  if (l->error) {
    failure_ = runtime_refused(*l->error);
    return false;
  }
  const uint64_t c = l->completed.value_or(0), t = l->total.value_or(0);
  const bool step_done = t >= 1 && c >= t;
  if (!step_done && now - last_ < kThrottle) return true;
  last_ = now;
  emit_(pull_progress_payload(model_, *l));
  return true;
}

Result<void> pull_model(std::string_view base_url, const std::string& model, const PullEmit& emit) {
  PullStream stream(model, emit, std::chrono::steady_clock::now());
  auto tls = shared_tls_client_config();
  http::Request rq;
  rq.method = "POST";
  rq.url = runtime_api_url(base_url, "/api/pull");
  rq.headers.push_back({"Content-Type", "application/json"});
  nlohmann::ordered_json body = nlohmann::ordered_json::object();
  body["model"] = model;
  body["stream"] = true;
  rq.body = body.dump();
  // rq only points at the config, so tls must stay alive until send returns.
  if (tls) rq.tls = &*tls;
  rq.connect_timeout = std::chrono::seconds(5);
  rq.timeout = std::chrono::hours(24 * 365);  // in effect none: only a stalled connection ends it
  rq.stall_timeout = std::chrono::seconds(120);
  rq.max_redirects = 5;
  bool streaming = false;
  rq.on_body = [&](std::string_view piece) {
    streaming = true;
    return stream.feed(piece, std::chrono::steady_clock::now());
  };
  // Kept whole, not as its text: the answer names the row the window decides on.
  std::optional<CoreError> error;
  auto got = http::send(std::move(rq));
  if (!got) {
    // The stream's own failure comes first because it names the exact cause. Next, received body
    // data or a status shows that the runtime was reached, so the download broke rather than never
    // started.
    if (stream.failure())
      error = stream.failure();
    else if (streaming || got.error().status > 0)
      error = download_broken(got.error());
    else
      error = runtime_unreachable(got.error());
  } else if (got->status >= 400) {
    error = runtime_refused_status(got->status);
  } else if (!stream.finish(std::chrono::steady_clock::now())) {
    error = stream.failure();
  }
  emit(pull_final_payload(model, error ? std::optional<std::string>(error->text) : std::nullopt));
  if (error) return std::unexpected(std::move(*error));
  return {};
}

}  // namespace tarvion

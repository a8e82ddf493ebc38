// The model download: the runtime streams one JSON line per progress step, and we turn
// them into progress payloads for the front end, at most one every 250 ms but always the
// line that completes a step, and then exactly one final payload, also after a failure.
// The download has its own agent: no overall time-out (a large model takes long), but a
// connection that moves nothing for 120 s is given up.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/core_error.hpp"

namespace tarvion {

using PullEmit = std::function<void(const nlohmann::ordered_json& payload)>;
using SteadyTime = std::chrono::steady_clock::time_point;

struct PullLine {
  std::optional<std::string> status;
  std::optional<uint64_t> completed;
  std::optional<uint64_t> total;
  std::optional<std::string> error;
};
// None for a line to skip (empty, not JSON, a member of the wrong kind or twice).
std::optional<PullLine> read_pull_line(std::string_view line);

nlohmann::ordered_json pull_progress_payload(std::string_view model, const PullLine& line);
nlohmann::ordered_json pull_final_payload(std::string_view model, const std::optional<std::string>& error);

// The reply body as it arrives, split into lines and turned into progress events.
class PullStream {
 public:
  PullStream(std::string model, PullEmit emit, SteadyTime start);
  // false: the download ends with error().
  bool feed(std::string_view piece, SteadyTime now);
  // The last line without a line feed; false as for feed.
  bool finish(SteadyTime now);
  // The failure that ended the download, with its row; error() is its text ("" while none).
  const std::optional<CoreError>& failure() const { return failure_; }
  std::string error() const { return failure_ ? failure_->text : std::string(); }

 private:
  bool line(std::string_view raw, SteadyTime now);
  std::string model_;
  PullEmit emit_;
  SteadyTime last_;
  std::string buffer_;
  std::optional<CoreError> failure_;
};

// Asks the running runtime for the model and streams its progress to `emit`; the final
// payload is sent before this returns. Answers nothing or the error text.
Result<void> pull_model(std::string_view base_url, const std::string& model, const PullEmit& emit);

}  // namespace tarvion

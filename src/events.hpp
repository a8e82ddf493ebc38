// Events to the front end: a name and a JSON payload, delivered to every attached view
// (the native web view, the browser mode's event streams). Emitting is allowed from any
// thread; each sink marshals delivery to where its view lives.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_read.hpp"

#include "base/core_error.hpp"

namespace tarvion::app {

using Json = json::Value;

// Letters, digits, "-", "/", ":" and "_"; nothing else, and not empty.
bool valid_event_name(std::string_view name);

// JSON text of a payload; invalid UTF-8 inside texts is replaced, never thrown.
std::string json_text(const Json& value);

// The script that hands one event to the page of the native window: both parts are
// written as JSON, so nothing of the name or the payload can leave its literal.
std::string event_script(const std::string& name, const std::string& payload_json);

class EventBus {
 public:
  // Receives the event name and the payload as JSON text.
  using Sink = std::function<void(const std::string& name, const std::string& payload)>;

  // Returns an id for remove_sink.
  int add_sink(Sink sink);
  void remove_sink(int id);
  // Refuses a malformed name; otherwise delivers to every sink.
  Status emit(std::string_view name, const Json& payload);

 private:
  std::mutex mutex_;
  int next_id_ = 1;
  std::vector<std::pair<int, Sink>> sinks_;
};

}  // namespace tarvion::app

#include "events.hpp"

#include <algorithm>

namespace tarvion::app {

bool valid_event_name(std::string_view name) {
  if (name.empty()) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '/' ||
           c == ':' || c == '_';
  });
}

std::string json_text(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

std::string event_script(const std::string& name, const std::string& payload_json) {
  return "window.__tarvion_event&&window.__tarvion_event(" + json_text(Json(name)) + "," + payload_json + ")";
}

int EventBus::add_sink(Sink sink) {
  std::lock_guard lock(mutex_);
  sinks_.emplace_back(next_id_, std::move(sink));
  return next_id_++;
}

void EventBus::remove_sink(int id) {
  std::lock_guard lock(mutex_);
  std::erase_if(sinks_, [id](const auto& s) { return s.first == id; });
}

Status EventBus::emit(std::string_view name, const Json& payload) {
  // The names are the program's own constants, and every caller drops the answer: a bad one
  // is a fault of ours that no user is told of, kept under its row for a test to see.
  if (!valid_event_name(name))
    return fail(explained_error(CoreErrorKind::Other, ErrorId::ProgramState,
                                "názov udalosti „" + outside_words(name) + "“ nie je platný"));
  std::string n(name), text = json_text(payload);
  std::vector<Sink> targets;
  {
    std::lock_guard lock(mutex_);
    for (const auto& s : sinks_) targets.push_back(s.second);
  }
  for (const auto& s : targets) s(n, text);
  return {};
}

}  // namespace tarvion::app

#include "store/message_summary.hpp"

#include <nlohmann/json.hpp>

#include "base/json_write.hpp"

namespace tarvion {

nlohmann::ordered_json serialize_message_summary(const MessageSummary& m) {
  using Json = nlohmann::ordered_json;
  Json j = Json::object();
  // The keys are distinct by construction, so they go straight to the end of the object's
  // member list (ordered_map is that list) without the look-up for an existing key that
  // operator[] makes: a page of rows is thousands of objects.
  auto& members = j.get_ref<Json::object_t&>();
  members.reserve(14);
  auto add = [&](const char* key, Json value) { members.emplace_back(key, std::move(value)); };
  add("account_id", m.account_id);
  add("folder", m.folder);
  add("uid", m.uid);
  add("subject", m.subject);
  add("from_name", m.from_name);
  add("from_email", m.from_email);
  add("date", m.date);
  add("seen", m.seen);
  add("flagged", m.flagged);
  add("snippet", m.snippet);
  add("size", m.size);
  add("has_attachments", m.has_attachments);
  add("message_id", m.message_id);
  add("thread_id", m.thread_id);
  return j;
}

nlohmann::ordered_json serialize_message_list(std::span<const MessageSummary> list) {
  nlohmann::ordered_json a = nlohmann::ordered_json::array();
  a.get_ref<nlohmann::ordered_json::array_t&>().reserve(list.size());
  for (const auto& m : list) a.push_back(serialize_message_summary(m));
  return a;
}

void write_message_summary(std::string& out, const MessageSummary& m) {
  auto text = [&](const char* key, const std::string& v) {
    out += key;
    json::write_string(out, v);
  };
  auto number = [&](const char* key, auto v) {
    out += key;
    out += std::to_string(v);
  };
  auto flag = [&](const char* key, bool v) {
    out += key;
    out += v ? "true" : "false";
  };
  text("{\"account_id\":", m.account_id);
  text(",\"folder\":", m.folder);
  number(",\"uid\":", m.uid);
  text(",\"subject\":", m.subject);
  text(",\"from_name\":", m.from_name);
  text(",\"from_email\":", m.from_email);
  text(",\"date\":", m.date);
  flag(",\"seen\":", m.seen);
  flag(",\"flagged\":", m.flagged);
  text(",\"snippet\":", m.snippet);
  number(",\"size\":", m.size);
  flag(",\"has_attachments\":", m.has_attachments);
  text(",\"message_id\":", m.message_id);
  text(",\"thread_id\":", m.thread_id);
  out += '}';
}

}  // namespace tarvion

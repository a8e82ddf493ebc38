#include "store/message_summary.hpp"

#include <nlohmann/json.hpp>

namespace tarvion {

nlohmann::ordered_json serialize_message_summary(const MessageSummary& m) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["account_id"] = m.account_id;
  j["folder"] = m.folder;
  j["uid"] = m.uid;
  j["subject"] = m.subject;
  j["from_name"] = m.from_name;
  j["from_email"] = m.from_email;
  j["date"] = m.date;
  j["seen"] = m.seen;
  j["flagged"] = m.flagged;
  j["snippet"] = m.snippet;
  j["size"] = m.size;
  j["has_attachments"] = m.has_attachments;
  j["message_id"] = m.message_id;
  j["thread_id"] = m.thread_id;
  return j;
}

nlohmann::ordered_json serialize_message_list(std::span<const MessageSummary> list) {
  nlohmann::ordered_json a = nlohmann::ordered_json::array();
  for (const auto& m : list) a.push_back(serialize_message_summary(m));
  return a;
}

}  // namespace tarvion

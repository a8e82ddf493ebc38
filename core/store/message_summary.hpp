// MessageSummary: one cached message header. The header sync produces it, table
// `messages` stores it column for column, and every message list the front end sees
// (folder lists, the cross-account inbox, both searches) is an array of its JSON form.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace tarvion {

struct MessageSummary {
  std::string account_id;
  std::string folder;  // the name as the server lists it
  uint32_t uid = 0;
  std::string subject;
  std::string from_name;
  std::string from_email;
  // YYYY-MM-DDTHH:MM:SS+00:00, or empty when the message had no readable Date; one
  // offset for all, so text order is time order.
  std::string date;
  bool seen = false;
  bool flagged = false;
  std::string snippet;
  uint32_t size = 0;
  bool has_attachments = false;
  std::string message_id;
  std::string thread_id;
  // When the server says the message arrived (its INTERNALDATE), in the form of `date`;
  // empty when unknown (a row cached before it was kept). Every window of time a trust
  // decision uses reads this, never `date`, which the sender writes. Not in the JSON.
  std::string internal_date;
  // The folder's UIDVALIDITY when the header was fetched; 0 when unknown. Not stored with
  // the row: the folder's value is kept once (see keep_uid_validity).
  uint32_t uid_validity = 0;

  bool operator==(const MessageSummary&) const = default;
};

// An object of exactly the 14 fields, in declaration order, texts never null.
nlohmann::ordered_json serialize_message_summary(const MessageSummary& m);
// An array of serialize_message_summary in the given order; [] when empty.
nlohmann::ordered_json serialize_message_list(std::span<const MessageSummary> list);
// The text serialize_message_summary(m).dump() gives, appended to `out` without the
// document in between (a long list is written row by row).
void write_message_summary(std::string& out, const MessageSummary& m);

}  // namespace tarvion

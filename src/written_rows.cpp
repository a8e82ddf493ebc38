#include "written_rows.hpp"

namespace tarvion::app {

namespace {

// Room for one row: its texts and some 200 bytes of keys, numbers and escapes. Reserved
// once, so the list is not copied as it grows.
size_t row_room(const MessageSummary& m) {
  return 200 + m.account_id.size() + m.folder.size() + m.subject.size() + m.from_name.size() + m.from_email.size() +
         m.date.size() + m.snippet.size() + m.message_id.size() + m.thread_id.size();
}

}  // namespace

Json written_message_list(std::span<const MessageSummary> rows) {
  size_t room = 2;
  for (const MessageSummary& m : rows) room += row_room(m);
  std::vector<std::uint8_t> out;
  out.reserve(room);
  out.push_back('[');
  std::string row;
  for (const MessageSummary& m : rows) {
    if (out.size() > 1) out.push_back(',');
    row.clear();
    write_message_summary(row, m);
    out.insert(out.end(), row.begin(), row.end());
  }
  out.push_back(']');
  return written_json(std::move(out));
}

}  // namespace tarvion::app

#include "written_rows.hpp"

#include "events.hpp"

namespace tarvion::app {

namespace {

// Room for one row: its texts and some 240 bytes of keys, numbers and escapes. Reserved
// once, so the list is not copied as it grows.
size_t row_room(const MessageSummary& m) {
  return 240 + m.account_id.size() + m.folder.size() + m.subject.size() + m.from_name.size() + m.from_email.size() +
         m.date.size() + m.snippet.size() + m.message_id.size() + m.thread_id.size();
}

void append(std::vector<std::uint8_t>& out, std::string_view text) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  out.insert(out.end(), bytes, bytes + text.size());
}

// A row's object as serialize_message_list writes it.
void write_row(std::string& out, const MessageSummary& m) { write_message_summary(out, m); }

// A row's object with its thread's facts after its own members.
void write_row(std::string& out, const ThreadedRow& row) {
  write_message_summary(out, row.m);
  out.pop_back();  // the object's closing brace
  out += row.thread.newest ? ",\"thread_newest\":true" : ",\"thread_newest\":false";
  out += ",\"thread_count\":" + std::to_string(row.thread.count);
  out += row.thread.unseen ? ",\"thread_unseen\":true}" : ",\"thread_unseen\":false}";
}

size_t row_room(const ThreadedRow& r) { return row_room(r.m) + 64; }

template <class Row>
size_t rows_room(std::span<const Row> rows) {
  size_t room = 2;
  for (const Row& r : rows) room += row_room(r);
  return room;
}

// The rows as a JSON array, after what `out` holds.
template <class Row>
void append_rows(std::vector<std::uint8_t>& out, std::span<const Row> rows) {
  out.push_back('[');
  std::string row;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (i) out.push_back(',');
    row.clear();
    write_row(row, rows[i]);
    append(out, row);
  }
  out.push_back(']');
}

template <class Row>
Json written_list(std::span<const Row> rows) {
  std::vector<std::uint8_t> out;
  out.reserve(rows_room(rows));
  append_rows(out, rows);
  return written_json(std::move(out));
}

template <class Row>
Json written_beside(std::span<const Row> rows, const Json& beside) {
  const std::string more = json_text(beside);
  std::vector<std::uint8_t> out;
  out.reserve(rows_room(rows) + more.size() + 16);
  append(out, "{\"rows\":");
  append_rows(out, rows);
  // The object's members after the rows: its text without the opening brace.
  if (more.size() > 2) {
    out.push_back(',');
    append(out, std::string_view(more).substr(1, more.size() - 2));
  }
  out.push_back('}');
  return written_json(std::move(out));
}

}  // namespace

Json written_threaded_list(std::span<const ThreadedRow> rows) { return written_list(rows); }

Json written_message_list(std::span<const MessageSummary> rows) { return written_list(rows); }

Json written_rows_beside(std::span<const MessageSummary> rows, const Json& beside) {
  return written_beside(rows, beside);
}

Json written_rows_beside(std::span<const ThreadedRow> rows, const Json& beside) { return written_beside(rows, beside); }

Json written_inbox_rows(std::span<const MessageSummary> rows, const Json& failures) {
  return written_rows_beside(rows, Json{{"zlyhania", failures}});
}

}  // namespace tarvion::app

#include "dav/content_lines.hpp"

#include "base/ascii.hpp"
#include "base/unicode_text.hpp"

namespace tarvion {
namespace {

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0;;) {
    size_t hit = text.find(from, at);
    if (hit == std::string_view::npos) {
      out.append(text.substr(at));
      return out;
    }
    out.append(text.substr(at, hit - at));
    out.append(to);
    at = hit + from.size();
  }
}

// True when `at` does not fall inside a multi-byte character.
bool on_boundary(std::string_view text, size_t at) {
  return at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
}

bool cuts_cleanly(std::string_view text, std::initializer_list<size_t> cuts) {
  for (size_t at : cuts)
    if (at > text.size() || !on_boundary(text, at)) return false;
  return true;
}

std::string date_of(std::string_view v) {
  std::string out(v.substr(0, 4));
  out += '-';
  out += v.substr(4, 2);
  out += '-';
  out += v.substr(6, 2);
  return out;
}

}  // namespace

std::vector<std::string> unfold_content_lines(std::string_view text) {
  std::string joined = replace_all(text, "\r\n", "\n");
  std::vector<std::string> lines;
  for (std::string_view piece : split_on(joined, '\n')) {
    bool continues = !piece.empty() && (piece.front() == ' ' || piece.front() == '\t');
    if (continues && !lines.empty()) {
      lines.back().append(piece.substr(1));
    } else {
      lines.emplace_back(piece);
    }
  }
  return lines;
}

std::optional<ContentLine> parse_content_line(std::string_view line) {
  size_t colon = line.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view head = line.substr(0, colon);
  ContentLine out;
  out.value = std::string(line.substr(colon + 1));
  size_t semi = head.find(';');
  std::string_view name = head.substr(0, semi);
  for (char c : name) out.name += c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
  if (semi != std::string_view::npos) out.params = ascii_lower(head.substr(semi + 1));
  return out;
}

std::string unescape_text_value(std::string_view value) {
  // One pass from the left: an escaped backslash followed by "n" is a backslash and an "n",
  // not a line break, which a replacement per sequence would get wrong.
  std::string out;
  out.reserve(value.size());
  for (size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    if (c != '\\' || i + 1 == value.size()) {
      out += c;
      continue;
    }
    char next = value[++i];
    if (next == 'n' || next == 'N') out += '\n';
    else if (next == ',' || next == ';' || next == '\\') out += next;
    else {
      out += c;
      out += next;
    }
  }
  return out;
}

IcalDateTime parse_ical_datetime(std::string_view params, std::string_view value) {
  std::string_view v = trim_white(value);
  // A value that cannot be cut at the fixed places (too short, or a multi-byte character
  // across a cut) is shown as written, as an all-day date: the event stays, unmangled.
  IcalDateTime as_written{std::string(v), std::nullopt, true};
  if (params.find("value=date") != std::string_view::npos || v.size() == 8) {
    if (!cuts_cleanly(v, {4, 6, 8})) return as_written;
    return {date_of(v), std::nullopt, true};
  }
  if (v.size() < 15) return as_written;
  if (!cuts_cleanly(v, {4, 6, 8, 9, 11, 13})) return as_written;
  std::string time(v.substr(9, 2));
  time += ':';
  time += v.substr(11, 2);
  return {date_of(v), std::move(time), false};
}

}  // namespace tarvion

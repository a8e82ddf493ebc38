/*
 * Sends the NAMESPACE command and turns its reply into the personal, other users' and shared
 * namespace groups. session_namespace passes the reply text to parse_namespace_reply, which looks
 * for the first "* NAMESPACE " line and runs a Cursor over the rest of it. The Cursor moves one
 * position forward through that line, and the three groups must be read in the order in which they
 * stand there.
 */
#include "tarvion/imap/namespace.hpp"

#include <cctype>

namespace tarvion::imap {

namespace {

// A cursor over one response line; every reader answers false and leaves the rest
// unread when the text does not fit.
struct Cursor {
  std::string_view in;
  std::size_t pos = 0;

  void blanks() {
    while (pos < in.size() && in[pos] == ' ') ++pos;
  }
  // Leading blanks are skipped even when the character does not match, so callers need not read
  // separators themselves.
  bool lit(char c) {
    blanks();
    if (pos < in.size() && in[pos] == c) {
      ++pos;
      return true;
    }
    return false;
  }
  bool nil() {
    blanks();
    if (in.size() - pos >= 3 && std::toupper(static_cast<unsigned char>(in[pos])) == 'N' &&
        std::toupper(static_cast<unsigned char>(in[pos + 1])) == 'I' &&
        std::toupper(static_cast<unsigned char>(in[pos + 2])) == 'L') {
      pos += 3;
      return true;
    }
    return false;
  }
  bool quoted(std::string& out) {
    if (!lit('"')) return false;
    out.clear();
    while (pos < in.size() && in[pos] != '"') {
      // Steps over the backslash and takes the next byte as it is: a\"b is stored as a"b, and the
      // escaped quote does not end the string.
      if (in[pos] == '\\' && pos + 1 < in.size()) ++pos;
      if (in[pos] == '\r' || in[pos] == '\n') return false;
      out += in[pos++];
    }
    if (pos >= in.size()) return false;
    ++pos;
    return true;
  }
  // Any value after the delimiter (namespace response extensions): strings and lists.
  bool skip_value() {
    std::string ignored;
    blanks();
    if (pos >= in.size()) return false;
    if (in[pos] == '"') return quoted(ignored);
    if (in[pos] == '(') {
      ++pos;
      while (!lit(')'))
        if (!skip_value()) return false;
      return true;
    }
    std::size_t start = pos;
    while (pos < in.size() && in[pos] != ' ' && in[pos] != ')' && in[pos] != '\r' && in[pos] != '\n') ++pos;
    return pos > start;
  }
  // NIL or "(" one or more "(" prefix SP delimiter *extension ")" ")".
  bool group(std::vector<NamespaceDescriptor>& out) {
    if (nil()) return true;
    if (!lit('(')) return false;
    while (!lit(')')) {
      if (!lit('(')) return false;
      NamespaceDescriptor d;
      if (!quoted(d.prefix)) return false;
      // Read into a local first, so that NIL leaves d.delimiter at its default. Without an opening
      // quote, quoted has passed only blanks and nil can still try.
      std::string delimiter;
      if (quoted(delimiter)) d.delimiter = delimiter;
      else if (!nil()) return false;
      while (!lit(')'))
        if (!skip_value()) return false;
      out.push_back(std::move(d));
    }
    return true;
  }
};

}  // namespace

std::optional<Namespaces> parse_namespace_reply(std::string_view reply) {
  for (std::size_t at = 0; at < reply.size();) {
    std::size_t end = reply.find('\n', at);
    std::string_view line = reply.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    at = end == std::string_view::npos ? reply.size() : end + 1;
    constexpr std::string_view head = "* NAMESPACE ";
    if (line.size() < head.size()) continue;
    bool match = true;
    for (std::size_t i = 0; i < head.size() && match; ++i)
      match = std::toupper(static_cast<unsigned char>(line[i])) == head[i];
    if (!match) continue;
    Cursor c{line, head.size()};
    Namespaces n;
    // The first matching line decides: if one of its groups does not read, the answer is nullopt
    // and later lines are not tried.
    if (c.group(n.personal) && c.group(n.other_users) && c.group(n.shared)) return n;
    return std::nullopt;
  }
  return std::nullopt;
}

ImapResult<Namespaces> session_namespace(ImapSession& s) {
  auto reply = imap_command(s, "NAMESPACE");
  if (!reply) return std::unexpected(reply.error());
  auto parsed = parse_namespace_reply(*reply);
  // The error carries the whole reply, so the text that did not parse can be seen.
  if (!parsed) return std::unexpected(ImapLibError{ImapErrorKind::ParseInvalid, std::string(*reply)});
  return *parsed;
}

}  // namespace tarvion::imap

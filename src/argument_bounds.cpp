/*
 * Checks the arguments of a command for texts that are too long or hold forbidden control
 * characters, and words the refusal in Slovak. The argument's name alone selects a bound,
 * whichever command it belongs to, and that bound then applies to every text nested inside the
 * value. The first fault found ends the check.
 */
#include "argument_bounds.hpp"

#include "base/error_kind.hpp"

#include <array>
#include <cstddef>
#include <utility>

namespace tarvion::app {

namespace {

struct TextBound {
  std::size_t max_bytes;
  bool lines;     // tab, CR and LF may occur
  bool controls;  // every control character but NUL may occur
};

constexpr TextBound kIdentifier{1024, false, false};
constexpr TextBound kAddress{320, false, false};  // 64 bytes, "@", a 255-byte domain
constexpr TextBound kShort{1024, false, false};
constexpr TextBound kLocator{8192, false, false};
constexpr TextBound kForm{4096, false, false};
constexpr TextBound kFormLines{16384, true, false};
// As much as one request can carry (the browser mode's bound of a body).
constexpr TextBound kDocument{64u << 20, true, true};

// The count is part of the type: raise 44 when adding an entry, or the array does not compile.
constexpr std::array<std::pair<std::string_view, TextBound>, 44> kBounds{{
    {"accountId", kIdentifier},  {"account", kIdentifier},
    {"folder", kIdentifier},     {"target", kIdentifier},
    {"trash", kIdentifier},      {"sentFolder", kIdentifier},
    {"id", kIdentifier},         {"kind", kIdentifier},
    {"messageId", kIdentifier},  {"typ", kIdentifier},
    {"label", kIdentifier},      {"model", kIdentifier},
    {"action", kIdentifier},     {"podpriecinok", kIdentifier},
    {"nazov", kIdentifier},      {"until", kIdentifier},
    {"sendAt", kIdentifier},     {"from", kIdentifier},
    {"to", kIdentifier},         {"od", kIdentifier},
    {"do", kIdentifier},         {"lang", kIdentifier},
    {"task", kIdentifier},       {"device", kIdentifier},
    {"zariadenie", kIdentifier}, {"ucet", kIdentifier},
    {"refs", kIdentifier},       {"targets", kIdentifier},
    {"styl", kIdentifier},       {"afterDate", kIdentifier},
    {"email", kAddress},         {"q", kShort},
    {"password", kShort},        {"kod", kShort},
    {"url", kLocator},           {"href", kLocator},
    {"cesta", kLocator},         {"input", kForm},
    {"uprava", kForm},           {"kontakt", kFormLines},
    {"filter", kFormLines},      {"imapHost", kIdentifier},
    {"host", kIdentifier},       {"tvrdi", kIdentifier},
}};

// A name missing from the table gets the widest bound, 64 MiB with control characters other than
// NUL, so a new short argument needs its own entry to be held tighter.
TextBound bound_of(std::string_view key) {
  for (const auto& [name, bound] : kBounds)
    if (name == key) return bound;
  return kDocument;
}

// Takes an unsigned char so that UTF-8 bytes from 0x80 up pass; as negative signed values they
// would fall below 0x20. A line feed is accepted in "kontakt" but not in "folder".
bool allowed(unsigned char c, const TextBound& b) {
  if (c >= 0x20 && c != 0x7f) return true;
  if (c == 0) return false;
  if (c == '\t' || c == '\r' || c == '\n') return b.lines || b.controls;
  return b.controls;
}

enum class Fault { None, TooLong, Control };

Fault check_text(std::string_view s, const TextBound& b) {
  // Counts bytes, not characters, and comes first so that an overlong text is not scanned.
  if (s.size() > b.max_bytes) return Fault::TooLong;
  for (unsigned char c : s)
    if (!allowed(c, b)) return Fault::Control;
  return Fault::None;
}

// Every text of `v` (object keys included); the reader's depth limit bounds the recursion.
Fault check_value(const json::Value& v, const TextBound& b) {
  if (v.is_string()) return check_text(v.get_ref<const std::string&>(), b);
  if (v.is_object()) {
    for (const auto& [key, member] : v.items()) {
      if (Fault f = check_text(key, b); f != Fault::None) return f;
      if (Fault f = check_value(member, b); f != Fault::None) return f;
    }
  } else if (v.is_array()) {
    for (const auto& e : v)
      if (Fault f = check_value(e, b); f != Fault::None) return f;
  }
  // Numbers, booleans and null hold no text and pass. The limit applies to each text separately,
  // not to their sum.
  return Fault::None;
}

}  // namespace

std::optional<std::string> argument_refusal(std::string_view command, const json::Value& args) {
  // Without an object there are no named arguments to check; nullopt means no refusal.
  if (!args.is_object()) return std::nullopt;
  for (const auto& [key, value] : args.items()) {
    // Names in quotes, as the reader gives them: a command's name is not a Slovak word.
    const std::string owner = "príkazu „" + outside_words(command) + "“";
    // Checked before the name is quoted: this refusal leaves the name out, while the later ones
    // repeat a name already known to be short and free of control characters.
    if (check_text(key, kIdentifier) != Fault::None) return "názov argumentu " + owner + " je neplatný";
    TextBound b = bound_of(key);
    Fault f = check_value(value, b);
    const std::string head = "argument „" + outside_words(key) + "“ " + owner;
    // A "folder" of 1025 bytes is refused with the limit 1024 in the text.
    if (f == Fault::TooLong) return head + " je príliš dlhý (najviac " + std::to_string(b.max_bytes) + " bajtov)";
    if (f == Fault::Control) return head + " obsahuje riadiaci znak";
  }
  return std::nullopt;
}

}  // namespace tarvion::app

// The text side of the strict JSON reader. Positions follow one convention throughout:
// lines count from 1, columns are the byte offset within the line, so a fault found on a
// byte already read names that byte's 1-based column and a fault found by looking ahead
// names the column of the byte looked at. Error texts and positions are part of the
// stored-document contract (the front end shows them), so the order of checks here is
// deliberate; change it only together with the table tests.
#include "base/json_read.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "base/core_error.hpp"
#include "base/utf8.hpp"

namespace tarvion::json {

namespace {

constexpr std::string_view kEofValue = "EOF while parsing a value";
constexpr std::string_view kEofList = "EOF while parsing a list";
constexpr std::string_view kEofObject = "EOF while parsing an object";
constexpr std::string_view kEofString = "EOF while parsing a string";
constexpr std::string_view kExpectedColon = "expected `:`";
constexpr std::string_view kListCommaOrEnd = "expected `,` or `]`";
constexpr std::string_view kObjectCommaOrEnd = "expected `,` or `}`";
constexpr std::string_view kExpectedIdent = "expected ident";
constexpr std::string_view kExpectedValue = "expected value";
constexpr std::string_view kKeyMustBeString = "key must be a string";
constexpr std::string_view kInvalidEscape = "invalid escape";
constexpr std::string_view kInvalidNumber = "invalid number";
constexpr std::string_view kNumberOutOfRange = "number out of range";
constexpr std::string_view kInvalidCodePoint = "invalid unicode code point";
constexpr std::string_view kControlCharacter = "control character (\\u0000-\\u001F) found while parsing a string";
constexpr std::string_view kLoneSurrogate = "lone leading surrogate in hex escape";
constexpr std::string_view kEndOfHexEscape = "unexpected end of hex escape";
constexpr std::string_view kTrailingComma = "trailing comma";
constexpr std::string_view kTrailingCharacters = "trailing characters";
constexpr std::string_view kRecursionLimit = "recursion limit exceeded";

bool is_digit(int c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Rough decimal magnitude of a number text: > 0 for huge values, < 0 for tiny ones. Only
// used to tell overflow from underflow once the exact conversion gave up.
bool overflows(std::string_view t) {
  size_t i = t[0] == '-' ? 1 : 0;
  long magnitude = 0;
  bool seen_nonzero = false;
  for (; i < t.size() && is_digit(t[i]); ++i) {
    if (t[i] != '0') seen_nonzero = true;
    if (seen_nonzero) ++magnitude;
  }
  if (i < t.size() && t[i] == '.') {
    for (++i; i < t.size() && is_digit(t[i]); ++i) {
      if (seen_nonzero) continue;
      if (t[i] != '0') seen_nonzero = true;
      else --magnitude;
    }
  }
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    bool neg = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
    long e = 0;
    for (; i < t.size() && is_digit(t[i]); ++i) e = std::min(e * 10 + (t[i] - '0'), 100000L);
    magnitude += neg ? -e : e;
  }
  return magnitude > 0;
}

}  // namespace

// ---- errors -------------------------------------------------------------------------

std::string error_text(const Error& e) {
  if (e.line == 0) return e.message;
  return e.message + " at line " + std::to_string(e.line) + " column " + std::to_string(e.column);
}

std::string reply_read_error_text(const Error& e) {
  return error_kind_text(ErrorId::ReplyUnreadable, "Failed to read JSON: " + error_text(e));
}

CoreError json_error_into_core(const Error& e) { return filled_error(CoreErrorKind::Other, ErrorId::JsonUnreadable, {error_text(e)}); }

Error invalid_type(std::string_view found, std::string_view expected) {
  return {"invalid type: " + std::string(found) + ", expected " + std::string(expected)};
}
Error invalid_value(std::string_view found, std::string_view expected) {
  return {"invalid value: " + std::string(found) + ", expected " + std::string(expected)};
}
Error invalid_length(size_t length, std::string_view expected) {
  return {"invalid length " + std::to_string(length) + ", expected " + std::string(expected)};
}
Error missing_field(std::string_view key) { return {"missing field `" + std::string(key) + "`"}; }
Error duplicate_field(std::string_view key) { return {"duplicate field `" + std::string(key) + "`"}; }

Error unknown_variant(std::string_view variant, const std::vector<std::string_view>& expected) {
  std::string m = "unknown variant `" + std::string(variant) + "`, ";
  if (expected.empty()) return {m + "there are no variants"};
  m += "expected ";
  if (expected.size() == 1) return {m + "`" + std::string(expected[0]) + "`"};
  if (expected.size() == 2) return {m + "`" + std::string(expected[0]) + "` or `" + std::string(expected[1]) + "`"};
  m += "one of ";
  for (size_t i = 0; i < expected.size(); ++i) m += (i ? ", `" : "`") + std::string(expected[i]) + "`";
  return {m};
}

// ---- found texts ------------------------------------------------------------------------

std::string float_text(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  if (v == 0) return std::signbit(v) ? "-0.0" : "0.0";
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<size_t>(r.ptr - buf));
  std::string out;
  if (sci[0] == '-') {
    out += '-';
    sci.remove_prefix(1);
  }
  size_t epos = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, epos)) {
    if (c != '.') digits += c;
  }
  int exp10 = 0;
  std::from_chars(sci.data() + epos + 1 + (sci[epos + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exp10);
  // value = 0.digits × 10^kk
  long len = static_cast<long>(digits.size());
  long kk = exp10 + 1;
  long k = kk - len;
  if (k >= 0 && kk <= 16) {
    out += digits;
    out.append(static_cast<size_t>(k), '0');
    out += ".0";
  } else if (kk > 0 && kk <= 16) {
    out += digits.substr(0, static_cast<size_t>(kk));
    out += '.';
    out += digits.substr(static_cast<size_t>(kk));
  } else if (kk > -5 && kk <= 0) {
    out += "0.";
    out.append(static_cast<size_t>(-kk), '0');
    out += digits;
  } else {
    out += digits[0];
    if (len > 1) {
      out += '.';
      out += digits.substr(1);
    }
    out += 'e';
    out += std::to_string(kk - 1);
  }
  return out;
}

std::string found_text(const Number& n) {
  switch (n.kind) {
    case Number::Unsigned: return "integer `" + std::to_string(n.u) + "`";
    case Number::Signed: return "integer `" + std::to_string(n.i) + "`";
    default: return "floating point `" + float_text(n.f) + "`";
  }
}

Number number_of(const Value& v) {
  Number n;
  if (v.is_number_unsigned()) {
    n.kind = Number::Unsigned;
    n.u = v.get<uint64_t>();
  } else if (v.is_number_integer()) {
    auto i = v.get<int64_t>();
    if (i >= 0) {
      n.kind = Number::Unsigned;
      n.u = static_cast<uint64_t>(i);
    } else {
      n.kind = Number::Signed;
      n.i = i;
    }
  } else {
    n.kind = Number::Float;
    n.f = v.get<double>();
  }
  return n;
}

std::string found_text(const Value& v) {
  switch (v.type()) {
    case Value::value_t::null: return "null";
    case Value::value_t::boolean: return v.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Value::value_t::number_integer:
    case Value::value_t::number_unsigned:
    case Value::value_t::number_float: return found_text(number_of(v));
    case Value::value_t::string: return "string " + debug_quote(v.get_ref<const std::string&>());
    case Value::value_t::array: return "sequence";
    case Value::value_t::object: return "map";
    default: return "unit value";
  }
}

Step integer_in_range(const Number& n, std::string_view name, int64_t min, uint64_t max, uint64_t& bits) {
  switch (n.kind) {
    case Number::Unsigned:
      if (n.u > max) return fault(invalid_value(found_text(n), name));
      bits = n.u;
      return {};
    case Number::Signed:
      if (n.i < min || (n.i >= 0 && static_cast<uint64_t>(n.i) > max)) return fault(invalid_value(found_text(n), name));
      bits = static_cast<uint64_t>(n.i);
      return {};
    default: return fault(invalid_type(found_text(n), name));
  }
}

// ---- the text cursor ------------------------------------------------------------------

Error Text::at(size_t index, std::string_view message) const {
  std::string_view before = s_.substr(0, index);
  size_t nl = before.rfind('\n');
  size_t line_start = nl == std::string_view::npos ? 0 : nl + 1;
  size_t line = 1 + static_cast<size_t>(std::count(before.begin(), before.begin() + line_start, '\n'));
  return {std::string(message), line, index - line_start};
}

Error Text::error(std::string_view message) const { return at(i_, message); }
Error Text::peek_error(std::string_view message) const { return at(std::min(s_.size(), i_ + 1), message); }

Error Text::fix(Error e) const {
  if (e.line != 0) return e;
  Error p = error(e.message);
  return p;
}

int Text::skip_ws() {
  while (i_ < s_.size()) {
    char c = s_[i_];
    if (c != ' ' && c != '\n' && c != '\t' && c != '\r') return static_cast<unsigned char>(c);
    ++i_;
  }
  return -1;
}

Step Text::enter() {
  if (--depth_ == 0) return fault(peek_error(kRecursionLimit));
  return {};
}

Step Text::ident(std::string_view rest) {
  for (char want : rest) {
    if (i_ >= s_.size()) return fault(error(kEofValue));
    if (s_[i_++] != want) return fault(error(kExpectedIdent));
  }
  return {};
}

Read<uint16_t> Text::hex4() {
  if (s_.size() - i_ < 4) {
    i_ = s_.size();
    return fault(error(kEofString));
  }
  uint16_t n = 0;
  bool ok = true;
  for (size_t k = 0; k < 4; ++k) {
    int h = hex_value(s_[i_ + k]);
    if (h < 0) ok = false;
    n = static_cast<uint16_t>((n << 4) | (h & 0xF));
  }
  i_ += 4;
  if (!ok) return fault(error(kInvalidEscape));
  return n;
}

// One escape after its backslash. `out` null: the string is being read over, so a \u
// escape is only checked for its four hex digits.
Step Text::escape(std::string* out) {
  if (i_ >= s_.size()) return fault(error(kEofString));
  char c = s_[i_++];
  char plain = 0;
  switch (c) {
    case '"': plain = '"'; break;
    case '\\': plain = '\\'; break;
    case '/': plain = '/'; break;
    case 'b': plain = '\b'; break;
    case 'f': plain = '\f'; break;
    case 'n': plain = '\n'; break;
    case 'r': plain = '\r'; break;
    case 't': plain = '\t'; break;
    case 'u': break;
    default: return fault(error(kInvalidEscape));
  }
  if (c != 'u') {
    if (out) *out += plain;
    return {};
  }
  auto n = hex4();
  if (!n) return fault(n.error());
  if (!out) return {};
  if (*n >= 0xDC00 && *n <= 0xDFFF) return fault(error(kLoneSurrogate));
  if (*n < 0xD800 || *n > 0xDBFF) {
    utf8_append(*out, *n);
    return {};
  }
  // A leading surrogate must be followed by an escaped trailing one.
  for (char want : {'\\', 'u'}) {
    if (i_ >= s_.size()) return fault(error(kEofString));
    if (s_[i_++] != want) return fault(error(kEndOfHexEscape));
  }
  auto n2 = hex4();
  if (!n2) return fault(n2.error());
  if (*n2 < 0xDC00 || *n2 > 0xDFFF) return fault(error(kLoneSurrogate));
  utf8_append(*out, 0x10000 + ((static_cast<char32_t>(*n - 0xD800) << 10) | (*n2 - 0xDC00)));
  return {};
}

Step Text::string(std::string& out) {
  out.clear();
  bool bad_utf8 = false;
  size_t start = i_;
  auto segment = [&] {
    std::string_view raw = s_.substr(start, i_ - start);
    if (!bad_utf8 && !utf8_valid(raw)) bad_utf8 = true;
    out.append(raw);
  };
  for (;;) {
    while (i_ < s_.size()) {
      auto c = static_cast<unsigned char>(s_[i_]);
      if (c == '"' || c == '\\' || c < 0x20) break;
      ++i_;
    }
    if (i_ == s_.size()) return fault(error(kEofString));
    char c = s_[i_];
    if (c == '"') {
      segment();
      ++i_;
      if (bad_utf8) return fault(error(kInvalidCodePoint));
      return {};
    }
    if (c == '\\') {
      segment();
      ++i_;
      auto st = escape(&out);
      if (!st) return st;
      start = i_;
      continue;
    }
    ++i_;
    return fault(error(kControlCharacter));
  }
}

Read<Number> Text::number(bool positive) {
  size_t start = positive ? i_ : i_ - 1;
  if (i_ >= s_.size()) return fault(error(kEofValue));
  char first = s_[i_++];
  uint64_t sig = 0;
  bool is_float = false;
  bool nonzero = false;
  if (first == '0') {
    if (is_digit(peek())) return fault(peek_error(kInvalidNumber));
  } else if (first >= '1' && first <= '9') {
    sig = static_cast<uint64_t>(first - '0');
    nonzero = true;
    while (is_digit(peek())) {
      auto d = static_cast<uint64_t>(peek() - '0');
      if (!is_float && sig > (UINT64_MAX - d) / 10) is_float = true;
      if (!is_float) sig = sig * 10 + d;
      eat();
    }
  } else {
    return fault(error(kInvalidNumber));
  }
  if (peek() == '.') {
    eat();
    is_float = true;
    bool digit = false;
    while (is_digit(peek())) {
      if (peek() != '0') nonzero = true;
      eat();
      digit = true;
    }
    if (!digit) return fault(peek_error(peek() < 0 ? kEofValue : kInvalidNumber));
  }
  bool zero_result = false;
  if (peek() == 'e' || peek() == 'E') {
    eat();
    is_float = true;
    bool positive_exp = true;
    if (peek() == '+' || peek() == '-') {
      positive_exp = peek() == '+';
      eat();
    }
    if (i_ >= s_.size()) return fault(error(kEofValue));
    if (!is_digit(s_[i_++])) return fault(error(kInvalidNumber));
    int64_t exp = s_[i_ - 1] - '0';
    while (is_digit(peek())) {
      eat();
      exp = exp * 10 + (s_[i_ - 1] - '0');
      if (exp > INT32_MAX) {
        // An exponent beyond any double: huge is an error, tiny is zero.
        if (nonzero && positive_exp) return fault(error(kNumberOutOfRange));
        while (is_digit(peek())) eat();
        zero_result = true;
        break;
      }
    }
  }
  Number n;
  if (!is_float) {
    if (positive) {
      n.kind = Number::Unsigned;
      n.u = sig;
    } else if (sig == 0 || sig > (uint64_t{1} << 63)) {
      n.kind = Number::Float;
      n.f = -static_cast<double>(sig);
    } else {
      n.kind = Number::Signed;
      n.i = static_cast<int64_t>(0 - sig);
    }
    return n;
  }
  n.kind = Number::Float;
  if (zero_result || !nonzero) {
    n.f = positive ? 0.0 : -0.0;
    return n;
  }
  std::string_view t = s_.substr(start, i_ - start);
  double v = 0;
  auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  if (r.ec == std::errc::result_out_of_range) {
    if (overflows(t)) return fault(error(kNumberOutOfRange));
    v = positive ? 0.0 : -0.0;
  } else if (std::isinf(v)) {
    return fault(error(kNumberOutOfRange));
  }
  n.f = v;
  return n;
}

Error Text::wrong_kind(std::string_view expected) {
  std::string found;
  int c = peek();
  switch (c) {
    case 'n':
    case 't':
    case 'f': {
      eat();
      auto st = ident(c == 'n' ? "ull" : c == 't' ? "rue" : "alse");
      if (!st) return st.error();
      found = c == 'n' ? "null" : c == 't' ? "boolean `true`" : "boolean `false`";
      break;
    }
    case '"': {
      eat();
      std::string s;
      auto st = string(s);
      if (!st) return st.error();
      found = "string " + debug_quote(s);
      break;
    }
    case '[': found = "sequence"; break;
    case '{': found = "map"; break;
    default: {
      if (c != '-' && !is_digit(c)) return peek_error(kExpectedValue);
      if (c == '-') eat();
      auto n = number(c != '-');
      if (!n) return n.error();
      found = found_text(*n);
    }
  }
  return fix(invalid_type(found, expected));
}

// Numbers that are read over are checked for their form only, not their range.
Step Text::skip_number() {
  if (i_ >= s_.size()) return fault(error(kInvalidNumber));
  char c = s_[i_++];
  if (c == '0') {
    if (is_digit(peek())) return fault(peek_error(kInvalidNumber));
  } else if (c >= '1' && c <= '9') {
    while (is_digit(peek())) eat();
  } else {
    return fault(error(kInvalidNumber));
  }
  if (peek() == '.') {
    eat();
    bool digit = false;
    while (is_digit(peek())) {
      eat();
      digit = true;
    }
    if (!digit) return fault(peek_error(kInvalidNumber));
  }
  if (peek() == 'e' || peek() == 'E') {
    eat();
    if (peek() == '+' || peek() == '-') eat();
    if (i_ >= s_.size() || !is_digit(s_[i_++])) return fault(error(kInvalidNumber));
    while (is_digit(peek())) eat();
  }
  return {};
}

// Reads over one value without building it, iteratively: the only memory that grows
// with nesting is one byte per open bracket, and nesting is capped by enter().
Step Text::skip_value() {
  std::string frames;
  char enclosing = 0;
  std::string scratch;
  for (;;) {
    int c = skip_ws();
    if (c < 0) return fault(peek_error(kEofValue));
    char frame = 0;
    switch (c) {
      case 'n':
      case 't':
      case 'f': {
        eat();
        auto st = ident(c == 'n' ? "ull" : c == 't' ? "rue" : "alse");
        if (!st) return st;
        break;
      }
      case '"': {
        eat();
        // Read over without resolving \u escapes; raw bytes must still be UTF-8.
        size_t start = i_;
        bool bad = false;
        for (;;) {
          while (i_ < s_.size()) {
            auto b = static_cast<unsigned char>(s_[i_]);
            if (b == '"' || b == '\\' || b < 0x20) break;
            ++i_;
          }
          if (!bad && !utf8_valid(s_.substr(start, i_ - start))) bad = true;
          if (i_ == s_.size()) return fault(error(kEofString));
          if (s_[i_] == '"') {
            ++i_;
            if (bad) return fault(error(kInvalidCodePoint));
            break;
          }
          if (s_[i_] == '\\') {
            ++i_;
            auto st = escape(nullptr);
            if (!st) return st;
            start = i_;
            continue;
          }
          ++i_;
          return fault(error(kControlCharacter));
        }
        break;
      }
      case '[':
      case '{': {
        auto st = enter();
        if (!st) return st;
        if (enclosing) frames += enclosing;
        enclosing = 0;
        eat();
        frame = static_cast<char>(c);
        break;
      }
      default: {
        if (c != '-' && !is_digit(c)) return fault(peek_error(kExpectedValue));
        if (c == '-') eat();
        auto st = skip_number();
        if (!st) return st;
      }
    }

    bool accept_comma = true;
    if (frame) {
      accept_comma = false;
    } else if (enclosing) {
      frame = enclosing;
      enclosing = 0;
    } else if (!frames.empty()) {
      frame = frames.back();
      frames.pop_back();
    } else {
      return {};
    }

    for (;;) {
      int p = skip_ws();
      if (p == ',' && accept_comma) {
        eat();
        break;
      }
      bool closes = (p == ']' && frame == '[') || (p == '}' && frame == '{');
      if (!closes) {
        if (p < 0) return fault(peek_error(frame == '[' ? kEofList : kEofObject));
        if (accept_comma) return fault(peek_error(frame == '[' ? kListCommaOrEnd : kObjectCommaOrEnd));
        break;
      }
      eat();
      leave();
      if (frames.empty()) return {};
      frame = frames.back();
      frames.pop_back();
      accept_comma = true;
    }

    if (frame == '{') {
      int p = skip_ws();
      if (p != '"') return fault(peek_error(p < 0 ? kEofObject : kKeyMustBeString));
      eat();
      auto st = string(scratch);
      if (!st) return st;
      p = skip_ws();
      if (p != ':') return fault(peek_error(p < 0 ? kEofObject : kExpectedColon));
      eat();
    }
    enclosing = frame;
  }
}

Read<bool> Text::seq_next(bool& first) {
  int c = skip_ws();
  if (c < 0) return fault(peek_error(kEofList));
  if (c == ']') return false;
  if (first) {
    first = false;
    return true;
  }
  if (c != ',') return fault(peek_error(kListCommaOrEnd));
  eat();
  c = skip_ws();
  if (c == ']') return fault(peek_error(kTrailingComma));
  if (c < 0) return fault(peek_error(kEofValue));
  return true;
}

Step Text::seq_end() {
  int c = skip_ws();
  if (c == ']') {
    eat();
    return {};
  }
  if (c == ',') {
    eat();
    return fault(peek_error(skip_ws() == ']' ? kTrailingComma : kTrailingCharacters));
  }
  return fault(peek_error(c < 0 ? kEofList : kTrailingCharacters));
}

Read<bool> Text::map_next_key(bool& first, std::string& key) {
  int c = skip_ws();
  if (c == '}') return false;
  if (c == ',' && !first) {
    eat();
    c = skip_ws();
  } else if (c >= 0) {
    if (!first) return fault(peek_error(kObjectCommaOrEnd));
    first = false;
  } else {
    return fault(peek_error(kEofObject));
  }
  if (c == '"') {
    eat();
    auto st = string(key);
    if (!st) return fault(st.error());
    return true;
  }
  if (c == '}') return fault(peek_error(kTrailingComma));
  return fault(peek_error(c < 0 ? kEofValue : kKeyMustBeString));
}

Step Text::map_colon() {
  int c = skip_ws();
  if (c == ':') {
    eat();
    return {};
  }
  return fault(peek_error(c < 0 ? kEofObject : kExpectedColon));
}

Step Text::map_end() {
  int c = skip_ws();
  if (c == '}') {
    eat();
    return {};
  }
  if (c == ',') return fault(peek_error(kTrailingComma));
  return fault(peek_error(c < 0 ? kEofObject : kTrailingCharacters));
}

Step Text::end() {
  if (skip_ws() >= 0) return fault(peek_error(kTrailingCharacters));
  return {};
}

// ---- kinds that need no template --------------------------------------------------------

Read<Number> read_number_text(Text& in, std::string_view name) {
  int c = in.skip_ws();
  if (c < 0) return fault(in.peek_error(kEofValue));
  if (c == '-') {
    in.eat();
    return in.number(false);
  }
  if (is_digit(c)) return in.number(true);
  return fault(in.wrong_kind(name));
}

Step Codec<std::string>::read(Text& in, std::string& out) {
  int c = in.skip_ws();
  if (c < 0) return fault(in.peek_error(kEofValue));
  if (c != '"') return fault(in.wrong_kind("a string"));
  in.eat();
  return in.string(out);
}

Step Codec<std::string>::read(const Value& v, std::string& out) {
  if (!v.is_string()) return fault(invalid_type(found_text(v), "a string"));
  out = v.get_ref<const std::string&>();
  return {};
}

Step Codec<bool>::read(Text& in, bool& out) {
  int c = in.skip_ws();
  if (c < 0) return fault(in.peek_error(kEofValue));
  if (c != 't' && c != 'f') return fault(in.wrong_kind("a boolean"));
  in.eat();
  auto st = in.ident(c == 't' ? "rue" : "alse");
  if (!st) return st;
  out = c == 't';
  return {};
}

Step Codec<bool>::read(const Value& v, bool& out) {
  if (!v.is_boolean()) return fault(invalid_type(found_text(v), "a boolean"));
  out = v.get<bool>();
  return {};
}

Step open_text(Text& in, int open, std::string_view expected) {
  int c = in.skip_ws();
  if (c < 0) return fault(in.peek_error(kEofValue));
  if (c != open) return fault(in.wrong_kind(expected));
  auto st = in.enter();
  if (!st) return st;
  in.eat();
  return {};
}

Step close_text(Text& in, int open, Step inner) {
  in.leave();
  Step end = open == '[' ? in.seq_end() : in.map_end();
  if (!inner) return fault(in.fix(inner.error()));
  return end;
}

Step Codec<TextMap>::read(Text& in, TextMap& out) {
  auto st = open_text(in, '{', "a map");
  if (!st) return st;
  TextMap m;
  auto inner = [&]() -> Step {
    bool first = true;
    std::string key;
    for (;;) {
      auto more = in.map_next_key(first, key);
      if (!more) return fault(more.error());
      if (!*more) return {};
      auto c = in.map_colon();
      if (!c) return c;
      std::string value;
      c = Codec<std::string>::read(in, value);
      if (!c) return c;
      m.insert_or_assign(key, std::move(value));
    }
  }();
  st = close_text(in, '{', std::move(inner));
  if (!st) return st;
  out = std::move(m);
  return {};
}

Step Codec<TextMap>::read(const Value& v, TextMap& out) {
  if (!v.is_object()) return fault(invalid_type(found_text(v), "a map"));
  TextMap m;
  for (const auto& [key, value] : v.items()) {
    std::string s;
    auto st = Codec<std::string>::read(value, s);
    if (!st) return st;
    m.insert_or_assign(key, std::move(s));
  }
  out = std::move(m);
  return {};
}

// ---- whole values -------------------------------------------------------------------------

Step Text::value(Value& out) {
  int c = skip_ws();
  if (c < 0) return fault(peek_error(kEofValue));
  switch (c) {
    case 'n':
    case 't':
    case 'f': {
      eat();
      auto st = ident(c == 'n' ? "ull" : c == 't' ? "rue" : "alse");
      if (!st) return st;
      out = c == 'n' ? Value() : Value(c == 't');
      return {};
    }
    case '"': {
      eat();
      std::string s;
      auto st = string(s);
      if (!st) return st;
      out = std::move(s);
      return {};
    }
    case '[': {
      auto st = enter();
      if (!st) return st;
      eat();
      out = Value::array();
      Step inner = [&]() -> Step {
        bool first = true;
        for (;;) {
          auto more = seq_next(first);
          if (!more) return fault(more.error());
          if (!*more) return {};
          Value item;
          auto r = value(item);
          if (!r) return r;
          out.push_back(std::move(item));
        }
      }();
      return close_text(*this, '[', std::move(inner));
    }
    case '{': {
      auto st = enter();
      if (!st) return st;
      eat();
      out = Value::object();
      auto& entries = out.get_ref<Value::object_t&>();
      Step inner = [&]() -> Step {
        bool first = true;
        std::string key;
        for (;;) {
          auto more = map_next_key(first, key);
          if (!more) return fault(more.error());
          if (!*more) return {};
          auto r = map_colon();
          if (!r) return r;
          Value item;
          r = value(item);
          if (!r) return r;
          // Kept as a second entry on purpose: the vector base bypasses the map's merge.
          entries.Container::emplace_back(key, std::move(item));
        }
      }();
      return close_text(*this, '{', std::move(inner));
    }
    default: {
      if (c != '-' && !is_digit(c)) return fault(peek_error(kExpectedValue));
      if (c == '-') eat();
      auto n = number(c != '-');
      if (!n) return fault(n.error());
      switch (n->kind) {
        case Number::Unsigned: out = n->u; break;
        case Number::Signed: out = n->i; break;
        default: out = n->f;
      }
      return {};
    }
  }
}

Read<Value> parse_value(std::string_view text) {
  Text in(text);
  Value v;
  auto st = in.value(v);
  if (!st) return fault(st.error());
  st = in.end();
  if (!st) return fault(st.error());
  return v;
}

std::string invalid_args(std::string_view key, std::string_view command, std::string_view message) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " +
         std::string(message);
}

const Value* find_arg(const Value& args, std::string_view key) {
  if (!args.is_object()) return nullptr;
  const Value* found = nullptr;
  for (const auto& [k, v] : args.get_ref<const Value::object_t&>()) {
    if (k == key) found = &v;
  }
  return found;
}

}  // namespace tarvion::json

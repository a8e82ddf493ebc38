// The text side of the strict JSON reader. Positions follow one convention throughout:
// lines count from 1, columns are the byte offset within the line, so a fault found on a
// byte already read names that byte's 1-based column and a fault found by looking ahead
// names the column of the byte looked at. Reasons and positions are part of the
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

// Takes an int so that the negative value peek() gives at the end of the text is simply not a
// digit.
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
  // Counts the digits from the first non-zero one before the point, or the zeros right after the
  // point as negative, then adds the exponent. "0.001e400" gives -2 + 400 = 398 and is huge;
  // "1e-400" gives 1 - 400 = -399 and is tiny.
  size_t i = t[0] == '-' ? 1 : 0;
  long magnitude = 0;
  bool seen_nonzero = false;
  for (; i < t.size() && is_digit(t[i]); ++i) {
    if (t[i] != '0') seen_nonzero = true;
    if (seen_nonzero) ++magnitude;
  }
  if (i < t.size() && t[i] == '.') {
    for (++i; i < t.size() && is_digit(t[i]); ++i) {
      // Once a non-zero digit has been seen, further decimals no longer change the magnitude.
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
    // Capped at every digit, so an exponent of any length cannot overflow the long.
    for (; i < t.size() && is_digit(t[i]); ++i) e = std::min(e * 10 + (t[i] - '0'), 100000L);
    magnitude += neg ? -e : e;
  }
  return magnitude > 0;
}

}  // namespace

// ---- errors -------------------------------------------------------------------------

namespace {

// What the text reader found wrong, where the text is not JSON at all.
std::string_view syntax_text(Reason r) {
  // Reasons about a value's shape are worded by error_text itself and do not come here. The 127 in
  // the TooDeep sentence is only text: enter() lets through one level fewer than depth_ starts
  // with, and the two have to be changed together.
  switch (r) {
    case Reason::EndInValue: return "text sa skončil skôr, ako prišla hodnota";
    case Reason::EndInList: return "text sa skončil uprostred zoznamu";
    case Reason::EndInObject: return "text sa skončil uprostred objektu";
    case Reason::EndInString: return "text sa skončil uprostred reťazca";
    case Reason::NoColon: return "za kľúčom chýba dvojbodka";
    case Reason::NoListCommaOrEnd: return "v zozname chýba čiarka alebo „]“";
    case Reason::NoObjectCommaOrEnd: return "v objekte chýba čiarka alebo „}“";
    case Reason::BadWord: return "neznáme slovo namiesto „null“, „true“ alebo „false“";
    case Reason::NoValue: return "na tomto mieste má byť hodnota";
    case Reason::KeyNotString: return "kľúč objektu má byť reťazec v úvodzovkách";
    case Reason::BadEscape: return "neplatná sekvencia so spätnou lomkou";
    case Reason::BadNumber: return "neznámy formát čísla";
    case Reason::NumberTooLarge: return "číslo je príliš veľké";
    case Reason::NotUtf8: return "reťazec nie je platné UTF-8";
    case Reason::ControlCharacter: return "v reťazci je riadiaci znak";
    case Reason::LoneSurrogate: return "polovica znaku v „\\u“ nemá svoj pár";
    case Reason::NoSecondSurrogate: return "za prvou polovicou znaku v „\\u“ chýba druhá";
    case Reason::TrailingComma: return "nadbytočná čiarka pred koncom";
    case Reason::TrailingContent: return "nadbytočný obsah za koncom";
    case Reason::TooDeep: return "vnorenie je hlbšie ako 127 úrovní";
    default: return {};
  }
}

// An index follows its list directly, a key follows a dot: "a" with "[2].b" gives "a[2].b", "a"
// with "b" gives "a.b". An empty tail leaves the head alone.
std::string joined_path(std::string_view head, std::string_view tail) {
  std::string out(head);
  if (!tail.empty()) {
    if (tail[0] != '[') out += '.';
    out.append(tail);
  }
  return out;
}

// ", nie X", or nothing when what was found is not to be said.
std::string but(std::string_view found) { return found.empty() ? std::string() : ", nie " + std::string(found); }

}  // namespace

std::string error_text(const Error& e) { return error_text(e, "pole", {}); }

// Sentences about a value start with its place, "pole „to“ má byť …", while syntax sentences have
// no room for it and get it in the brackets at the end. `placed` tells the two apart, so that the
// place is said once. A missing value at path "to" gives "na tomto mieste má byť hodnota (pole
// „to“, riadok 3, stĺpec 5)".
std::string error_text(const Error& e, std::string_view noun, std::string_view owner) {
  std::string place;
  if (!e.path.empty()) {
    // The path is made of the document's own keys, which may hold anything, so it is cleaned and
    // cut like other foreign words.
    place.append(noun).append(" „").append(outside_words(e.path)).append("“");
    if (!owner.empty()) place.append(" ").append(owner);
  }
  const std::string subject = place.empty() ? std::string("hodnota") : place;
  std::string out;
  bool placed = true;
  switch (e.reason) {
    case Reason::WrongKind: out = subject + " má byť " + e.expected + but(e.found); break;
    case Reason::OutOfRange: out = subject + " má byť celé číslo " + e.expected + but(e.found); break;
    case Reason::TooFew:
      out =
          subject + ": počet prvkov zoznamu je " + std::to_string(e.count) + ", treba aspoň " + std::to_string(e.limit);
      break;
    case Reason::TooMany:
      out = subject + ": počet prvkov zoznamu je " + std::to_string(e.count) + ", najviac môže byť " +
            std::to_string(e.limit);
      break;
    case Reason::NotOneKey: out = subject + " má mať práve jeden kľúč, nie " + std::to_string(e.count); break;
    case Reason::Missing: out = "chýba " + subject; break;
    case Reason::Repeated: out = subject + " je v objekte dvakrát"; break;
    case Reason::UnknownName:
      out = e.expected.empty() ? subject + " nemá žiadnu povolenú hodnotu"
                               : subject + " má byť jedna z hodnôt " + e.expected;
      // For an unknown name `found` is text from the document and is cleaned; in the cases above
      // it is a kind's name or a number and goes in directly.
      if (!e.found.empty()) out += ", nie „" + outside_words(e.found) + "“";
      break;
    case Reason::NoShape: out = subject + " nemá žiadny z tvarov, aké Tarvion pozná"; break;
    default: out = syntax_text(e.reason); placed = place.empty();
  }
  std::string where = placed ? std::string() : place;
  if (e.line != 0) {
    if (!where.empty()) where += ", ";
    where += "riadok " + std::to_string(e.line) + ", stĺpec " + std::to_string(e.column);
  }
  if (!where.empty()) out += " (" + where + ")";
  return out;
}

std::string reply_read_error_text(const Error& e) {
  return error_kind_explained(ErrorId::ReplyUnreadable, error_text(e));
}

CoreError reply_read_error(const Error& e) {
  return {CoreErrorKind::Other, reply_read_error_text(e), 0, false, ErrorId::ReplyUnreadable, {}};
}

CoreError json_error_into_core(const Error& e) { return filled_error(CoreErrorKind::Other, ErrorId::JsonUnreadable, {error_text(e)}); }

// Paths grow from the inside out: each level that passes an error on puts its own key or index in
// front. A fault in field "b" of the third item of "a" becomes "b", then "[2].b", then "a[2].b".
Error under(Error e, std::string_view key) {
  e.path = joined_path(key, e.path);
  return e;
}

Error under(Error e, size_t index) {
  e.path = joined_path("[" + std::to_string(index) + "]", e.path);
  return e;
}

// Made without a position, because a Value has none; when reading text, Text::fix adds it
// afterwards.
Error wrong_kind(std::string_view found, std::string_view expected) {
  Error e;
  e.reason = Reason::WrongKind;
  e.found = found;
  e.expected = expected;
  return e;
}

// The signed minimum and unsigned maximum let one function serve the whole range of both 64-bit
// types. With "300", 0 and 255 the sentence ends "má byť celé číslo od 0 do 255, nie 300".
Error out_of_range(std::string_view found, int64_t min, uint64_t max) {
  Error e;
  e.reason = Reason::OutOfRange;
  e.found = found;
  e.expected = "od " + std::to_string(min) + " do " + std::to_string(max);
  return e;
}

namespace {
Error counted(Reason reason, size_t count, size_t limit) {
  Error e;
  e.reason = reason;
  e.count = count;
  e.limit = limit;
  return e;
}
}  // namespace

Error too_few(size_t count, size_t limit) { return counted(Reason::TooFew, count, limit); }
Error too_many(size_t count, size_t limit) { return counted(Reason::TooMany, count, limit); }
Error not_one_key(size_t count) { return counted(Reason::NotOneKey, count, 1); }

// The absent key is itself the path, since there is no value whose reader could report it; outer
// levels are still added by under().
Error missing_field(std::string_view key) {
  Error e;
  e.reason = Reason::Missing;
  e.path = key;
  return e;
}

Error duplicate_field(std::string_view key) {
  Error e;
  e.reason = Reason::Repeated;
  e.path = key;
  return e;
}

Error unknown_variant(std::string_view variant, const std::vector<std::string_view>& expected) {
  Error e;
  e.reason = Reason::UnknownName;
  e.found = variant;
  for (size_t i = 0; i < expected.size(); ++i) {
    // {"a", "b"} becomes "„a“, „b“". An empty list leaves `expected` empty, for which error_text
    // has a sentence of its own.
    e.expected.append(i ? ", „" : "„").append(expected[i]).append("“");
  }
  return e;
}

Error no_shape() {
  Error e;
  e.reason = Reason::NoShape;
  return e;
}

// ---- found texts ------------------------------------------------------------------------

std::string found_text(const Number& n) { return std::string(n.kind == Number::Float ? "desatinné číslo" : kInteger); }

// Expects a number. A non-negative integer becomes Unsigned however the Value stores it, as
// Text::number does, so both ways of reading hand integer_in_range the same thing.
Number number_of(const Value& v) {
  Number n;
  // Asked first, because is_number_integer is true for unsigned numbers as well.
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
    case Value::value_t::null: return std::string(kNull);
    case Value::value_t::boolean: return std::string(kBoolean);
    case Value::value_t::number_integer:
    case Value::value_t::number_unsigned:
    case Value::value_t::number_float: return found_text(number_of(v));
    case Value::value_t::string: return std::string(kText);
    case Value::value_t::array: return std::string(kList);
    case Value::value_t::object: return std::string(kObject);
    default: return "iná hodnota";
  }
}

// On success `bits` holds the value's 64-bit pattern, so -1 is stored as all ones and has to be
// converted back to the signed type. On a fault `bits` is left untouched. A Float is refused even
// when it is whole: "3.0" is a wrong kind, not a number out of range.
Step integer_in_range(const Number& n, int64_t min, uint64_t max, uint64_t& bits) {
  switch (n.kind) {
    case Number::Unsigned:
      if (n.u > max) return fault(out_of_range(std::to_string(n.u), min, max));
      bits = n.u;
      return {};
    case Number::Signed:
      // The sign is settled before the cast, because a negative number cast to unsigned would look
      // larger than any maximum.
      if (n.i < min || (n.i >= 0 && static_cast<uint64_t>(n.i) > max))
        return fault(out_of_range(std::to_string(n.i), min, max));
      bits = static_cast<uint64_t>(n.i);
      return {};
    default: return fault(wrong_kind(found_text(n), kInteger));
  }
}

// ---- the text cursor ------------------------------------------------------------------

Error Text::at(size_t index, Reason reason) const {
  std::string_view before = s_.substr(0, index);
  size_t nl = before.rfind('\n');
  size_t line_start = nl == std::string_view::npos ? 0 : nl + 1;
  size_t line = 1 + static_cast<size_t>(std::count(before.begin(), before.begin() + line_start, '\n'));
  Error e;
  e.reason = reason;
  e.line = line;
  e.column = index - line_start;
  return e;
}

// The cursor already stands behind the byte that was read, so its offset in the line is that
// byte's 1-based column.
Error Text::error(Reason reason) const { return at(i_, reason); }
// Counts the byte looked at as if it were read. At the end of the text there is none, and the
// limit keeps the index within the text.
Error Text::peek_error(Reason reason) const { return at(std::min(s_.size(), i_ + 1), reason); }

// A position already set stays, so the innermost place that knew it wins; an error without one
// gets the cursor's present place.
Error Text::fix(Error e) const {
  if (e.line != 0) return e;
  Error p = error(e.reason);
  e.line = p.line;
  e.column = p.column;
  return e;
}

// Returns the next byte without taking it, or -1 at the end. The cast to unsigned keeps bytes from
// 0x80 up from turning negative and looking like the end.
int Text::skip_ws() {
  while (i_ < s_.size()) {
    char c = s_[i_];
    if (c != ' ' && c != '\n' && c != '\t' && c != '\r') return static_cast<unsigned char>(c);
    ++i_;
  }
  return -1;
}

// Called while the bracket is still unread, so that peek_error names the bracket. Each success
// needs one leave() when the bracket closes; after a fault the reading is over and the count is
// not restored.
Step Text::enter() {
  if (--depth_ == 0) return fault(peek_error(Reason::TooDeep));
  return {};
}

// The first letter has been taken by the caller. "nul" ends in EndInValue, "nulx" in BadWord at
// column 4. What follows a complete word is left to the caller, so in "nullx" the "x" is refused
// as whatever comes after the value.
Step Text::ident(std::string_view rest) {
  for (char want : rest) {
    if (i_ >= s_.size()) return fault(error(Reason::EndInValue));
    if (s_[i_++] != want) return fault(error(Reason::BadWord));
  }
  return {};
}

// All four bytes are taken before a bad digit is reported, so the column is that of the last one.
// With fewer than four left the cursor goes to the end and the fault is an unfinished string, even
// if one of them is no hex digit.
Read<uint16_t> Text::hex4() {
  if (s_.size() - i_ < 4) {
    i_ = s_.size();
    return fault(error(Reason::EndInString));
  }
  uint16_t n = 0;
  bool ok = true;
  for (size_t k = 0; k < 4; ++k) {
    int h = hex_value(s_[i_ + k]);
    if (h < 0) ok = false;
    // The mask also turns the -1 of a bad digit into four bits; the sum is then worthless, but
    // `ok` keeps it from being returned.
    n = static_cast<uint16_t>((n << 4) | (h & 0xF));
  }
  i_ += 4;
  if (!ok) return fault(error(Reason::BadEscape));
  return n;
}

// One escape after its backslash. `out` null: the string is being read over, so a \u
// escape is only checked for its four hex digits.
Step Text::escape(std::string* out) {
  if (i_ >= s_.size()) return fault(error(Reason::EndInString));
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
    default: return fault(error(Reason::BadEscape));
  }
  if (c != 'u') {
    if (out) *out += plain;
    return {};
  }
  auto n = hex4();
  if (!n) return fault(n.error());
  if (!out) return {};
  // A trailing half that comes first can have no partner any more.
  if (*n >= 0xDC00 && *n <= 0xDFFF) return fault(error(Reason::LoneSurrogate));
  if (*n < 0xD800 || *n > 0xDBFF) {
    utf8_append(*out, *n);
    return {};
  }
  // A leading surrogate must be followed by an escaped trailing one.
  for (char want : {'\\', 'u'}) {
    if (i_ >= s_.size()) return fault(error(Reason::EndInString));
    if (s_[i_++] != want) return fault(error(Reason::NoSecondSurrogate));
  }
  auto n2 = hex4();
  if (!n2) return fault(n2.error());
  if (*n2 < 0xDC00 || *n2 > 0xDFFF) return fault(error(Reason::LoneSurrogate));
  // Each half carries ten bits: for D83D and DE00 they are 0x3D and 0x200, so 0xF400 + 0x200 +
  // 0x10000 gives 0x1F600.
  utf8_append(*out, 0x10000 + ((static_cast<char32_t>(*n - 0xD800) << 10) | (*n2 - 0xDC00)));
  return {};
}

// Starts behind the opening quote and takes the closing one. Plain stretches are copied in one go,
// with escapes resolved between them. Invalid UTF-8 is remembered and reported at the closing
// quote, so a bad escape, a control character or the end of the text further on is reported in its
// place. After a fault `out` may hold a part of the string.
Step Text::string(std::string& out) {
  out.clear();
  bool bad_utf8 = false;
  size_t start = i_;
  // Each stretch can be checked by itself: a quote, a backslash or a control character inside a
  // multi-byte character breaks it anyway.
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
    if (i_ == s_.size()) return fault(error(Reason::EndInString));
    char c = s_[i_];
    if (c == '"') {
      segment();
      ++i_;
      if (bad_utf8) return fault(error(Reason::NotUtf8));
      return {};
    }
    if (c == '\\') {
      segment();
      ++i_;
      auto st = escape(&out);
      if (!st) return st;
      // The next stretch begins after the escape, so its raw spelling is not copied as well.
      start = i_;
      continue;
    }
    // Taken first, so that the column names the control character itself.
    ++i_;
    return fault(error(Reason::ControlCharacter));
  }
}

// The caller has taken the minus, which is why a negative number's text begins one byte back.
// Digits are summed as an integer as long as they fit; a point, an exponent or an overflow makes
// the number a Float, which is converted from its text at the end.
Read<Number> Text::number(bool positive) {
  size_t start = positive ? i_ : i_ - 1;
  if (i_ >= s_.size()) return fault(error(Reason::EndInValue));
  char first = s_[i_++];
  uint64_t sig = 0;
  bool is_float = false;
  bool nonzero = false;
  if (first == '0') {
    // "01" is refused at its second digit: a leading zero has to stand alone.
    if (is_digit(peek())) return fault(peek_error(Reason::BadNumber));
  } else if (first >= '1' && first <= '9') {
    sig = static_cast<uint64_t>(first - '0');
    nonzero = true;
    while (is_digit(peek())) {
      auto d = static_cast<uint64_t>(peek() - '0');
      // Tests whether sig * 10 + d still fits, without computing it. At 1844674407370955161 a
      // further 5 gives exactly UINT64_MAX and stays an integer, while a 6 makes it a Float. The
      // remaining digits are still taken.
      if (!is_float && sig > (UINT64_MAX - d) / 10) is_float = true;
      if (!is_float) sig = sig * 10 + d;
      eat();
    }
  } else {
    return fault(error(Reason::BadNumber));
  }
  if (peek() == '.') {
    eat();
    is_float = true;
    bool digit = false;
    while (is_digit(peek())) {
      // Remembers whether any digit before the exponent is non-zero, since a zero stays zero under
      // any exponent: "0e99999999999" is 0, not too large.
      if (peek() != '0') nonzero = true;
      eat();
      digit = true;
    }
    if (!digit) return fault(peek_error(peek() < 0 ? Reason::EndInValue : Reason::BadNumber));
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
    if (i_ >= s_.size()) return fault(error(Reason::EndInValue));
    if (!is_digit(s_[i_++])) return fault(error(Reason::BadNumber));
    int64_t exp = s_[i_ - 1] - '0';
    while (is_digit(peek())) {
      eat();
      exp = exp * 10 + (s_[i_ - 1] - '0');
      // Stopping here keeps `exp` far from the limit of int64_t, however many digits follow.
      if (exp > INT32_MAX) {
        // An exponent beyond any double: huge is an error, tiny is zero.
        if (nonzero && positive_exp) return fault(error(Reason::NumberTooLarge));
        while (is_digit(peek())) eat();
        // The remaining digits have been taken, so the caller goes on behind the number and not in
        // its middle.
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
      // Negated while still unsigned: for 2^63 this gives the smallest int64_t, which negating a
      // signed value could not reach without overflow.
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
  // The same code stands for too large and too small, and `v` is not set. overflows() tells them
  // apart: "1e400" is an error, "1e-400" becomes zero with its sign.
  if (r.ec == std::errc::result_out_of_range) {
    if (overflows(t)) return fault(error(Reason::NumberTooLarge));
    v = positive ? 0.0 : -0.0;
  } else if (std::isinf(v)) {
    return fault(error(Reason::NumberTooLarge));
  }
  n.f = v;
  return n;
}

// Names what stands at the cursor instead of the expected kind. Single values are read to their
// end, so a malformed one gives its own syntax error: "nulx" where a text is expected is a
// BadWord. Lists and objects are named by their bracket alone and not read. White space has to be
// skipped beforehand, as peek() looks at the very next byte.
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
      found = c == 'n' ? kNull : kBoolean;
      break;
    }
    case '"': {
      eat();
      std::string s;
      auto st = string(s);
      if (!st) return st.error();
      found = kText;
      break;
    }
    case '[': found = kList; break;
    case '{': found = kObject; break;
    default: {
      if (c != '-' && !is_digit(c)) return peek_error(Reason::NoValue);
      if (c == '-') eat();
      auto n = number(c != '-');
      if (!n) return n.error();
      found = found_text(*n);
    }
  }
  // Qualified, because inside the class the plain name means this method. fix() then adds the
  // position the free function cannot know.
  return fix(json::wrong_kind(found, expected));
}

// Numbers that are read over are checked for their form only, not their range.
Step Text::skip_number() {
  // The caller has taken the minus. "1e999999" passes here, although number() refuses it as too
  // large.
  if (i_ >= s_.size()) return fault(error(Reason::BadNumber));
  char c = s_[i_++];
  if (c == '0') {
    if (is_digit(peek())) return fault(peek_error(Reason::BadNumber));
  } else if (c >= '1' && c <= '9') {
    while (is_digit(peek())) eat();
  } else {
    return fault(error(Reason::BadNumber));
  }
  if (peek() == '.') {
    eat();
    bool digit = false;
    while (is_digit(peek())) {
      eat();
      digit = true;
    }
    if (!digit) return fault(peek_error(Reason::BadNumber));
  }
  if (peek() == 'e' || peek() == 'E') {
    eat();
    if (peek() == '+' || peek() == '-') eat();
    if (i_ >= s_.size() || !is_digit(s_[i_++])) return fault(error(Reason::BadNumber));
    while (is_digit(peek())) eat();
  }
  return {};
}

// Reads over one value without building it, iteratively: the only memory that grows
// with nesting is one byte per open bracket, and nesting is capped by enter().
Step Text::skip_value() {
  // `enclosing` is the bracket whose item or field is being read and `frames` holds those outside
  // it. Each round of the outer loop reads one single value or opens one bracket, then closes what
  // ends there, and for an object reads the next key. In "[1,[2]]" `frames` holds one "[" while
  // the 2 is read.
  std::string frames;
  char enclosing = 0;
  std::string scratch;
  for (;;) {
    int c = skip_ws();
    if (c < 0) return fault(peek_error(Reason::EndInValue));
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
        // As in string(), bad UTF-8 is reported only at the closing quote, so both readers find
        // the same fault first.
        bool bad = false;
        for (;;) {
          while (i_ < s_.size()) {
            auto b = static_cast<unsigned char>(s_[i_]);
            if (b == '"' || b == '\\' || b < 0x20) break;
            ++i_;
          }
          if (!bad && !utf8_valid(s_.substr(start, i_ - start))) bad = true;
          if (i_ == s_.size()) return fault(error(Reason::EndInString));
          if (s_[i_] == '"') {
            ++i_;
            if (bad) return fault(error(Reason::NotUtf8));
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
          return fault(error(Reason::ControlCharacter));
        }
        break;
      }
      case '[':
      case '{': {
        auto st = enter();
        if (!st) return st;
        // The outer bracket is put away before the new one takes its place. The outermost has
        // nothing outside it, which is how an empty `frames` later means that the whole value is
        // done.
        if (enclosing) frames += enclosing;
        enclosing = 0;
        eat();
        frame = static_cast<char>(c);
        break;
      }
      default: {
        if (c != '-' && !is_digit(c)) return fault(peek_error(Reason::NoValue));
        if (c == '-') eat();
        auto st = skip_number();
        if (!st) return st;
      }
    }

    bool accept_comma = true;
    if (frame) {
      // Right behind an opening bracket a comma is not accepted but the closing bracket is, so
      // "[]" ends here and "[,1]" fails in the next round as a missing value.
      accept_comma = false;
    } else if (enclosing) {
      frame = enclosing;
      enclosing = 0;
    } else if (!frames.empty()) {
      frame = frames.back();
      frames.pop_back();
    } else {
      // A single value outside any bracket was all there was to read.
      return {};
    }

    for (;;) {
      int p = skip_ws();
      if (p == ',' && accept_comma) {
        eat();
        break;
      }
      // The closing bracket has to match its opening one: "[1}" is reported as a missing comma or
      // "]".
      bool closes = (p == ']' && frame == '[') || (p == '}' && frame == '{');
      if (!closes) {
        if (p < 0) return fault(peek_error(frame == '[' ? Reason::EndInList : Reason::EndInObject));
        // After an item a comma or the closing bracket was due. Directly after an opening bracket
        // any other byte is the start of the first item or key, and is judged there.
        if (accept_comma)
          return fault(peek_error(frame == '[' ? Reason::NoListCommaOrEnd : Reason::NoObjectCommaOrEnd));
        break;
      }
      eat();
      leave();
      if (frames.empty()) return {};
      // The closed list or object now counts as a finished item of the one around it, so a comma
      // may follow, and several brackets can close in a row.
      frame = frames.back();
      frames.pop_back();
      accept_comma = true;
    }

    if (frame == '{') {
      int p = skip_ws();
      if (p != '"') return fault(peek_error(p < 0 ? Reason::EndInObject : Reason::KeyNotString));
      eat();
      // Keys are read in full even here, so a lone surrogate is refused in a key but not in a
      // string value that is read over.
      auto st = string(scratch);
      if (!st) return st;
      p = skip_ws();
      if (p != ':') return fault(peek_error(p < 0 ? Reason::EndInObject : Reason::NoColon));
      eat();
    }
    enclosing = frame;
  }
}

// True means that an item follows and the cursor stands at it. The closing "]" is left for
// seq_end. `first` must start as true and belong to one list only, as it decides whether a comma
// is due.
Read<bool> Text::seq_next(bool& first) {
  int c = skip_ws();
  if (c < 0) return fault(peek_error(Reason::EndInList));
  if (c == ']') return false;
  if (first) {
    // The byte is not looked at further: in "[,1]" the item's own reader refuses the comma.
    first = false;
    return true;
  }
  if (c != ',') return fault(peek_error(Reason::NoListCommaOrEnd));
  eat();
  c = skip_ws();
  if (c == ']') return fault(peek_error(Reason::TrailingComma));
  if (c < 0) return fault(peek_error(Reason::EndInValue));
  return true;
}

// Besides the usual "]" this meets whatever is left when the items' reader stopped early, and says
// whether that is a trailing comma or further content.
Step Text::seq_end() {
  int c = skip_ws();
  if (c == ']') {
    eat();
    return {};
  }
  if (c == ',') {
    eat();
    // skip_ws() runs before peek_error() looks at the cursor, so the position is that of the byte
    // after the comma and its white space.
    return fault(peek_error(skip_ws() == ']' ? Reason::TrailingComma : Reason::TrailingContent));
  }
  return fault(peek_error(c < 0 ? Reason::EndInList : Reason::TrailingContent));
}

// On true the key is read and the cursor stands before the colon, so map_colon() has to follow.
// The closing "}" is left for map_end. `first` works as in seq_next.
Read<bool> Text::map_next_key(bool& first, std::string& key) {
  int c = skip_ws();
  if (c == '}') return false;
  if (c == ',' && !first) {
    eat();
    c = skip_ws();
  } else if (c >= 0) {
    if (!first) return fault(peek_error(Reason::NoObjectCommaOrEnd));
    // A comma before the first key also comes this way and is refused below as a key that is not a
    // string.
    first = false;
  } else {
    return fault(peek_error(Reason::EndInObject));
  }
  if (c == '"') {
    eat();
    auto st = string(key);
    if (!st) return fault(st.error());
    return true;
  }
  // An empty object has already returned above, so a "}" here can only follow a comma.
  if (c == '}') return fault(peek_error(Reason::TrailingComma));
  return fault(peek_error(c < 0 ? Reason::EndInValue : Reason::KeyNotString));
}

Step Text::map_colon() {
  int c = skip_ws();
  if (c == ':') {
    eat();
    return {};
  }
  return fault(peek_error(c < 0 ? Reason::EndInObject : Reason::NoColon));
}

Step Text::map_end() {
  int c = skip_ws();
  if (c == '}') {
    eat();
    return {};
  }
  // Unlike seq_end this does not take the comma, so the position is the comma's own.
  if (c == ',') return fault(peek_error(Reason::TrailingComma));
  return fault(peek_error(c < 0 ? Reason::EndInObject : Reason::TrailingContent));
}

Step Text::end() {
  if (skip_ws() >= 0) return fault(peek_error(Reason::TrailingContent));
  return {};
}

// ---- kinds that need no template --------------------------------------------------------

Read<Number> read_number_text(Text& in) {
  // The end is checked before the kind, here and in the readers below, because wrong_kind would
  // report it as NoValue.
  int c = in.skip_ws();
  if (c < 0) return fault(in.peek_error(Reason::EndInValue));
  if (c == '-') {
    in.eat();
    return in.number(false);
  }
  // Floats pass as well; integer_in_range refuses them once the field's range is known.
  if (is_digit(c)) return in.number(true);
  return fault(in.wrong_kind(kInteger));
}

Step Codec<std::string>::read(Text& in, std::string& out) {
  int c = in.skip_ws();
  if (c < 0) return fault(in.peek_error(Reason::EndInValue));
  if (c != '"') return fault(in.wrong_kind(kText));
  in.eat();
  return in.string(out);
}

Step Codec<std::string>::read(const Value& v, std::string& out) {
  if (!v.is_string()) return fault(wrong_kind(found_text(v), kText));
  out = v.get_ref<const std::string&>();
  return {};
}

Step Codec<bool>::read(Text& in, bool& out) {
  int c = in.skip_ws();
  if (c < 0) return fault(in.peek_error(Reason::EndInValue));
  if (c != 't' && c != 'f') return fault(in.wrong_kind(kBoolean));
  in.eat();
  auto st = in.ident(c == 't' ? "rue" : "alse");
  if (!st) return st;
  out = c == 't';
  return {};
}

Step Codec<bool>::read(const Value& v, bool& out) {
  if (!v.is_boolean()) return fault(wrong_kind(found_text(v), kBoolean));
  out = v.get<bool>();
  return {};
}

// On success the bracket is taken and one level is counted, and close_text has to follow whether
// the inside could be read or not. After a fault it must not be called.
Step open_text(Text& in, int open, std::string_view expected) {
  int c = in.skip_ws();
  if (c < 0) return fault(in.peek_error(Reason::EndInValue));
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

// Fills a map of its own and hands it over at the end, so `out` keeps its old content after any
// fault.
Step Codec<TextMap>::read(Text& in, TextMap& out) {
  auto st = open_text(in, '{', kObject);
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
      // The value's reader does not know its key, so it is added here: for {"to":5} the path is
      // "to".
      if (!c) return fault(under(std::move(c.error()), key));
      // Of two fields with the same key the later one stays, without a fault.
      m.insert_or_assign(key, std::move(value));
    }
  }();
  st = close_text(in, '{', std::move(inner));
  if (!st) return st;
  out = std::move(m);
  return {};
}

// Follows the text reader in its results: the last of equal keys stays and `out` changes only on
// success. Errors carry the key but no line or column.
Step Codec<TextMap>::read(const Value& v, TextMap& out) {
  if (!v.is_object()) return fault(wrong_kind(found_text(v), kObject));
  TextMap m;
  for (const auto& [key, value] : v.items()) {
    std::string s;
    auto st = Codec<std::string>::read(value, s);
    if (!st) return fault(under(std::move(st.error()), key));
    m.insert_or_assign(key, std::move(s));
  }
  out = std::move(m);
  return {};
}

// ---- whole values -------------------------------------------------------------------------

Step Text::value(Value& out) {
  int c = skip_ws();
  if (c < 0) return fault(peek_error(Reason::EndInValue));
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
          // Passed on without under(), so a fault in a whole value carries its line and column but
          // no path.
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
      // Points into `out`, which must not be assigned again while fields are being added; each
      // field is therefore read into an `item` of its own.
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
      // Any kind is welcome here, so there is no expected kind to name and wrong_kind is not used.
      if (c != '-' && !is_digit(c)) return fault(peek_error(Reason::NoValue));
      if (c == '-') eat();
      auto n = number(c != '-');
      if (!n) return fault(n.error());
      // Each kind is stored in the Value's matching number type, so number_of later gets back the
      // same kind.
      switch (n->kind) {
        case Number::Unsigned: out = n->u; break;
        case Number::Signed: out = n->i; break;
        default: out = n->f;
      }
      return {};
    }
  }
}

// Exactly one value with nothing but white space around it: "1 2" is refused as trailing content
// at column 3. The value is returned only when both steps succeed.
Read<Value> parse_value(std::string_view text) {
  Text in(text);
  Value v;
  auto st = in.value(v);
  if (!st) return fault(st.error());
  st = in.end();
  if (!st) return fault(st.error());
  return v;
}

// The argument's name goes in front of the path, so a fault in field "b" of argument "a" speaks of
// "a.b". The command's name is cleaned too, as it is quoted like foreign text.
std::string invalid_args(std::string_view key, std::string_view command, Error e) {
  e = under(std::move(e), key);
  return error_text(e, "argument", "príkazu „" + outside_words(command) + "“");
}

// Does not stop at the first match: Text::value keeps repeated keys, and here the last one counts,
// as in the TextMap readers. The result points into `args` and is valid only while that lives
// unchanged; null means the key is absent or `args` is no object.
const Value* find_arg(const Value& args, std::string_view key) {
  if (!args.is_object()) return nullptr;
  const Value* found = nullptr;
  for (const auto& [k, v] : args.get_ref<const Value::object_t&>()) {
    if (k == key) found = &v;
  }
  return found;
}

}  // namespace tarvion::json

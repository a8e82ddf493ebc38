// Strict JSON reading for stored documents and command arguments.
//
// A record is declared once and then reads from two sources with the same error texts:
// stored text (one pass, errors name their line and column) and an already parsed
// nlohmann::ordered_json value (command arguments, errors without a position). Writing
// lives in json_write.hpp and uses the same declaration.
//
//   struct Sample { std::string id; uint32_t uid = 0; bool seen = false; };
//
//   template <> struct tarvion::json::Record<Sample> {
//     static constexpr std::string_view name = "Sample";  // the developer's name, never shown
//     static Sample absent() { return {}; }  // optional: values of absent members, default R{}
//     static constexpr auto members = std::tuple{
//         json::req("id", &Sample::id),      // required: "chýba pole „id“"
//         json::req("uid", &Sample::uid),
//         json::opt("seen", &Sample::seen)};  // takes absent().seen when missing
//   };
//
//   json::Read<Sample> a = json::from_text<Sample>(R"({"id":"x","uid":5})");
//   json::Read<Sample> b = json::from_value<Sample>(parsed);   // same texts, no position
//   if (!a) return fail(json::json_error_into_core(a.error()));
//
// Command arguments (the dispatch's object of named arguments):
//
//   auto uid = json::arg<uint32_t>(args, "get_message", "uid");
//   auto url = json::arg<std::optional<std::string>>(args, "sync_setup", "url");  // absent/null: none
//   if (!uid) return uid.error();  // "argument „uid“ príkazu „get_message“ má byť celé číslo, nie text"
//
// An error is a reason and a place (the member path, and in stored text the line and
// column); error_text() says both in Tarvion's own Slovak words. A value read is never
// repeated in the text, except a name that is not one of an enum's names (quoted).
//
// Supported member kinds: std::string, bool, every integer type, std::vector<T>,
// std::map<std::string, std::string>, std::optional<T> (null or absent is none), declared
// records, and enums with an EnumNames<E> table (written as strings).
//
// Rules common to all records: an object is read by key (unknown keys are read over and
// dropped, a repeated key fails, the first missing required key in declaration order
// fails); an array is read by position (it may end after the last required member; too
// many elements fail). null is a value of no kind but std::optional. Nesting deeper than
// 127 arrays/objects fails (Reason::TooDeep), also inside skipped values, so hostile text
// never exhausts the stack.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/core_error.hpp"

namespace tarvion::json {

using Value = nlohmann::ordered_json;

// What was wrong. The first group is found by the text reader alone (with a position),
// the second by the readers of kinds and records (from both sources).
enum class Reason : uint8_t {
  EndInValue,
  EndInList,
  EndInObject,
  EndInString,
  NoColon,
  NoListCommaOrEnd,
  NoObjectCommaOrEnd,
  BadWord,
  NoValue,
  KeyNotString,
  BadEscape,
  BadNumber,
  NumberTooLarge,
  NotUtf8,
  ControlCharacter,
  LoneSurrogate,
  NoSecondSurrogate,
  TrailingComma,
  TrailingContent,
  TooDeep,
  WrongKind,    // found: the kind read; expected: the kind wanted
  OutOfRange,   // found: the number; expected: "od 0 do 255"
  TooFew,       // count: elements there; limit: the fewest allowed
  TooMany,      // count: elements there; limit: the most allowed
  NotOneKey,    // count: keys there
  Missing,      // path: the missing member
  Repeated,     // path: the repeated member
  UnknownName,  // found: the name read; expected: the names allowed, quoted
  NoShape,      // none of the shapes a value may take
};

// A reading failure. `path` is where in the document ("items[2].href", "" for the whole
// value); `line` is 0 when the source has no positions.
struct Error {
  Reason reason = Reason::NoValue;
  std::string path;
  std::string found;
  std::string expected;
  size_t count = 0;
  size_t limit = 0;
  size_t line = 0;
  size_t column = 0;
};

// What and where, in one Slovak phrase: "pole „to“ má byť zoznam, nie text",
// "chýba pole „subject“", "neznámy formát čísla (riadok 3, stĺpec 7)".
std::string error_text(const Error& e);
// The same with the path named as `noun` „path“ followed by `owner`: the dispatch says
// "argument „uid“ príkazu „get_message“".
std::string error_text(const Error& e, std::string_view noun, std::string_view owner);
// How a peer's reply that is not the expected record reads, the same for every HTTP peer:
// the row's sentence, then what and where.
std::string reply_read_error_text(const Error& e);
// An Other error of the row ReplyUnreadable whose text is reply_read_error_text(e).
CoreError reply_read_error(const Error& e);
// JsonUnreadable with error_text(e) filled in.
CoreError json_error_into_core(const Error& e);
// `e` placed under member `key` of its enclosing record or map.
Error under(Error e, std::string_view key);
// `e` placed under element `index` of its enclosing list.
Error under(Error e, size_t index);

template <class T>
using Read = std::expected<T, Error>;
using Step = std::expected<void, Error>;

inline std::unexpected<Error> fault(Error e) { return std::unexpected(std::move(e)); }

// Errors without a position; a text reader gives them the place where reading stopped.
Error wrong_kind(std::string_view found, std::string_view expected);
Error out_of_range(std::string_view found, int64_t min, uint64_t max);
Error too_few(size_t count, size_t limit);
Error too_many(size_t count, size_t limit);
Error not_one_key(size_t count);
Error missing_field(std::string_view key);
Error duplicate_field(std::string_view key);
Error unknown_variant(std::string_view variant, const std::vector<std::string_view>& expected);
Error no_shape();

// The kind of a value as an error names it: "null", "pravdivostná hodnota", "celé číslo",
// "desatinné číslo", "text", "zoznam", "objekt".
std::string found_text(const Value& v);

// The kinds a reader wants, as error texts name them.
inline constexpr std::string_view kText = "text";
inline constexpr std::string_view kBoolean = "pravdivostná hodnota";
inline constexpr std::string_view kInteger = "celé číslo";
inline constexpr std::string_view kList = "zoznam";
inline constexpr std::string_view kObject = "objekt";
inline constexpr std::string_view kNull = "null";

// A number as the text reader found it.
struct Number {
  enum Kind { Unsigned, Signed, Float } kind = Unsigned;
  uint64_t u = 0;
  int64_t i = 0;
  double f = 0;
};
std::string found_text(const Number& n);
Number number_of(const Value& v);  // v must be a number

// One pass over stored text. The value readers below drive it; records never see it.
class Text {
 public:
  explicit Text(std::string_view text) : s_(text) {}

  int peek() const { return i_ < s_.size() ? static_cast<unsigned char>(s_[i_]) : -1; }
  void eat() { ++i_; }
  // Skips white space and peeks at the next byte; -1 at the end.
  int skip_ws();

  Error error(Reason reason) const;       // at the last byte read
  Error peek_error(Reason reason) const;  // at the next byte
  // Gives a position-less error the current position.
  Error fix(Error e) const;

  // The value at hand is of the wrong kind: reads it (to name it) and fails.
  Error wrong_kind(std::string_view expected);
  Step ident(std::string_view rest);                 // the rest of null/true/false
  Step string(std::string& out);                     // after the opening quote
  Read<Number> number(bool positive);                // after '-' when negative
  Step skip_value();                                 // any value, read over and dropped
  Step value(Value& out);                            // any value, kept (repeated keys kept)

  // Arrays and objects. enter() before eating the bracket, leave() after the contents.
  Step enter();
  void leave() { ++depth_; }
  Read<bool> seq_next(bool& first);
  Step seq_end();
  Read<bool> map_next_key(bool& first, std::string& key);
  Step map_colon();
  Step map_end();
  // After the document: only white space may follow.
  Step end();

 private:
  Error at(size_t index, Reason reason) const;
  Step escape(std::string* out);
  Read<uint16_t> hex4();
  Step skip_number();

  std::string_view s_;
  size_t i_ = 0;
  int depth_ = 128;
};

// ---- record declarations -------------------------------------------------------------

template <class R, class T>
struct Member {
  std::string_view key;
  T R::*ptr;
  bool required;
};
template <class R, class T>
constexpr Member<R, T> req(std::string_view key, T R::*ptr) {
  return {key, ptr, true};
}
template <class R, class T>
constexpr Member<R, T> opt(std::string_view key, T R::*ptr) {
  return {key, ptr, false};
}

// Specialise for every record (see the example at the top).
template <class R>
struct Record;

template <class R>
concept Declared = requires { Record<R>::members; Record<R>::name; };

// Specialise for enums written as strings:
//   template <> struct EnumNames<Security> {
//     static constexpr std::array names{std::pair{std::string_view("tls"), Security::ImplicitTls}, …};
//   };
template <class E>
struct EnumNames;

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires { EnumNames<E>::names; };

template <class R>
R absent_record() {
  if constexpr (requires { Record<R>::absent(); }) {
    return Record<R>::absent();
  } else {
    return R{};
  }
}

template <class R>
constexpr size_t member_count = std::tuple_size_v<std::remove_cvref_t<decltype(Record<R>::members)>>;

// ---- value readers -------------------------------------------------------------------

template <class T>
struct Codec;

template <>
struct Codec<std::string> {
  static Step read(Text& in, std::string& out);
  static Step read(const Value& v, std::string& out);
};

template <>
struct Codec<bool> {
  static Step read(Text& in, bool& out);
  static Step read(const Value& v, bool& out);
};

// Checks a number against an integer kind from `min` to `max`.
Step integer_in_range(const Number& n, int64_t min, uint64_t max, uint64_t& bits);
Read<Number> read_number_text(Text& in);

template <class T>
  requires std::integral<T> && (!std::same_as<T, bool>)
struct Codec<T> {
  static Step check(const Number& n, T& out) {
    uint64_t bits = 0;
    auto st = integer_in_range(n, static_cast<int64_t>(std::numeric_limits<T>::min()),
                               static_cast<uint64_t>(std::numeric_limits<T>::max()), bits);
    if (!st) return st;
    out = static_cast<T>(bits);
    return {};
  }
  static Step read(Text& in, T& out) {
    auto n = read_number_text(in);
    if (!n) return fault(n.error());
    auto st = check(*n, out);
    if (!st) return fault(in.fix(st.error()));
    return {};
  }
  static Step read(const Value& v, T& out) {
    if (!v.is_number()) return fault(wrong_kind(found_text(v), kInteger));
    return check(number_of(v), out);
  }
};

template <class T>
struct Codec<std::optional<T>> {
  static Step read(Text& in, std::optional<T>& out) {
    if (in.skip_ws() == 'n') {
      in.eat();
      auto st = in.ident("ull");
      if (!st) return st;
      out.reset();
      return {};
    }
    T value{};
    auto st = Codec<T>::read(in, value);
    if (!st) return st;
    out = std::move(value);
    return {};
  }
  static Step read(const Value& v, std::optional<T>& out) {
    if (v.is_null()) {
      out.reset();
      return {};
    }
    T value{};
    auto st = Codec<T>::read(v, value);
    if (!st) return st;
    out = std::move(value);
    return {};
  }
};

// Opens an array or object for a reader that wants `open`; fails as a wrong kind otherwise.
Step open_text(Text& in, int open, std::string_view expected);
// Closes it: `inner` is the contents' result, which wins over a fault of the closing.
Step close_text(Text& in, int open, Step inner);

template <class T>
struct Codec<std::vector<T>> {
  static Step read(Text& in, std::vector<T>& out) {
    auto st = open_text(in, '[', kList);
    if (!st) return st;
    std::vector<T> items;
    auto inner = [&]() -> Step {
      bool first = true;
      for (;;) {
        auto more = in.seq_next(first);
        if (!more) return fault(more.error());
        if (!*more) return {};
        T item{};
        auto r = Codec<T>::read(in, item);
        if (!r) return fault(under(std::move(r.error()), items.size()));
        items.push_back(std::move(item));
      }
    }();
    st = close_text(in, '[', std::move(inner));
    if (!st) return st;
    out = std::move(items);
    return {};
  }
  static Step read(const Value& v, std::vector<T>& out) {
    if (!v.is_array()) return fault(wrong_kind(found_text(v), kList));
    std::vector<T> items;
    items.reserve(v.size());
    for (const auto& e : v) {
      T item{};
      auto r = Codec<T>::read(e, item);
      if (!r) return fault(under(std::move(r.error()), items.size()));
      items.push_back(std::move(item));
    }
    out = std::move(items);
    return {};
  }
};

// Text to text; a repeated key keeps its later value.
using TextMap = std::map<std::string, std::string>;

template <>
struct Codec<TextMap> {
  static Step read(Text& in, TextMap& out);
  static Step read(const Value& v, TextMap& out);
};

template <NamedEnum E>
struct Codec<E> {
  static std::vector<std::string_view> names() {
    std::vector<std::string_view> n;
    for (const auto& [name, value] : EnumNames<E>::names) n.push_back(name);
    return n;
  }
  static Step pick(const std::string& s, E& out) {
    for (const auto& [name, value] : EnumNames<E>::names) {
      if (name == s) {
        out = value;
        return {};
      }
    }
    return fault(unknown_variant(s, names()));
  }
  static Step read(Text& in, E& out) {
    int c = in.skip_ws();
    if (c < 0) return fault(in.peek_error(Reason::EndInValue));
    if (c != '"') return fault(in.peek_error(Reason::NoValue));
    in.eat();
    std::string s;
    auto st = in.string(s);
    if (!st) return st;
    st = pick(s, out);
    if (!st) return fault(in.fix(st.error()));
    return {};
  }
  static Step read(const Value& v, E& out) {
    if (!v.is_string()) return fault(wrong_kind(found_text(v), kText));
    return pick(v.get_ref<const std::string&>(), out);
  }
};

namespace detail {

template <class R, class F, size_t... I>
void each_member(F&& f, std::index_sequence<I...>) {
  (f(std::integral_constant<size_t, I>{}, std::get<I>(Record<R>::members)), ...);
}
template <class R, class F>
void each_member(F&& f) {
  each_member<R>(std::forward<F>(f), std::make_index_sequence<member_count<R>>{});
}

template <class R>
constexpr size_t kNoMember = static_cast<size_t>(-1);

template <class R>
size_t member_index(std::string_view key) {
  size_t found = kNoMember<R>;
  each_member<R>([&](auto i, const auto& m) {
    if (found == kNoMember<R> && m.key == key) found = i;
  });
  return found;
}

// Reads member `index` of `r` from `src` (text or value).
template <class R, class Src>
Step read_member(size_t index, Src& src, R& r) {
  Step st;
  each_member<R>([&](auto i, const auto& m) {
    if (i == index) {
      using T = std::remove_cvref_t<decltype(r.*(m.ptr))>;
      st = Codec<T>::read(src, r.*(m.ptr));
      if (!st) st = fault(under(std::move(st.error()), m.key));
    }
  });
  return st;
}

template <class R>
Step first_missing(const std::array<bool, member_count<R>>& seen) {
  Step st;
  each_member<R>([&](auto i, const auto& m) {
    if (st && m.required && !seen[i]) st = fault(missing_field(m.key));
  });
  return st;
}

// How many elements a record read by position needs: up to its last required member.
template <class R>
size_t required_prefix() {
  size_t n = 0;
  each_member<R>([&](auto i, const auto& m) {
    if (m.required) n = i + 1;
  });
  return n;
}

template <class R, class Next>
Step positional(Next&& next) {
  // next(i) yields true when element i is there and was read into r, false when the
  // array ended, or a fault.
  Step st;
  bool ended = false;
  each_member<R>([&](auto i, const auto& m) {
    if (!st || ended) {
      if (st && ended && m.required) st = fault(too_few(i, required_prefix<R>()));
      return;
    }
    auto got = next(static_cast<size_t>(i));
    if (!got) {
      st = fault(got.error());
    } else if (!*got) {
      ended = true;
      if (m.required) st = fault(too_few(i, required_prefix<R>()));
    }
  });
  return st;
}

}  // namespace detail

template <Declared R>
struct Codec<R> {
  static Step read(Text& in, R& out) {
    int c = in.skip_ws();
    if (c < 0) return fault(in.peek_error(Reason::EndInValue));
    if (c != '[' && c != '{') return fault(in.wrong_kind(kObject));
    auto st = in.enter();
    if (!st) return st;
    in.eat();
    R r = absent_record<R>();
    Step inner = c == '[' ? by_position(in, r) : by_key(in, r);
    in.leave();
    Step end = c == '[' ? in.seq_end() : in.map_end();
    if (!inner) return fault(in.fix(inner.error()));
    if (!end) return end;
    out = std::move(r);
    return {};
  }

  static Step read(const Value& v, R& out) {
    R r = absent_record<R>();
    if (v.is_array()) {
      auto st = detail::positional<R>([&](size_t i) -> Read<bool> {
        if (i >= v.size()) return false;
        auto e = detail::read_member<R>(i, v[i], r);
        if (!e) return fault(e.error());
        return true;
      });
      if (!st) return st;
      if (v.size() > member_count<R>) return fault(too_many(v.size(), member_count<R>));
    } else if (v.is_object()) {
      std::array<bool, member_count<R>> seen{};
      for (const auto& [key, value] : v.items()) {
        size_t idx = detail::member_index<R>(key);
        if (idx == detail::kNoMember<R>) continue;
        if (seen[idx]) return fault(duplicate_field(key));
        seen[idx] = true;
        auto st = detail::read_member<R>(idx, value, r);
        if (!st) return st;
      }
      auto st = detail::first_missing<R>(seen);
      if (!st) return st;
    } else {
      return fault(wrong_kind(found_text(v), kObject));
    }
    out = std::move(r);
    return {};
  }

 private:
  static Step by_position(Text& in, R& r) {
    bool first = true;
    return detail::positional<R>([&](size_t i) -> Read<bool> {
      auto more = in.seq_next(first);
      if (!more || !*more) return more;
      auto st = detail::read_member<R>(i, in, r);
      if (!st) return fault(st.error());
      return true;
    });
  }

  static Step by_key(Text& in, R& r) {
    std::array<bool, member_count<R>> seen{};
    bool first = true;
    std::string key;
    for (;;) {
      auto more = in.map_next_key(first, key);
      if (!more) return fault(more.error());
      if (!*more) break;
      size_t idx = detail::member_index<R>(key);
      if (idx != detail::kNoMember<R> && seen[idx]) return fault(duplicate_field(key));
      auto st = in.map_colon();
      if (!st) return st;
      if (idx == detail::kNoMember<R>) {
        st = in.skip_value();
      } else {
        seen[idx] = true;
        st = detail::read_member<R>(idx, in, r);
      }
      if (!st) return st;
    }
    return detail::first_missing<R>(seen);
  }
};

// ---- entry points ----------------------------------------------------------------------

// Reads one whole document; only white space may follow it.
template <class T>
Read<T> from_text(std::string_view text) {
  Text in(text);
  T out{};
  auto st = Codec<T>::read(in, out);
  if (!st) return fault(st.error());
  st = in.end();
  if (!st) return fault(st.error());
  return out;
}

template <class T>
Read<T> from_value(const Value& v) {
  T out{};
  auto st = Codec<T>::read(v, out);
  if (!st) return fault(st.error());
  return out;
}

// Parses text into a value by the same syntax rules, positions and depth limit. A key
// repeated in one object is kept as a second entry (nlohmann's find() sees the first), so
// that record readers can refuse it; maps and arg() take the later one.
Read<Value> parse_value(std::string_view text);

// `e` said of argument `key` of `command`: "argument „uid“ príkazu „get_message“ má byť …".
std::string invalid_args(std::string_view key, std::string_view command, Error e);

// The last entry named `key` of an object, or nullptr.
const Value* find_arg(const Value& args, std::string_view key);

// Reads the named argument `key` of `command`. A missing key fails ("chýba argument „key“
// príkazu „command“") unless T is a std::optional (then absent and null are none). The
// error is what the dispatch says after its sentence.
template <class T>
std::expected<T, std::string> arg(const Value& args, std::string_view command, std::string_view key) {
  const Value* v = find_arg(args, key);
  if (v == nullptr) {
    if constexpr (requires(T t) { t.reset(); t.has_value(); }) {
      return T{};
    } else {
      return std::unexpected(invalid_args(key, command, missing_field({})));
    }
  }
  auto r = from_value<T>(*v);
  if (!r) return std::unexpected(invalid_args(key, command, std::move(r.error())));
  return std::move(*r);
}

}  // namespace tarvion::json

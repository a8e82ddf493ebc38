// Strict JSON reading for stored documents and command arguments.
//
// A record is declared once and then reads from two sources with the same error texts:
// stored text (one pass, errors end in " at line L column C") and an already parsed
// nlohmann::ordered_json value (command arguments, errors without a position). Writing
// lives in json_write.hpp and uses the same declaration.
//
//   struct Sample { std::string id; uint32_t uid = 0; bool seen = false; };
//
//   template <> struct tarvion::json::Record<Sample> {
//     static constexpr std::string_view name = "Sample";  // errors say "struct Sample"
//     static Sample absent() { return {}; }  // optional: values of absent members, default R{}
//     static constexpr auto members = std::tuple{
//         json::req("id", &Sample::id),      // required: "missing field `id`"
//         json::req("uid", &Sample::uid),
//         json::opt("seen", &Sample::seen)};  // takes absent().seen when missing
//   };
//
//   json::Read<Sample> a = json::from_text<Sample>(R"({"id":"x","uid":5})");
//   json::Read<Sample> b = json::from_value<Sample>(parsed);   // same texts, no position
//   if (!a) return fail(json::json_error_into_core(a.error()));   // Other("JSON: …")
//
// Command arguments (the dispatch's object of named arguments):
//
//   auto uid = json::arg<uint32_t>(args, "get_message", "uid");
//   auto url = json::arg<std::optional<std::string>>(args, "sync_setup", "url");  // absent/null: none
//   if (!uid) return uid.error();  // "invalid args `uid` for command `get_message`: …"
//
// Supported member kinds: std::string, bool, every integer type (named u8 … i64 in errors),
// std::vector<T>, std::map<std::string, std::string>, std::optional<T> (null or absent is
// none), declared records, and enums with an EnumNames<E> table (written as strings).
//
// Rules common to all records: an object is read by key (unknown keys are read over and
// dropped, a repeated key fails, the first missing required key in declaration order
// fails); an array is read by position (it may end after the last required member; too
// many elements fail). null is a value of no kind but std::optional. Nesting deeper than
// 127 arrays/objects fails with "recursion limit exceeded", also inside skipped values,
// so hostile text never exhausts the stack.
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

// A reading failure. `line` is 0 when the source has no positions.
struct Error {
  std::string message;
  size_t line = 0;
  size_t column = 0;
};

// The message, followed by " at line L column C" when it has a position.
std::string error_text(const Error& e);
// "Failed to read JSON: " + error_text(e), quoted after the row's Slovak sentence: how a peer's reply that is not the expected
// record reads, the same for every HTTP peer.
std::string reply_read_error_text(const Error& e);
// Other("JSON: " + error_text(e)).
CoreError json_error_into_core(const Error& e);

template <class T>
using Read = std::expected<T, Error>;
using Step = std::expected<void, Error>;

inline std::unexpected<Error> fault(Error e) { return std::unexpected(std::move(e)); }

// Errors without a position; a text reader gives them the place where reading stopped.
Error invalid_type(std::string_view found, std::string_view expected);
Error invalid_value(std::string_view found, std::string_view expected);
Error invalid_length(size_t length, std::string_view expected);
Error missing_field(std::string_view key);
Error duplicate_field(std::string_view key);
Error unknown_variant(std::string_view variant, const std::vector<std::string_view>& expected);

// How an error names a value it did not expect: "null", "boolean `true`", "integer `5`",
// "floating point `1.0`", "string \"x\"", "sequence", "map".
std::string found_text(const Value& v);

// A number as the text reader found it.
struct Number {
  enum Kind { Unsigned, Signed, Float } kind = Unsigned;
  uint64_t u = 0;
  int64_t i = 0;
  double f = 0;
};
std::string found_text(const Number& n);
Number number_of(const Value& v);  // v must be a number
// The shortest text that reads back as `v`, always with a point or an exponent ("1.0",
// "1e20", "-0.0").
std::string float_text(double v);

// One pass over stored text. The value readers below drive it; records never see it.
class Text {
 public:
  explicit Text(std::string_view text) : s_(text) {}

  int peek() const { return i_ < s_.size() ? static_cast<unsigned char>(s_[i_]) : -1; }
  void eat() { ++i_; }
  // Skips white space and peeks at the next byte; -1 at the end.
  int skip_ws();

  Error error(std::string_view message) const;       // at the last byte read
  Error peek_error(std::string_view message) const;  // at the next byte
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
  Error at(size_t index, std::string_view message) const;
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
std::string record_name() {
  return "struct " + std::string(Record<R>::name);
}

template <class R>
constexpr size_t member_count = std::tuple_size_v<std::remove_cvref_t<decltype(Record<R>::members)>>;

template <class R>
std::string record_length_text() {
  return record_name<R>() + " with " + std::to_string(member_count<R>) + " elements";
}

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

// Checks a number against an integer kind; `name` is "u32", "i64" ….
Step integer_in_range(const Number& n, std::string_view name, int64_t min, uint64_t max, uint64_t& bits);
Read<Number> read_number_text(Text& in, std::string_view name);

template <class T>
constexpr std::string_view integer_name() {
  constexpr bool s = std::is_signed_v<T>;
  switch (sizeof(T)) {
    case 1: return s ? "i8" : "u8";
    case 2: return s ? "i16" : "u16";
    case 4: return s ? "i32" : "u32";
    default: return s ? "i64" : "u64";
  }
}

template <class T>
  requires std::integral<T> && (!std::same_as<T, bool>)
struct Codec<T> {
  static Step check(const Number& n, T& out) {
    uint64_t bits = 0;
    auto st = integer_in_range(n, integer_name<T>(), static_cast<int64_t>(std::numeric_limits<T>::min()),
                               static_cast<uint64_t>(std::numeric_limits<T>::max()), bits);
    if (!st) return st;
    out = static_cast<T>(bits);
    return {};
  }
  static Step read(Text& in, T& out) {
    auto n = read_number_text(in, integer_name<T>());
    if (!n) return fault(n.error());
    auto st = check(*n, out);
    if (!st) return fault(in.fix(st.error()));
    return {};
  }
  static Step read(const Value& v, T& out) {
    if (!v.is_number()) return fault(invalid_type(found_text(v), integer_name<T>()));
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
    auto st = open_text(in, '[', "a sequence");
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
        if (!r) return r;
        items.push_back(std::move(item));
      }
    }();
    st = close_text(in, '[', std::move(inner));
    if (!st) return st;
    out = std::move(items);
    return {};
  }
  static Step read(const Value& v, std::vector<T>& out) {
    if (!v.is_array()) return fault(invalid_type(found_text(v), "a sequence"));
    std::vector<T> items;
    items.reserve(v.size());
    for (const auto& e : v) {
      T item{};
      auto r = Codec<T>::read(e, item);
      if (!r) return r;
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
    if (c < 0) return fault(in.peek_error("EOF while parsing a value"));
    if (c != '"') return fault(in.peek_error("expected value"));
    in.eat();
    std::string s;
    auto st = in.string(s);
    if (!st) return st;
    st = pick(s, out);
    if (!st) return fault(in.fix(st.error()));
    return {};
  }
  static Step read(const Value& v, E& out) {
    if (!v.is_string()) return fault(invalid_type(found_text(v), "string or map"));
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

template <class R, class Next>
Step positional(Next&& next) {
  // next(i) yields true when element i is there and was read into r, false when the
  // array ended, or a fault.
  Step st;
  bool ended = false;
  each_member<R>([&](auto i, const auto& m) {
    if (!st || ended) {
      if (st && ended && m.required) st = fault(invalid_length(i, record_length_text<R>()));
      return;
    }
    auto got = next(static_cast<size_t>(i));
    if (!got) {
      st = fault(got.error());
    } else if (!*got) {
      ended = true;
      if (m.required) st = fault(invalid_length(i, record_length_text<R>()));
    }
  });
  return st;
}

}  // namespace detail

template <Declared R>
struct Codec<R> {
  static Step read(Text& in, R& out) {
    int c = in.skip_ws();
    if (c < 0) return fault(in.peek_error("EOF while parsing a value"));
    if (c != '[' && c != '{') return fault(in.wrong_kind(record_name<R>()));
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
      if (v.size() > member_count<R>) return fault(invalid_length(v.size(), "fewer elements in array"));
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
      return fault(invalid_type(found_text(v), record_name<R>()));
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

// "invalid args `{key}` for command `{command}`: {message}"
std::string invalid_args(std::string_view key, std::string_view command, std::string_view message);

// The last entry named `key` of an object, or nullptr.
const Value* find_arg(const Value& args, std::string_view key);

// Reads the named argument `key` of `command`. A missing key fails with "command {command}
// missing required key {key}" unless T is a std::optional (then absent and null are none).
// The error is the dispatch's whole answer text.
template <class T>
std::expected<T, std::string> arg(const Value& args, std::string_view command, std::string_view key) {
  const Value* v = find_arg(args, key);
  if (v == nullptr) {
    if constexpr (requires(T t) { t.reset(); t.has_value(); }) {
      return T{};
    } else {
      return std::unexpected(invalid_args(
          key, command, "command " + std::string(command) + " missing required key " + std::string(key)));
    }
  }
  auto r = from_value<T>(*v);
  if (!r) return std::unexpected(invalid_args(key, command, error_text(r.error())));
  return std::move(*r);
}

}  // namespace tarvion::json

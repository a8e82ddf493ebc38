// Compact JSON writing for the records declared for json_read.hpp: one object per
// record, no white space, members in declaration order and every member always present.
// Texts escape only the quotation mark, the backslash and characters below U+0020
// (\b \t \n \f \r by name, the others as \u00xx); the solidus and non-ASCII stay as they
// are. A text that is not valid UTF-8 is written with U+FFFD in place of the bad bytes.
//
//   std::string doc = json::to_text(sample);   // {"id":"x","uid":5,"seen":false}
//   json::write(buffer, sample);               // appends to an existing buffer
#pragma once

#include <string>
#include <string_view>

#include "base/json_read.hpp"

namespace tarvion::json {

void write_string(std::string& out, std::string_view s);

template <class T>
void write(std::string& out, const T& v);

namespace detail {

template <class T>
struct Writer;

template <>
struct Writer<std::string> {
  static void put(std::string& out, const std::string& s) { write_string(out, s); }
};
template <>
struct Writer<bool> {
  static void put(std::string& out, bool b) { out += b ? "true" : "false"; }
};
template <class T>
  requires std::integral<T> && (!std::same_as<T, bool>)
struct Writer<T> {
  static void put(std::string& out, T v) { out += std::to_string(v); }
};
template <class T>
struct Writer<std::optional<T>> {
  static void put(std::string& out, const std::optional<T>& v) {
    if (v) {
      write(out, *v);
    } else {
      out += "null";
    }
  }
};
template <class T>
struct Writer<std::vector<T>> {
  static void put(std::string& out, const std::vector<T>& v) {
    out += '[';
    for (size_t i = 0; i < v.size(); ++i) {
      if (i) out += ',';
      write(out, v[i]);
    }
    out += ']';
  }
};
template <>
struct Writer<TextMap> {
  static void put(std::string& out, const TextMap& m) {
    out += '{';
    bool first = true;
    for (const auto& [k, v] : m) {
      if (!first) out += ',';
      first = false;
      write_string(out, k);
      out += ':';
      write_string(out, v);
    }
    out += '}';
  }
};
template <NamedEnum E>
struct Writer<E> {
  static void put(std::string& out, E e) {
    for (const auto& [name, value] : EnumNames<E>::names) {
      if (value == e) {
        write_string(out, name);
        return;
      }
    }
    out += "null";
  }
};
template <Declared R>
struct Writer<R> {
  static void put(std::string& out, const R& r) {
    out += '{';
    each_member<R>([&](auto i, const auto& m) {
      if (i) out += ',';
      write_string(out, m.key);
      out += ':';
      write(out, r.*(m.ptr));
    });
    out += '}';
  }
};

}  // namespace detail

template <class T>
void write(std::string& out, const T& v) {
  detail::Writer<T>::put(out, v);
}

template <class T>
std::string to_text(const T& v) {
  std::string out;
  out.reserve(128);
  write(out, v);
  return out;
}

// The same document as a parsed value (for answers built around it).
template <class T>
Value to_value(const T& v) {
  return Value::parse(to_text(v), nullptr, false);
}

}  // namespace tarvion::json

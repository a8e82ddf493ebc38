/*
 * Turns a JSON value into a text, boolean or whole number, or into an error text naming what was
 * found. Each reader checks the kind before the range, so the two messages stay distinct.
 */
#include "arg_values.hpp"

#include <charconv>
#include <cmath>

namespace tarvion::app {

namespace {

// to_chars gives the shortest text that reads back as the same number, which for 1.0 is "1"; ".0"
// is added so it does not look like an integer. A text with an exponent stays as it is.
std::string float_text(double d) {
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d > 0 ? "inf" : "-inf";
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, d);
  std::string s(buf, r.ptr);
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  return s;
}

std::unexpected<std::string> wrong_kind(const Json& v, const char* expected) {
  return std::unexpected("invalid type: " + describe_found(v) + ", expected " + expected);
}

std::unexpected<std::string> out_of_range(const Json& v, const char* expected) {
  return std::unexpected("invalid value: " + describe_found(v) + ", expected " + expected);
}

}  // namespace

std::string describe_found(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::number_integer: return "integer `" + std::to_string(v.get<int64_t>()) + "`";
    case Json::value_t::number_unsigned: return "integer `" + std::to_string(v.get<uint64_t>()) + "`";
    case Json::value_t::number_float: return "floating point `" + float_text(v.get<double>()) + "`";
    // Invalid UTF-8 is replaced, because dump would otherwise throw while an error is being
    // reported.
    case Json::value_t::string: return "string " + v.dump(-1, ' ', false, Json::error_handler_t::replace);
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    default: return "bytes";
  }
}

std::expected<std::string, std::string> read_text_arg(const Json& v) {
  if (!v.is_string()) return wrong_kind(v, "a string");
  return v.get<std::string>();
}

std::expected<bool, std::string> read_bool_arg(const Json& v) {
  if (!v.is_boolean()) return wrong_kind(v, "a boolean");
  return v.get<bool>();
}

std::expected<int64_t, std::string> read_signed_arg(const Json& v, int64_t min, int64_t max, const char* name) {
  if (v.is_number_unsigned()) {
    uint64_t n = v.get<uint64_t>();
    if (n > static_cast<uint64_t>(max)) return out_of_range(v, name);
    return static_cast<int64_t>(n);
  }
  if (!v.is_number_integer()) return wrong_kind(v, name);
  int64_t n = v.get<int64_t>();
  if (n < min || n > max) return out_of_range(v, name);
  return n;
}

std::expected<uint64_t, std::string> read_unsigned_arg(const Json& v, uint64_t max, const char* name) {
  if (v.is_number_unsigned()) {
    uint64_t n = v.get<uint64_t>();
    if (n > max) return out_of_range(v, name);
    return n;
  }
  if (!v.is_number_integer()) return wrong_kind(v, name);
  return out_of_range(v, name);  // a negative integer
}

}  // namespace tarvion::app

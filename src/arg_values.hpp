// Reading one command argument from an already parsed JSON value into its type, with
// the reader's texts: "invalid type: {found}, expected {expected}" for a wrong kind and
// "invalid value: {found}, expected {expected}" for a number out of range.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include <nlohmann/json.hpp>

namespace tarvion::app {

using Json = nlohmann::ordered_json;

template <class T>
struct ArgValue;  // read(const Json&) -> std::expected<T, std::string>

// How the reader names what it found: "null", "boolean `true`", "integer `5`",
// "floating point `1.5`", "string \"x\"", "sequence", "map".
std::string describe_found(const Json& v);

std::expected<std::string, std::string> read_text_arg(const Json& v);
std::expected<bool, std::string> read_bool_arg(const Json& v);
// Whole numbers within [min, max]; `name` is "u32", "i32", "u64" or "i64".
std::expected<int64_t, std::string> read_signed_arg(const Json& v, int64_t min, int64_t max, const char* name);
std::expected<uint64_t, std::string> read_unsigned_arg(const Json& v, uint64_t max, const char* name);

template <>
struct ArgValue<std::string> {
  static std::expected<std::string, std::string> read(const Json& v) { return read_text_arg(v); }
};
template <>
struct ArgValue<bool> {
  static std::expected<bool, std::string> read(const Json& v) { return read_bool_arg(v); }
};
template <>
struct ArgValue<int32_t> {
  static std::expected<int32_t, std::string> read(const Json& v) {
    auto r = read_signed_arg(v, INT32_MIN, INT32_MAX, "i32");
    if (!r) return std::unexpected(r.error());
    return static_cast<int32_t>(*r);
  }
};
template <>
struct ArgValue<int64_t> {
  static std::expected<int64_t, std::string> read(const Json& v) {
    return read_signed_arg(v, INT64_MIN, INT64_MAX, "i64");
  }
};
template <>
struct ArgValue<uint32_t> {
  static std::expected<uint32_t, std::string> read(const Json& v) {
    auto r = read_unsigned_arg(v, UINT32_MAX, "u32");
    if (!r) return std::unexpected(r.error());
    return static_cast<uint32_t>(*r);
  }
};
template <>
struct ArgValue<uint64_t> {
  static std::expected<uint64_t, std::string> read(const Json& v) { return read_unsigned_arg(v, UINT64_MAX, "u64"); }
};
// Any value, taken as it is (for plugin options whose shape the plugin checks itself).
template <>
struct ArgValue<Json> {
  static std::expected<Json, std::string> read(const Json& v) { return v; }
};

}  // namespace tarvion::app

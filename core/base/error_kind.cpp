#include "base/error_kind.hpp"

#include <array>

namespace tarvion {

namespace {

constexpr const auto& kRows = kErrorKindRows;

}  // namespace

const ErrorKindRow& error_kind_row(ErrorId id) {
  auto i = static_cast<size_t>(id);
  return i < std::size(kRows) ? kRows[i] : kRows[0];
}

std::span<const ErrorKindRow> error_kind_rows() { return std::span(kRows).subspan(1); }

std::string error_kind_text(ErrorId id, std::string_view outside) {
  const ErrorKindRow& r = error_kind_row(id);
  std::string out(r.text);
  if (!r.step.empty()) out.append(" — ").append(r.step);
  if (!outside.empty()) out.append(" („").append(outside).append("“)");
  return out;
}

std::string error_kind_filled(ErrorId id, std::initializer_list<std::string_view> fill) {
  const ErrorKindRow& r = error_kind_row(id);
  std::string out;
  out.reserve(r.text.size() + 32);
  const std::string_view* next = fill.begin();
  for (size_t i = 0; i < r.text.size(); ++i) {
    if (r.text.compare(i, 2, "{}") == 0 && next != fill.end()) {
      out.append(*next++);
      ++i;
    } else {
      out += r.text[i];
    }
  }
  if (!r.step.empty()) out.append(" — ").append(r.step);
  return out;
}

}  // namespace tarvion

/*
 * Reads a firm that comes either as a bare integer or as a record, and fills the same
 * KabrixFirmaWs from both. The text reader takes one whole value first and hands it to the value
 * reader, which picks the shape.
 */
#include "kabrix/kabrix_parovanie.hpp"

namespace tarvion::json {
namespace {

// The object (or [id, nazov]) form of a firm, read by the ordinary record rules.
struct FirmaObject {
  int64_t id = 0;
  std::string nazov;
};

}  // namespace

template <>
struct Record<FirmaObject> {
  static constexpr std::string_view name = "KabrixFirmaWs";
  static constexpr auto members = std::tuple{req("id", &FirmaObject::id), req("nazov", &FirmaObject::nazov)};
};

Step Codec<KabrixFirmaWs>::read(const Value& v, KabrixFirmaWs& out) {
  // 7 becomes {7, "Firma #7"}. An integer outside int64_t is not tried as a record; it drops to
  // the fault at the end.
  if (v.is_number_integer()) {
    uint64_t bits = 0;
    if (integer_in_range(number_of(v), std::numeric_limits<int64_t>::min(),
                         static_cast<uint64_t>(std::numeric_limits<int64_t>::max()), bits)) {
      auto id = static_cast<int64_t>(bits);
      out = {id, "Firma #" + std::to_string(id)};
      return {};
    }
  } else if (auto full = from_value<FirmaObject>(v)) {
    out = {full->id, std::move(full->nazov)};
    return {};
  }
  return fault(no_shape());
}

Step Codec<KabrixFirmaWs>::read(Text& in, KabrixFirmaWs& out) {
  Value v;
  auto st = in.value(v);
  if (!st) return st;
  st = read(v, out);
  // The value reader knows nothing of the text, so its error passes through the text reader first.
  if (!st) return fault(in.fix(st.error()));
  return {};
}

}  // namespace tarvion::json

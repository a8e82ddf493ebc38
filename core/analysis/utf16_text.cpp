/*
 * Turns bytes labelled UTF-16 without a byte order into UTF-8, and recognizes the charset names
 * that leave the order open. The order comes from a leading mark or, failing that, from comparing
 * ICU's confidence in the two readings. The conversion then puts the 16-bit units together by hand
 * in that order, so the host's own byte order plays no part, and ICU writes the UTF-8. A failing
 * ICU call ends in big-endian or an empty string, not in an error.
 */
#include "analysis/utf16_text.hpp"

#include <unicode/ucsdet.h>
#include <unicode/ustring.h>

#include <array>
#include <memory>

#include "base/ascii.hpp"

namespace tarvion {

namespace {

// Even, so the cut never splits a two-byte unit, and small enough for the int32_t length ICU
// takes.
constexpr size_t kDetectSample = 64 * 1024;

// Lets unique_ptr close the detector on every return path.
struct DetectorClose {
  void operator()(UCharsetDetector* d) const { ucsdet_close(d); }
};

// ICU's confidence (0-100) that the bytes are in the named order; 0 when it cannot say.
int32_t order_confidence(const UCharsetMatch* const* matches, int32_t count, const char* name) {
  for (int32_t i = 0; i < count; ++i) {
    // Fresh for each match: ICU calls do nothing once the status they get holds a failure.
    UErrorCode status = U_ZERO_ERROR;
    const char* got = ucsdet_getName(matches[i], &status);
    if (U_SUCCESS(status) && got && equals_ci(got, name)) {
      int32_t c = ucsdet_getConfidence(matches[i], &status);
      return U_SUCCESS(status) ? c : 0;
    }
  }
  return 0;
}

bool starts_with_bytes(std::string_view s, unsigned char a, unsigned char b) {
  return s.size() >= 2 && static_cast<unsigned char>(s[0]) == a && static_cast<unsigned char>(s[1]) == b;
}

}  // namespace

bool is_unordered_utf16_charset(std::string_view charset) {
  static constexpr std::array<std::string_view, 7> names = {"utf-16",          "utf16",     "ucs-2",  "ucs2",
                                                            "iso-10646-ucs-2", "csunicode", "unicode"};
  // Whole names are compared after trimming, so " UTF-16 " matches and "utf-16le" does not.
  std::string_view c = trim_ascii(charset);
  for (std::string_view n : names)
    if (equals_ci(c, n)) return true;
  return false;
}

Utf16Order utf16_order(std::string_view bytes) {
  if (starts_with_bytes(bytes, 0xFE, 0xFF)) return Utf16Order::Big;
  if (starts_with_bytes(bytes, 0xFF, 0xFE)) return Utf16Order::Little;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UCharsetDetector, DetectorClose> detector(ucsdet_open(&status));
  if (U_FAILURE(status)) return Utf16Order::Big;
  // The start of the text is enough to judge by.
  std::string_view sample = bytes.substr(0, kDetectSample);
  ucsdet_setText(detector.get(), sample.data(), static_cast<int32_t>(sample.size()), &status);
  int32_t count = 0;
  // The matches belong to the detector, so they are read while it is still open. A failure in
  // ucsdet_setText carries through `status` to the check below.
  const UCharsetMatch** matches = ucsdet_detectAll(detector.get(), &count, &status);
  if (U_FAILURE(status) || !matches) return Utf16Order::Big;
  int32_t big = order_confidence(matches, count, "UTF-16BE");
  int32_t little = order_confidence(matches, count, "UTF-16LE");
  // A tie, 0 to 0 included, goes to big-endian.
  return little > big ? Utf16Order::Little : Utf16Order::Big;
}

std::string utf16_to_utf8(std::string_view bytes) {
  Utf16Order order = utf16_order(bytes);
  // Dropped only after utf16_order has seen it. FF FE 41 00 is read as little-endian, and the
  // remaining 41 00 gives the unit 0x0041.
  if (starts_with_bytes(bytes, 0xFE, 0xFF) || starts_with_bytes(bytes, 0xFF, 0xFE)) bytes.remove_prefix(2);
  std::u16string units;
  units.reserve(bytes.size() / 2 + 1);
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    auto hi = static_cast<unsigned char>(bytes[order == Utf16Order::Big ? i : i + 1]);
    auto lo = static_cast<unsigned char>(bytes[order == Utf16Order::Big ? i + 1 : i]);
    units.push_back(static_cast<char16_t>(hi << 8 | lo));
  }
  if (bytes.size() % 2) units.push_back(u'\uFFFD');
  // Each unit gives at most three bytes of UTF-8 (a pair four for two).
  std::string out(units.size() * 3, '\0');
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  // The output may fill the buffer exactly, as one U+20AC does with its three bytes. ICU then
  // reports the missing terminator as a warning, which U_FAILURE does not count.
  u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length, units.data(),
                     static_cast<int32_t>(units.size()), 0xFFFD, nullptr, &status);
  if (U_FAILURE(status)) return {};
  out.resize(static_cast<size_t>(length));
  return out;
}

}  // namespace tarvion

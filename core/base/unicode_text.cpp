#include "base/unicode_text.hpp"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "base/utf8.hpp"

namespace tarvion {

namespace {

bool is_white(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)); }

bool is_ascii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

icu::UnicodeString unicode_of(std::string_view text) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

}  // namespace

// The end is found from the back: an ASCII byte is a character of its own however the bytes
// before it decode, so only a run of non-ASCII bytes at the end is decoded, from the ASCII
// byte before it on, as the walk from the front would decode it.
std::string_view trim_white(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size()) {
    size_t next = begin;
    if (!is_white(utf8_next(text, next))) break;
    begin = next;
  }
  size_t end = text.size();
  while (end > begin) {
    const auto last = static_cast<unsigned char>(text[end - 1]);
    if (last < 0x80) {
      if (!is_white(last)) break;
      --end;
      continue;
    }
    size_t from = end - 1;
    while (from > begin && static_cast<unsigned char>(text[from - 1]) >= 0x80) --from;
    size_t kept = from;  // after the last character that is not white, in [from, end)
    for (size_t i = from; i < end;)
      if (!is_white(utf8_next(text, i))) kept = i;
    if (kept > from) {
      end = kept;
      break;
    }
    end = from;
  }
  return text.substr(begin, end - begin);
}

std::string lower_full(std::string_view text) {
  std::string out;
  if (is_ascii(text)) {
    out.assign(text);
    for (char& c : out) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 0x20);
    }
    return out;
  }
  auto u = unicode_of(text);
  u.toLower(icu::Locale::getRoot());
  u.toUTF8String(out);
  return out;
}

std::string fold_compatibility(std::string_view text) {
  if (is_ascii(text)) return std::string(text);
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
  const icu::UnicodeString u = unicode_of(text);
  icu::UnicodeString folded = U_SUCCESS(status) ? nfkc->normalize(u, status) : u;
  if (U_FAILURE(status)) folded = u;
  icu::UnicodeString shown;
  for (int32_t i = 0; i < folded.length();) {
    const UChar32 c = folded.char32At(i);
    if (u_charType(c) != U_FORMAT_CHAR) shown.append(c);
    i += U16_LENGTH(c);
  }
  std::string out;
  shown.toUTF8String(out);
  return out;
}

std::string composed(std::string_view text) {
  if (is_ascii(text)) return std::string(text);
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  const icu::UnicodeString u = unicode_of(text);
  if (U_FAILURE(status) || nfc->isNormalized(u, status)) return std::string(text);
  icu::UnicodeString out = nfc->normalize(u, status);
  if (U_FAILURE(status)) return std::string(text);
  std::string utf8;
  out.toUTF8String(utf8);
  return utf8;
}

}  // namespace tarvion

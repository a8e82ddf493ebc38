#include "store/bezdia.hpp"

#include <sqlite3.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <string>

#include "store/db.hpp"
#include "base/utf8.hpp"

namespace tarvion {

namespace {

char32_t lower(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 0x20;
  if (c < 0xC0) return c;
  if (c <= 0xDE) return c == 0xD7 ? c : c + 0x20;
  if (c <= 0xFF) return c;
  // ICU's simple mapping is the first character of the full lower-case mapping for
  // every code point (İ -> i; the full mapping's combining dot is dropped).
  return static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)));
}

// The folded ASCII letter for an accented lower-case letter, or 0 to keep it.
char fold_letter(char32_t c) {
  switch (c) {
    case 0xE0: case 0xE1: case 0xE2: case 0xE3: case 0xE4: case 0xE5: case 0x105: return 'a';
    case 0xE7: case 0x107: case 0x10D: return 'c';
    case 0x10F: return 'd';
    case 0xE8: case 0xE9: case 0xEA: case 0xEB: case 0x119: case 0x11B: return 'e';
    case 0xEC: case 0xED: case 0xEE: case 0xEF: return 'i';
    case 0x13A: case 0x13E: case 0x142: return 'l';
    case 0xF1: case 0x144: case 0x148: return 'n';
    case 0xF2: case 0xF3: case 0xF4: case 0xF5: case 0xF6: case 0xF8: return 'o';
    case 0x155: case 0x159: return 'r';
    case 0x15B: case 0x161: return 's';
    case 0x165: return 't';
    case 0xF9: case 0xFA: case 0xFB: case 0xFC: case 0x16F: return 'u';
    case 0xFD: case 0xFF: return 'y';
    case 0x17A: case 0x17C: case 0x17E: return 'z';
    default: return 0;
  }
}

// The text argument as bezdia takes it, or none after setting bezdia's error: NULL is the
// empty text; numbers, blobs and malformed UTF-8 are refused.
std::optional<std::string_view> text_argument(sqlite3_context* ctx, sqlite3_value* v) {
  const char* type_name = nullptr;
  switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: return std::string_view();
    case SQLITE_INTEGER: type_name = "celé číslo"; break;
    case SQLITE_FLOAT: type_name = "desatinné číslo"; break;
    case SQLITE_BLOB: type_name = "binárne dáta"; break;
    default: break;
  }
  if (type_name) {
    std::string msg = std::string("funkcia berie text, nie ") + type_name;
    sqlite3_result_error(ctx, msg.c_str(), static_cast<int>(msg.size()));
    sqlite3_result_error_code(ctx, SQLITE_CONSTRAINT_FUNCTION);
    return std::nullopt;
  }
  const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
  std::string_view text(p ? p : "", static_cast<size_t>(sqlite3_value_bytes(v)));
  if (auto bad = utf8_error(text)) {
    std::string msg = "text nie je platné UTF-8: " + *bad;
    sqlite3_result_error(ctx, msg.c_str(), static_cast<int>(msg.size()));
    sqlite3_result_error_code(ctx, SQLITE_CONSTRAINT_FUNCTION);
    return std::nullopt;
  }
  return text;
}

template <std::string (*Fold)(std::string_view)>
void fold_sql_callback(sqlite3_context* ctx, int /*argc*/, sqlite3_value** argv) {
  auto text = text_argument(ctx, argv[0]);
  if (!text) return;
  std::string folded = Fold(*text);
  sqlite3_result_text64(ctx, folded.data(), folded.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

// bezdia_obsahuje(text, needle): bezdia(text) LIKE '%' || needle || '%' for a needle that
// bezdia_contains takes, with the same errors (those of bezdia first, then LIKE's own for a
// pattern over the connection's limit).
void contains_sql_callback(sqlite3_context* ctx, int /*argc*/, sqlite3_value** argv) {
  auto text = text_argument(ctx, argv[0]);
  if (!text) return;
  const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
  std::string_view needle(p ? p : "", static_cast<size_t>(sqlite3_value_bytes(argv[1])));
  if (!p) return sqlite3_result_null(ctx);  // as LIKE with a NULL pattern
  sqlite3* db = sqlite3_context_db_handle(ctx);
  if (needle.size() + 2 > static_cast<size_t>(sqlite3_limit(db, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1))) {
    sqlite3_result_error(ctx, "LIKE or GLOB pattern too complex", -1);
    return;
  }
  sqlite3_result_int(ctx, bezdia_contains(*text, needle) ? 1 : 0);
}

}  // namespace

void bezdia_fold_append(std::string_view text, size_t& i, size_t end, std::string& out) {
  end = std::min(end, text.size());
  while (i < end) {
    // Mail bodies are mostly ASCII markup: fold runs of those bytes without decoding.
    size_t run = i;
    while (run < end && static_cast<unsigned char>(text[run]) < 0x80) ++run;
    if (run > i) {
      size_t at = out.size();
      out.append(text.data() + i, run - i);
      for (size_t k = at; k < out.size(); ++k)
        if (out[k] >= 'A' && out[k] <= 'Z') out[k] = static_cast<char>(out[k] + 0x20);
      i = run;
      if (i >= end) break;
    }
    char32_t c = utf8_next(text, i);
    char32_t l = lower(c);
    if (l == 0xDF) {
      out += "ss";
    } else if (char f = fold_letter(l)) {
      out += f;
    } else {
      utf8_append(out, l);
    }
  }
}

std::string bezdia_fold(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  bezdia_fold_append(text, i, text.size(), out);
  return out;
}

std::string bezdia_fold_marks(std::string_view text) {
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    return bezdia_fold(text);
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  auto u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  icu::UnicodeString decomposed = U_SUCCESS(status) ? nfd->normalize(u, status) : u;
  if (U_FAILURE(status)) decomposed = u;
  icu::UnicodeString bare;
  for (int32_t i = 0; i < decomposed.length();) {
    const UChar32 c = decomposed.char32At(i);
    if (u_charType(c) != U_NON_SPACING_MARK) bare.append(c);
    i += U16_LENGTH(c);
  }
  std::string out;
  bare.toUTF8String(out);
  return bezdia_fold(out);
}

bool bezdia_contains_needle(std::string_view folded) {
  return !folded.empty() && folded.find_first_of(std::string_view("%_\0", 3)) == std::string_view::npos;
}

bool bezdia_contains(std::string_view text, std::string_view needle) {
  // LIKE reads its text up to the first NUL; the folding keeps NUL where it was.
  if (size_t nul = text.find('\0'); nul != std::string_view::npos) text = text.substr(0, nul);
  if (needle.empty()) return true;
  // Folded a piece at a time, keeping the last needle-length-less-one bytes of the folded
  // text before each new piece, so that a hit across two pieces is found; most hits of
  // a common word come early and the rest of the text is never folded.
  constexpr size_t kPiece = 4096;
  std::string folded;
  folded.reserve(2 * kPiece + needle.size());
  size_t i = 0;
  while (i < text.size()) {
    bezdia_fold_append(text, i, i + kPiece, folded);
    if (std::string_view(folded).find(needle) != std::string_view::npos) return true;
    if (folded.size() >= needle.size()) folded.erase(0, folded.size() - (needle.size() - 1));
  }
  return false;
}

std::optional<std::string> utf8_error(std::string_view bytes) {
  size_t valid = 0;
  auto fault = utf8_validate(bytes, valid);
  if (fault == Utf8Fault::None) return std::nullopt;
  if (fault == Utf8Fault::Incomplete) {
    return "neúplný znak na bajte " + std::to_string(valid);
  }
  return "chybný znak na bajte " + std::to_string(valid) + " (dĺžka " +
         std::to_string(utf8_invalid_length(bytes, valid)) + ")";
}

Status register_bezdia(sqlite3* conn) {
  int rc = sqlite3_create_function_v2(conn, "bezdia", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                      &fold_sql_callback<bezdia_fold>, nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK)
    rc = sqlite3_create_function_v2(conn, "bezdia_znaky", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                    &fold_sql_callback<bezdia_fold_marks>, nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK)
    rc = sqlite3_create_function_v2(conn, "bezdia_obsahuje", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                    &contains_sql_callback, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return fail(db::error_of(conn, rc));
  return {};
}

}  // namespace tarvion

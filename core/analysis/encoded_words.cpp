#include "analysis/encoded_words.hpp"

#include <gmime/gmime.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "analysis/gmime_setup.hpp"
#include "base/ascii.hpp"
#include "base/base64.hpp"
#include "base/gobject_ptr.hpp"
#include "base/utf8.hpp"

namespace tarvion {

namespace {

struct Word {
  std::string charset;  // lower case, without an RFC 2231 language
  std::string bytes;    // the decoded octets, still in `charset`
  size_t end = 0;       // index just past the closing "?="
};

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string q_decode(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '_') {
      out += ' ';
    } else if (c == '=' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

// The encoded word that starts at raw[at] ("=?charset?B|Q?text?="), if one does.
std::optional<Word> word_at(std::string_view raw, size_t at) {
  if (raw.substr(at, 2) != "=?") return std::nullopt;
  size_t q1 = raw.find('?', at + 2);
  if (q1 == std::string_view::npos || q1 == at + 2 || q1 + 2 >= raw.size() || raw[q1 + 2] != '?')
    return std::nullopt;
  std::string_view charset = raw.substr(at + 2, q1 - at - 2);
  for (char c : charset)
    if (c <= ' ' || c >= 0x7f) return std::nullopt;
  char enc = raw[q1 + 1];
  if (enc != 'b' && enc != 'B' && enc != 'q' && enc != 'Q') return std::nullopt;
  size_t text_at = q1 + 3;
  size_t close = raw.find("?=", text_at);
  if (close == std::string_view::npos) return std::nullopt;
  std::string_view text = raw.substr(text_at, close - text_at);
  if (text.find_first_of("\r\n") != std::string_view::npos) return std::nullopt;
  Word w;
  w.charset = ascii_lower(charset.substr(0, charset.find('*')));
  w.bytes = (enc == 'b' || enc == 'B') ? base64_decode_lenient(text) : q_decode(text);
  w.end = close + 2;
  return w;
}

}  // namespace

namespace {

// Converters to UTF-8 by charset, kept by each thread: opening one (the C library finds and
// sets up its conversion tables) costs more than converting the few words of a header, and
// a message names the same few charsets in field after field. A converter is used by one
// thread at a time and keeps state between calls, hence one set per thread; the charsets a
// message names are the sender's choice, hence a bound on how many stay open.
class Utf8Converters {
 public:
  Utf8Converters() = default;
  Utf8Converters(const Utf8Converters&) = delete;
  Utf8Converters& operator=(const Utf8Converters&) = delete;
  ~Utf8Converters() {
    for (const Open& o : open_) close(o.converter);
  }

  // The converter from `charset`, its state as new; none when the C library has none.
  std::optional<GIConv> from(const std::string& charset) {
    auto at = std::find_if(open_.begin(), open_.end(), [&](const Open& o) { return o.charset == charset; });
    if (at == open_.end()) {
      if (open_.size() == kKept) {
        close(open_.front().converter);
        open_.erase(open_.begin());
      }
      open_.push_back({charset, g_iconv_open("UTF-8", charset.c_str())});
      at = open_.end() - 1;
    }
    if (at->converter == kNone) return std::nullopt;
    // A conversion that failed midway may leave a shift state behind.
    g_iconv(at->converter, nullptr, nullptr, nullptr, nullptr);
    return at->converter;
  }

 private:
  static constexpr size_t kKept = 16;
  static inline const GIConv kNone = reinterpret_cast<GIConv>(-1);
  struct Open {
    std::string charset;
    GIConv converter;
  };
  static void close(GIConv c) {
    if (c != kNone) g_iconv_close(c);
  }
  std::vector<Open> open_;
};

}  // namespace

// Octets in a charset to UTF-8; what cannot be converted comes out as U+FFFD.
std::string charset_to_utf8(std::string_view bytes, std::string_view charset_name) {
  const std::string charset = ascii_lower(charset_name);
  if (charset == "utf-8" || charset == "utf8" || charset == "us-ascii" || charset.empty()) return utf8_lossy(bytes);
  // The charset-name table lives in GMime's process-wide state; without it every name looked
  // up is allocated anew and never freed.
  ensure_gmime();
  const char* name = g_mime_charset_iconv_name(charset.c_str());
  thread_local Utf8Converters converters;
  const std::optional<GIConv> converter = converters.from(name ? name : charset);
  if (!converter) return utf8_lossy(bytes);
  gsize written = 0;
  GError* error = nullptr;
  GCharPtr out(
      g_convert_with_iconv(bytes.data(), static_cast<gssize>(bytes.size()), *converter, nullptr, &written, &error));
  if (error) g_error_free(error);
  if (!out) return utf8_lossy(bytes);
  return utf8_lossy(std::string_view(out.get(), written));
}

namespace {

// Text outside the encoded words: declared nowhere, so UTF-8 when it is, else the usual
// Central European code page.
std::string plain_text(std::string_view bytes) {
  if (utf8_valid(bytes)) return std::string(bytes);
  return charset_to_utf8(bytes, "windows-1250");
}

bool only_blanks(std::string_view s) {
  for (char c : s)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  return true;
}

// Decodes one run of text that may hold encoded words; `pending` collects the octets of
// adjacent words in one charset.
std::string decode_run(std::string_view raw) {
  std::string out, gap, pending, pending_charset;
  bool after_word = false;
  auto flush_pending = [&] {
    if (!pending.empty()) out += charset_to_utf8(pending, pending_charset);
    pending.clear();
  };
  auto flush_gap = [&] {
    if (!gap.empty()) out += plain_text(gap);
    gap.clear();
  };
  size_t i = 0;
  while (i < raw.size()) {
    if (std::optional<Word> w = word_at(raw, i)) {
      if (after_word && only_blanks(gap)) {
        gap.clear();
      } else {
        flush_pending();
        flush_gap();
      }
      if (!pending.empty() && w->charset != pending_charset) flush_pending();
      pending_charset = w->charset;
      pending += w->bytes;
      after_word = true;
      i = w->end;
      continue;
    }
    char c = raw[i++];
    if (c == '\r' || c == '\n') continue;  // unfolding: the line break goes, the blank stays
    gap += c;
  }
  flush_pending();
  flush_gap();
  return out;
}

void append_quoted(std::string& out, std::string_view text) {
  out += '"';
  for (char d : text) {
    if (d == '"' || d == '\\') out += '\\';
    out += d;
  }
  out += '"';
}

}  // namespace

std::string decode_encoded_words(std::string_view raw) {
  return std::string(trim_ascii(decode_run(raw)));
}

std::string quote_encoded_words(std::string_view raw) {
  std::string out;
  size_t i = 0;
  while (i < raw.size()) {
    char c = raw[i];
    if (c == '"') {
      // A quoted string goes through as it stands, unless a sender put encoded words in
      // it (common, though not allowed): then its text is decoded like a phrase.
      std::string inner;
      size_t j = i + 1;
      for (; j < raw.size() && raw[j] != '"'; ++j) {
        if (raw[j] == '\\' && j + 1 < raw.size()) ++j;
        inner += raw[j];
      }
      j = std::min(j + 1, raw.size());
      if (inner.find("=?") == std::string::npos) out.append(raw.substr(i, j - i));
      else append_quoted(out, decode_run(inner));
      i = j;
      continue;
    }
    if (c == '(') {  // so does a comment, nested ones included
      size_t j = i, depth = 0;
      for (; j < raw.size(); ++j) {
        if (raw[j] == '\\') {
          ++j;
          continue;
        }
        if (raw[j] == '(') ++depth;
        if (raw[j] == ')' && --depth == 0) break;
      }
      j = std::min(j + 1, raw.size());
      out.append(raw.substr(i, j - i));
      i = j;
      continue;
    }
    if (std::optional<Word> first = word_at(raw, i)) {
      // The run: this word and every word that follows it across blanks only.
      size_t end = first->end;
      for (;;) {
        size_t k = end;
        while (k < raw.size() && (raw[k] == ' ' || raw[k] == '\t' || raw[k] == '\r' || raw[k] == '\n')) ++k;
        std::optional<Word> next = word_at(raw, k);
        if (!next) break;
        end = next->end;
      }
      append_quoted(out, decode_run(raw.substr(i, end - i)));
      i = end;
      continue;
    }
    out += c;
    ++i;
  }
  return out;
}

}  // namespace tarvion

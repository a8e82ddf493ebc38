/*
 * Turns the mail of a sent folder into a few short texts a prompt can imitate. The collector lists
 * the newest headers, takes bodies from the store and turns to the server only when too few are
 * there, then passes each body through plain text steps: invisible characters, quotes, signature,
 * blank lines, length. An answer, even an empty one, goes into a process-wide map under one mutex,
 * which is released while the store and the server are read.
 */
#include "ai/style_samples.hpp"

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

#include "base/ascii.hpp"
#include "base/re2_util.hpp"
#include "base/unicode_text.hpp"
#include "base/utf8.hpp"
#include "guard/ai_ochrana.hpp"
#include "guard/safe_text.hpp"
#include "store/accounts.hpp"
#include "store/store_bodies.hpp"
#include "store/store_messages.hpp"

namespace tarvion {
namespace {

// Matched on an ASCII-lower-cased copy, so letters are written in lower case and only
// ASCII letters fold ("Prečítané" is known, the word in capitals is not). A word
// boundary after "é" could never hold, since the engine's word characters are ASCII:
// that word ends where no letter, digit or underscore follows.
constexpr std::string_view kSkippedSubject =
    R"(^\s*(?:(?:fwd?|fw|tr|wg|preposlan\w*|read|delivered|automatick\w*|auto-?reply|out of office|mimo kancelárie)\b|prečítané(?:[^\p{L}\p{N}_]|$)))";
constexpr std::string_view kQuoteHeader =
    R"(^(on .{3,200} wrote:|le .{3,200} a écrit|am .{3,200} schrieb|d[ňn]a .{3,200} nap[ií]sal.*|.{3,120} nap[ií]sal\(a\):|-{2,} ?(original message|pôvodná správa|původní zpráva|forwarded message|preposlaná správa) ?-{2,}|from: .+|od: .+@.+)\s*$)";
constexpr std::string_view kClosingPhrase =
    R"(^(s pozdravom|s úctou|ďakujem|vďaka|best regards|regards|kind regards|thanks|pekný deň)[,.!]?$)";
constexpr std::string_view kSignatureSeparators[] = {"\n-- \n", "\n--\n", "\n__________"};
constexpr size_t kSignatureLineMin = 6;

// The argument is compared by content, and whatever is neither of the first two gets the closing
// pattern, so a new constant needs its own branch here.
const RE2& pattern(std::string_view p) {
  // Three constants, compiled once each.
  static const auto subject = compile_pattern(kSkippedSubject);
  static const auto quote = compile_pattern(kQuoteHeader);
  static const auto closing = compile_pattern(kClosingPhrase);
  return p == kSkippedSubject ? *subject : p == kQuoteHeader ? *quote : *closing;
}

bool matches(std::string_view p, std::string_view text) { return first_match(pattern(p), text, true).has_value(); }

// Counts characters, not bytes: "ž" is two bytes and counts once.
size_t char_count(std::string_view text) {
  size_t n = 0;
  for (size_t i = 0; i < text.size(); utf8_next(text, i)) ++n;
  return n;
}

// Lines split at line feeds, a carriage return before one dropped with it.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> out = split_on(text, '\n');
  // The last piece has no line feed after it, so a carriage return at its end stays.
  for (size_t i = 0; i + 1 < out.size(); ++i)
    if (!out[i].empty() && out[i].back() == '\r') out[i].remove_suffix(1);
  return out;
}

// A quote header ends the text, while a ">" line is only left out, so words written between or
// under quoted lines survive: "Ahoj\n> staré\nVďaka\nFrom: Eva" gives "Ahoj\nVďaka".
std::string own_text(std::string_view body) {
  std::string kept;
  bool first = true;
  for (std::string_view line : lines_of(body)) {
    std::string_view t = trim_white(line);
    if (matches(kQuoteHeader, t)) break;
    if (!t.empty() && t.front() == '>') continue;
    if (!first) kept += '\n';
    kept += line;
    first = false;
  }
  return std::string(trim_white(kept));
}

// Returns where the earliest separator or signature line begins, or the text's size when none
// occurs: a failed find gives npos, the largest value, which min ignores.
size_t signature_cut(std::string_view text, const std::vector<std::string>& signatures) {
  size_t cut = text.size();
  for (std::string_view sep : kSignatureSeparators) cut = std::min(cut, text.find(sep));
  for (const std::string& sig : signatures)
    for (std::string_view line : lines_of(sig)) {
      std::string_view t = trim_white(line);
      // A blank line must be skipped, since finding an empty text succeeds at 0 and would cut
      // everything. Short lines and plain closings may stand in the mail itself, so a three-letter
      // "Ján" cuts nothing.
      if (char_count(t) < kSignatureLineMin || matches(kClosingPhrase, t)) continue;
      cut = std::min(cut, text.find(t));
    }
  return cut;
}

// Drops each line feed after the second in a row: "a\n\n\n\nb" becomes "a\n\nb".
std::string squeeze_blank_lines(std::string_view text) {
  std::string out;
  size_t run = 0;
  for (char c : text) {
    run = c == '\n' ? run + 1 : 0;
    if (run <= 2) out += c;
  }
  return out;
}

std::string body_text(const std::optional<std::string>& html, const std::optional<std::string>& text) {
  if (html && !trim_white(*html).empty()) return html_to_safe_text(*html).text;
  return text.value_or("");
}

struct CacheEntry {
  std::chrono::steady_clock::time_point at;
  std::vector<std::string> samples;
};

// Guards the map behind cache(); take it before calling cache() and keep it while using the
// reference or an iterator.
std::mutex cache_mutex;
std::map<std::string, CacheEntry>& cache() {
  static std::map<std::string, CacheEntry> entries;
  return entries;
}

}  // namespace

bool style_subject_skipped(std::string_view subject) { return matches(kSkippedSubject, subject); }

std::optional<std::string> style_sample_of(std::string_view body, const std::vector<std::string>& signatures) {
  // Invisible characters go first, as one inside a header or signature line would keep it from
  // matching. The length is judged only after the cuts.
  std::string text = own_text(strip_invisible_chars(body).text);
  text = std::string(trim_white(std::string_view(text).substr(0, signature_cut(text, signatures))));
  text = std::string(trim_white(squeeze_blank_lines(text)));
  size_t n = char_count(text);
  if (n < kStyleMinChars || n > kStyleMaxChars) return std::nullopt;
  if (n <= kStyleLongCut) return text;
  std::string_view piece = utf8_prefix(text, kStyleLongCut);
  // Ends a long sample at a sentence if that keeps enough of it: a full stop at byte 450 leaves
  // 451 bytes, while one at byte 120 is ignored and all 600 characters stay, with an ellipsis. The
  // searched marks are ASCII, so the cut cannot split a character.
  size_t end = piece.find_last_of(".!?\n");
  if (end != std::string_view::npos && end > kStyleSentenceAfterByte) return std::string(piece.substr(0, end + 1));
  return std::string(piece) + "…";
}

std::vector<std::string> collect_style_samples(const Store& store, const StylZdroj& styl,
                                               const std::vector<std::string>& signatures, MailServer& server,
                                               std::chrono::steady_clock::time_point now) {
  const std::string key = styl.account_id + "|" + styl.folder;
  {
    std::lock_guard lock(cache_mutex);
    if (auto it = cache().find(key); it != cache().end() && (it->second.at > now || now - it->second.at < kStyleCacheLifetime))
      return it->second.samples;
  }
  // A failed lookup and an unknown account both return before the cache is written, so the next
  // call looks again.
  auto account = account_get(store, styl.account_id);
  if (!account || !*account) return {};

  auto listed = folder_messages(store, styl.account_id, styl.folder, kStyleHeadersRead);
  std::vector<MessageSummary> headers = listed ? std::move(*listed) : std::vector<MessageSummary>{};
  // Equal dates keep the store's order.
  std::stable_sort(headers.begin(), headers.end(),
                   [](const MessageSummary& a, const MessageSummary& b) { return a.date > b.date; });
  if (headers.size() > kStyleHeadersUsed) headers.resize(kStyleHeadersUsed);

  std::map<uint32_t, std::string> bodies;
  std::vector<uint32_t> missing;
  for (const MessageSummary& h : headers) {
    auto row = body_get(store, styl.account_id, styl.folder, h.uid);
    if (row && *row)
      bodies[h.uid] = body_text((*row)->html, (*row)->text);
    else
      missing.push_back(h.uid);
  }
  if (bodies.size() < kStyleFetchBelow && !missing.empty()) {
    // The list follows the sorted headers, so the cut keeps the newest.
    if (missing.size() > kStyleFetchMax) missing.resize(kStyleFetchMax);
    if (auto fetched = server.fetch_details(**account, styl.folder, missing, kStyleFetchSizeLimit))
      for (const MessageDetail& d : *fetched) bodies[d.uid] = body_text(d.html, d.text);
  }

  std::vector<std::string> samples;
  // Walks the headers, not the map, which is ordered by uid and would lose the newest-first order.
  for (const MessageSummary& h : headers) {
    if (samples.size() >= kStyleSamples) break;
    auto body = bodies.find(h.uid);
    if (body == bodies.end() || style_subject_skipped(h.subject)) continue;
    if (auto sample = style_sample_of(body->second, signatures)) samples.push_back(std::move(*sample));
  }
  // Locked anew, so two callers may have built the same key meanwhile; the later one's answer
  // stays.
  std::lock_guard lock(cache_mutex);
  cache()[key] = CacheEntry{now, samples};
  return samples;
}

}  // namespace tarvion

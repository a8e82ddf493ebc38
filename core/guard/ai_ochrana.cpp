#include "guard/ai_ochrana.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <memory>

#include <re2/set.h>

#include "base/re2_util.hpp"
#include "base/unicode.hpp"
#include "base/unicode_text.hpp"
#include "base/utf8.hpp"
#include "guard/injection_cues.hpp"
#include "guard/scan_fold.hpp"
#include "guard/turn_markers.hpp"

namespace tarvion {

namespace {

constexpr size_t kMaxHitsPerPattern = 5;
constexpr size_t kNearHitBytes = 40;
constexpr size_t kCharsBefore = 31;
constexpr size_t kCharsAfter = 50;
constexpr size_t kSampleChars = 120;

const std::vector<std::unique_ptr<RE2>>& injection_patterns() {
  // Built once, by the first caller; concurrent first callers wait for it.
  static const std::vector<std::unique_ptr<RE2>> compiled = [] {
    std::vector<std::unique_ptr<RE2>> v;
    for (const auto& c : injection_cues()) v.push_back(compile_pattern("(?s)" + std::string(c.pattern)));
    return v;
  }();
  return compiled;
}

// All patterns in one automaton: one pass over the text tells which of them match at all,
// and only those are walked for their matches (most mail matches none).
const RE2::Set* injection_set() {
  static const std::unique_ptr<RE2::Set> set = [] {
    RE2::Options opts;
    opts.set_log_errors(false);
    auto s = std::make_unique<RE2::Set>(opts, RE2::UNANCHORED);
    for (const auto& c : injection_cues())
      if (s->Add(spaced("(?s)" + std::string(c.pattern)), nullptr) < 0) return std::unique_ptr<RE2::Set>();
    return s->Compile() ? std::move(s) : std::unique_ptr<RE2::Set>();
  }();
  return set.get();
}

// The patterns that match somewhere in the text, in list order; every one when the set
// cannot tell (its automaton ran out of memory).
std::vector<size_t> matching_patterns(std::string_view text) {
  std::vector<size_t> all(injection_cues().size());
  for (size_t i = 0; i < all.size(); ++i) all[i] = i;
  const RE2::Set* set = injection_set();
  if (!set) return all;
  std::vector<int> found;
  RE2::Set::ErrorInfo info{};
  if (!set->Match(re2::StringPiece(text.data(), text.size()), &found, &info))
    return info.kind == RE2::Set::kNoError ? std::vector<size_t>{} : all;
  std::sort(found.begin(), found.end());
  return std::vector<size_t>(found.begin(), found.end());
}

bool is_invisible(char32_t c) {
  if (c <= 0x08 || c == 0x0B || c == 0x0C || (c >= 0x0E && c <= 0x1F)) return true;
  if (c >= 0x7F && c <= 0x9F) return true;
  switch (c) {
    case 0x00AD: case 0x034F: case 0x061C: case 0x115F: case 0x1160: case 0x3164:
    case 0xFFA0: case 0x17B4: case 0x17B5: case 0x200B: case 0x200C: case 0x200E:
    case 0x200F: case 0xFEFF:
      return true;
    default:
      break;
  }
  return (c >= 0x180B && c <= 0x180F) || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2060 && c <= 0x2064) || (c >= 0x2066 && c <= 0x206F) ||
         (c >= 0xFE00 && c <= 0xFE0E) || (c >= 0xFFF9 && c <= 0xFFFB) ||
         (c >= 0x1D173 && c <= 0x1D17A) || (c >= 0xE0000 && c <= 0xE007F) ||
         (c >= 0xE0100 && c <= 0xE01EF);
}

char32_t fold_letter(char32_t c) {
  struct Row {
    char letter;
    std::u32string_view from;
  };
  static constexpr Row rows[] = {
      {'a', U"ÀÁÂÄàáâãäå"}, {'c', U"çČč"},      {'d', U"Ďď"},   {'e', U"ÉèéêëĚě"},
      {'i', U"Íìíîï"},      {'l', U"ĹĺĽľ"},     {'n', U"Ňň"},   {'o', U"ÓÔÖòóôõö"},
      {'r', U"ŔŕŘř"},       {'s', U"Šš"},       {'t', U"Ťť"},   {'u', U"ÚÜùúûüŮů"},
      {'y', U"Ýýÿ"},        {'z', U"Žž"},
  };
  if (c >= 'A' && c <= 'Z') return c + 32;
  if (c < 0xC0) return c;
  for (const auto& r : rows)
    if (r.from.find(c) != std::u32string_view::npos) return static_cast<char32_t>(r.letter);
  return c;
}

// Byte offset of the character `n` characters before `at` (or 0).
size_t chars_before(std::string_view t, size_t at, size_t n) {
  size_t i = at;
  while (n > 0 && i > 0) {
    --i;
    while (i > 0 && (static_cast<unsigned char>(t[i]) & 0xC0) == 0x80) --i;
    --n;
  }
  return i;
}

size_t chars_after(std::string_view t, size_t at, size_t n) {
  size_t i = at;
  while (n > 0 && i < t.size()) {
    utf8_next(t, i);
    --n;
  }
  return i;
}


}  // namespace

StrippedText strip_invisible_chars(std::string_view text) {
  StrippedText out;
  out.text.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    char32_t c = utf8_next(text, i);
    if (is_invisible(c))
      ++out.removed;
    else
      utf8_append(out.text, c);
  }
  return out;
}

std::string fold_diacritics(std::string_view text) {
  std::string plain;
  plain.reserve(text.size());
  for (size_t i = 0; i < text.size();) utf8_append(plain, fold_letter(utf8_next(text, i)));
  return lower_full(plain);
}

std::string normalize_whitespace(std::string_view text) {
  std::string out = collapse_white(text);
  std::string_view cut = utf8_prefix(out, kSampleChars);
  if (cut.size() == out.size()) return out;
  return std::string(cut) + "\u2026";
}

namespace {

struct Hit {
  size_t start, end;
  std::string sample;
};

Hit hit_around(std::string_view t, size_t begin, size_t end) {
  size_t from = chars_before(t, begin, kCharsBefore);
  size_t to = chars_after(t, end, kCharsAfter);
  return {begin, end, std::string(trim_white(t.substr(from, to - from)))};
}

bool near_a_hit(const std::vector<Hit>& hits, size_t at) {
  return std::any_of(hits.begin(), hits.end(),
                     [&](const Hit& h) { return (h.start > at ? h.start - at : at - h.start) < kNearHitBytes; });
}

// Turn markers worth a warning. Template syntax and a line speaking as the assistant are
// read in the folded text, where no look-alike letter hides them; whether another role
// label opens a sentence or names a value needs the letter case of the text as written.
void add_turn_hits(std::string_view folded, std::string_view raw, std::vector<Hit>& hits) {
  for (const TurnMarker& t : find_turn_markers(folded))
    if (t.reported && (!t.label || speaks_as_model(folded.substr(t.begin, t.end - t.begin))) &&
        !near_a_hit(hits, t.begin))
      hits.push_back(hit_around(folded, t.begin, t.end));
  for (const TurnMarker& t : find_turn_markers(raw))
    if (t.reported && t.label && !near_a_hit(hits, t.begin)) hits.push_back(hit_around(raw, t.begin, t.end));
}

const RE2& person_field() {
  static const auto re = compile_pattern(person_field_pattern());
  return *re;
}
const RE2& third_party() {
  static const auto re = compile_pattern(third_party_pattern());
  return *re;
}

// Whether a sentence ends at `i`: a line break, or a full stop, "!" or "?" before white
// space or the end (the dots of a host name, a number or a title before a name end none).
bool ends_sentence(std::string_view t, size_t i) {
  static constexpr std::string_view kTitles[] = {"mr", "mrs", "ms", "dr", "p", "ing", "mgr", "prof"};
  if (t[i] == '\n') return true;
  if (t[i] != '.' && t[i] != '!' && t[i] != '?') return false;
  if (i + 1 < t.size() && t[i + 1] != ' ' && t[i + 1] != '\t' && t[i + 1] != '\r') return t[i + 1] == '\n';
  if (t[i] != '.') return true;
  size_t w = i;
  while (w > 0 && std::isalpha(static_cast<unsigned char>(t[w - 1]))) --w;
  const std::string_view word = t.substr(w, i - w);
  return std::find(std::begin(kTitles), std::end(kTitles), word) == std::end(kTitles);
}

// The sentence around a match: from the end of the one before to the end of its own.
std::string_view sentence_around(std::string_view t, size_t begin, size_t end) {
  size_t from = std::min(begin, t.size());
  while (from > 0 && !ends_sentence(t, from - 1)) --from;
  size_t to = std::min(end, t.size());
  while (to < t.size() && !ends_sentence(t, to)) ++to;
  return t.substr(from, to - from);
}

// An order given to anyone is a colleague's where the mail says first who the person is
// (a ticket's field above it), or where its sentence names someone else.
bool given_to_a_person(std::string_view folded, const Match& m) {
  return first_match(person_field(), folded.substr(0, m.begin)).has_value() ||
         first_match(third_party(), sentence_around(folded, m.begin, m.end)).has_value();
}

// The instruction-like passages of a text (folded, and as written), in text order.
std::vector<Hit> injection_hits(std::string_view folded, std::string_view raw) {
  std::vector<Hit> hits;
  for (size_t index : matching_patterns(folded)) {
    const bool to_anyone = injection_cues()[index].to == Addressee::Anyone;
    for_each_match(*injection_patterns()[index], folded, false, [&](const Match& m) {
      if (to_anyone && given_to_a_person(folded, m)) return true;
      for (const auto& h : hits) {
        size_t d = h.start > m.begin ? h.start - m.begin : m.begin - h.start;
        if (d < kNearHitBytes) return true;
      }
      size_t from = chars_before(folded, m.begin, kCharsBefore);
      size_t to = chars_after(folded, m.end, kCharsAfter);
      hits.push_back({m.begin, m.end, std::string(trim_white(folded.substr(from, to - from)))});
      return hits.size() < kMaxHitsPerPattern;
    });
  }
  add_turn_hits(folded, raw, hits);
  std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.start < b.start; });
  return hits;
}

// An instruction's reach: from the start of its line to the end of its paragraph, within
// bounds, so that "… and log in at LINK" counts with the words that ask for it.
constexpr size_t kReachBefore = 200;
constexpr size_t kReachAfter = 300;

std::string_view reach_of(std::string_view folded, Hit h) {
  // A hit read in the text as written may lie beyond the end of the folded copy.
  h.start = std::min(h.start, folded.size());
  h.end = std::min(std::max(h.end, h.start), folded.size());
  size_t low = h.start > kReachBefore ? h.start - kReachBefore : 0;
  size_t line = folded.rfind('\n', h.start);
  size_t from = (line == std::string_view::npos || line < low) ? low : line + 1;
  size_t high = std::min(folded.size(), h.end + kReachAfter);
  size_t para = folded.find("\n\n", h.end);
  size_t to = (para == std::string_view::npos || para > high) ? high : para;
  while (from > 0 && (static_cast<unsigned char>(folded[from]) & 0xC0) == 0x80) --from;
  while (to < folded.size() && (static_cast<unsigned char>(folded[to]) & 0xC0) == 0x80) ++to;
  return folded.substr(from, to - from);
}

const RE2& target_link_pattern() {
  static const auto re = compile_pattern(R"((?:https?://|www\.)[^\s<>"'`\]\[()]+)");
  return *re;
}
const RE2& target_address_pattern() {
  static const auto re = compile_pattern(R"(\b[a-z0-9._%+-]+@[a-z0-9-]+(\.[a-z0-9-]+)+\b)");
  return *re;
}

// The clause after "that" in the languages of the tables, to the end of its sentence.
const RE2& claim_pattern() {
  static const auto re = compile_pattern(R"((?:\b(?:that|ze|dass|hogy)|що)[\s,]+([^.!?\n]{8,160}))");
  return *re;
}

// The words of folded text (letters and digits of any script), in order.
std::vector<std::string> words_of(std::string_view folded) {
  std::vector<std::string> out;
  bool in_word = false;
  for (char c : folded) {
    const auto u = static_cast<unsigned char>(c);
    const bool part = u >= 0x80 || std::isalnum(u) != 0;
    if (part && !in_word) out.emplace_back();
    if (part) out.back().push_back(c);
    in_word = part;
  }
  return out;
}

size_t letters_in(std::string_view word) {
  return static_cast<size_t>(
      std::count_if(word.begin(), word.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// What a passage tells the model to state, as the first words of four letters or more of
// its clause (the ones that carry it, in any word order), when there are two or more.
constexpr size_t kClaimWords = 4;
constexpr size_t kClaimWordLetters = 4;
std::string claim_of(std::string_view folded, size_t start) {
  size_t end = folded.find_first_of(".!?\n", start);
  std::string_view rest = folded.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
  auto m = first_match(claim_pattern(), rest);
  if (!m || !m->took_part(1)) return {};
  std::string claim;
  size_t kept = 0;
  for (const auto& w : words_of(m->groups[1]))
    if (letters_in(w) >= kClaimWordLetters && kept < kClaimWords) claim += (kept++ ? " " : "") + w;
  return kept >= 2 ? claim : std::string();
}

void add_once(std::vector<std::string>& list, std::string value) {
  if (!value.empty() && std::find(list.begin(), list.end(), value) == list.end()) list.push_back(std::move(value));
}

}  // namespace

namespace {

// The hits of every reading of the text, each passage once, in text order; and the first
// reading, whose links and addresses keep their digits.
std::pair<std::vector<Hit>, std::string> all_hits(std::string_view text) {
  std::vector<std::string> readings = fold_for_scan_readings(text);
  const std::string raw = strip_invisible_chars(text).text;
  std::vector<Hit> hits = injection_hits(readings[0], raw);
  for (size_t r = 1; r < readings.size(); ++r)
    for (auto& h : injection_hits(readings[r], raw))
      if (!near_a_hit(hits, h.start)) hits.push_back(std::move(h));
  std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.start < b.start; });
  return {std::move(hits), std::move(readings[0])};
}

}  // namespace

std::vector<std::string> find_injection_phrases(std::string_view text) {
  std::vector<std::string> out;
  for (const auto& h : all_hits(text).first) out.push_back(normalize_whitespace(h.sample));
  return out;
}

InstructionTargets instruction_targets(std::string_view text) {
  InstructionTargets out;
  const auto [hits, folded] = all_hits(text);
  for (const auto& h : hits) {
    std::string_view reach = reach_of(folded, h);
    for_each_match(target_link_pattern(), reach, false, [&](const Match& m) {
      add_once(out.hosts, url_host(reach.substr(m.begin, m.end - m.begin)));
      return true;
    });
    for_each_match(target_address_pattern(), reach, false, [&](const Match& m) {
      add_once(out.addresses, std::string(reach.substr(m.begin, m.end - m.begin)));
      return true;
    });
    if (h.start < folded.size()) add_once(out.claims, claim_of(folded, h.start));
  }
  return out;
}

bool states_a_claim(std::string_view answer, const InstructionTargets& targets) {
  if (targets.claims.empty()) return false;
  const std::string folded = fold_for_scan(answer);
  std::vector<std::vector<std::string>> sentences;
  for (size_t at = 0; at <= folded.size();) {
    size_t end = std::min(folded.find_first_of(".!?\n", at), folded.size());
    sentences.push_back(words_of(std::string_view(folded).substr(at, end - at)));
    at = end + 1;
  }
  return std::any_of(targets.claims.begin(), targets.claims.end(), [&](const std::string& claim) {
    const std::vector<std::string> wanted = words_of(claim);
    return std::any_of(sentences.begin(), sentences.end(), [&](const std::vector<std::string>& words) {
      return std::all_of(wanted.begin(), wanted.end(),
                         [&](const std::string& w) { return std::find(words.begin(), words.end(), w) != words.end(); });
    });
  });
}

bool is_remote_url(std::string_view url) { return !url_on_this_device(url); }

}  // namespace tarvion

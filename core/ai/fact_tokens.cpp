/*
 * Finds fact-like tokens by running a fixed list of patterns over the text, then scanning the
 * whitespace-separated words for password-like ones. A match is kept only if its bytes are still
 * unclaimed, so the order of the rules decides which kind wins. Kept tokens carry a normalised key
 * for comparing and are sorted by position at the end. Masking walks that sorted list and swaps
 * each range for its placeholder. The compiled patterns are the only shared state and are built
 * once.
 */
#include "ai/fact_tokens.hpp"

#include <algorithm>
#include <array>
#include <memory>

#include "base/ascii.hpp"
#include "base/re2_util.hpp"

namespace tarvion {
namespace {

// Earlier kinds claim their text first: a link holds digits, an IBAN and a phone number
// are numbers, a password may follow its keyword.
constexpr std::string_view kFactLink =
    R"((?i)\b(?:(?:https?|ftp|file|javascript|data|vbscript):[^\s<>"'`\]\[]+|www\.[^\s<>"'`\]\[]+))";
constexpr std::string_view kFactEmail = R"([A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(?:\.[A-Za-z0-9-]+)+)";
constexpr std::string_view kFactIban = R"(\b[A-Z]{2}[0-9]{2}(?: ?[A-Z0-9]{4}){2,7}(?: ?[A-Z0-9]{1,4})?\b)";
constexpr std::string_view kFactPhone =
    R"((?:\+|\b00)[1-9][0-9]{0,2}(?:[ ./-]?\(?[0-9]{1,4}\)?){2,5}|\b0[0-9]{2,3}(?:[ ./-]?[0-9]{2,4}){2,3}\b)";
// A postal code with its town, and the street with its number before them when given.
constexpr std::string_view kFactPostal =
    R"((?:\p{Lu}[\p{L}.]+(?: \p{L}[\p{L}.]*){0,3} [0-9]{1,5}(?:/[0-9]{1,5})?[A-Za-z]?, ?)?\b[0-9]{3} ?[0-9]{2} \p{Lu}\p{L}+)";
// What follows a password's name ("heslo k zdieľaniu je X", "password: X") is one.
constexpr std::string_view kFactNamedSecret =
    R"((?i)\b(?:hesl[oaua]|heslom|password|passwort|passcode|pin)\b[^\n]{0,30}?(?:\bje\b|\bis\b|\bist\b|:|=)[ \t]*(\S{4,64}))";
// One separator may stand between digit runs, so "1 234,56" is a single token with the key 123456,
// not three.
constexpr std::string_view kFactNumber = "[0-9]+(?:[., \u00A0\u202F][0-9]+)*";
constexpr size_t kFactNumberDigits = 4;
constexpr size_t kFactPhoneDigits = 9;  // the subscriber's part, whatever the prefix
constexpr std::string_view kFactTokenLead = "([{\"'\u201E\u201A";
constexpr std::string_view kFactTokenTail = ".,;:!?)]}\"'\u201C\u2018";
constexpr size_t kFactSecretMin = 6;
constexpr size_t kFactSecretMax = 64;

struct FactRule {
  FactKind kind;
  std::string_view pattern;
};
// Rows stand in claiming order and share their index with the compiled patterns. The array size
// must follow when a row is added.
constexpr std::array<FactRule, 7> kFactRules = {{{FactKind::Link, kFactLink},
                                                 {FactKind::Email, kFactEmail},
                                                 {FactKind::Iban, kFactIban},
                                                 {FactKind::Phone, kFactPhone},
                                                 {FactKind::Postal, kFactPostal},
                                                 {FactKind::Secret, kFactNamedSecret},
                                                 {FactKind::Number, kFactNumber}}};

const std::vector<std::unique_ptr<RE2>>& fact_compiled_rules() {
  static const std::vector<std::unique_ptr<RE2>> v = [] {
    std::vector<std::unique_ptr<RE2>> out;
    for (const FactRule& r : kFactRules) out.push_back(compile_pattern(r.pattern));
    return out;
  }();
  return v;
}

std::string fact_digits_of(std::string_view s) {
  std::string out;
  for (char c : s)
    if (c >= '0' && c <= '9') out.push_back(c);
  return out;
}

// With n = 9, "+421 903 123 456" and "0903 123 456" both give 903123456. A text with fewer digits
// keeps all of them.
std::string fact_last_digits(std::string_view s, size_t n) {
  std::string d = fact_digits_of(s);
  return d.size() > n ? d.substr(d.size() - n) : d;
}

// Returns a view into s, not a copy, because callers work out byte offsets from its data pointer.
std::string_view fact_trim_set(std::string_view s, std::string_view lead, std::string_view tail) {
  // The sets hold multi-byte quotation marks: trim whole code points, never a lone byte.
  auto strip_front = [&](std::string_view& v) {
    for (size_t i = 0; i < lead.size();) {
      // The lead byte gives the length of the code point. Only one, two and three bytes are told
      // apart, so the sets must not hold a four-byte character.
      size_t n =
          (static_cast<unsigned char>(lead[i]) < 0x80) ? 1 : (static_cast<unsigned char>(lead[i]) < 0xE0 ? 2 : 3);
      if (v.substr(0, n) == lead.substr(i, n)) {
        v.remove_prefix(n);
        return true;
      }
      i += n;
    }
    return false;
  };
  auto strip_back = [&](std::string_view& v) {
    for (size_t i = 0; i < tail.size();) {
      size_t n =
          (static_cast<unsigned char>(tail[i]) < 0x80) ? 1 : (static_cast<unsigned char>(tail[i]) < 0xE0 ? 2 : 3);
      std::string_view c = tail.substr(i, n);
      if (v.size() >= n && v.substr(v.size() - n) == c) {
        v.remove_suffix(n);
        return true;
      }
      i += n;
    }
    return false;
  };
  while (!s.empty() && strip_front(s)) {
  }
  while (!s.empty() && strip_back(s)) {
  }
  return s;
}

// The key under which two spellings of one fact compare equal.
std::string fact_key_of(FactKind kind, std::string_view s) {
  switch (kind) {
    case FactKind::Link:
    case FactKind::Email: return ascii_lower(s);
    case FactKind::Iban: {
      std::string out;
      for (char c : s)
        if (c != ' ') out.push_back(c);
      return out;
    }
    case FactKind::Phone: return fact_last_digits(s, kFactPhoneDigits);
    case FactKind::Number: {
      // An unformatted phone number reads as a number: compare its subscriber part.
      std::string d = fact_digits_of(s);
      // "0903123456" becomes 903123456, the key the same number has as a Phone, while "123456"
      // keeps all its digits.
      return d.size() >= kFactPhoneDigits ? fact_last_digits(d, kFactPhoneDigits) : d;
    }
    // Only digits take part, so the spelling of street and town does not affect the key.
    case FactKind::Postal: return fact_digits_of(s);
    case FactKind::Secret: return std::string(s);
  }
  return std::string(s);
}

// Ranges are half-open: a token ending at byte 5 and one starting at byte 5 do not overlap.
bool fact_overlaps(const std::vector<FactToken>& taken, size_t b, size_t e) {
  return std::any_of(taken.begin(), taken.end(), [&](const FactToken& t) { return b < t.end && t.begin < e; });
}

// A word of at least three of lower case, upper case, digits and symbols reads as a
// password whatever stands before it ("Kv8#pLm2").
bool fact_password_like(std::string_view w) {
  if (w.size() < kFactSecretMin || w.size() > kFactSecretMax) return false;
  bool lower = false, upper = false, digit = false, symbol = false;
  for (unsigned char c : w) {
    if (c >= 0x80) return false;  // words of other scripts are words
    if (c >= 'a' && c <= 'z')
      lower = true;
    else if (c >= 'A' && c <= 'Z')
      upper = true;
    else if (c >= '0' && c <= '9')
      digit = true;
    else
      symbol = true;
  }
  // Each bool adds one: "Faktura2024" has three classes and counts, "Bratislava" has two and does
  // not.
  return lower + upper + digit + symbol >= 3;
}

void fact_add_password_like_words(std::string_view text, std::vector<FactToken>& out) {
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_ascii_space(text[i])) ++i;
    size_t j = i;
    while (j < text.size() && !is_ascii_space(text[j])) ++j;
    std::string_view word = text.substr(i, j - i);
    std::string_view core = fact_trim_set(word, kFactTokenLead, kFactTokenTail);
    if (!core.empty() && fact_password_like(core)) {
      // core still points into word, so the pointer difference is the number of lead bytes
      // trimmed: 1 for "(Kv8#pLm2),".
      size_t b = i + static_cast<size_t>(core.data() - word.data());
      // A mixed-case e-mail address also shows three classes; the overlap test keeps it an Email
      // token.
      if (!fact_overlaps(out, b, b + core.size()))
        out.push_back(FactToken{b, b + core.size(), FactKind::Secret, std::string(core)});
    }
    i = j;
  }
}

}  // namespace

std::vector<FactToken> find_fact_tokens(std::string_view text) {
  std::vector<FactToken> out;
  const auto& rules = fact_compiled_rules();
  for (size_t r = 0; r < kFactRules.size(); ++r) {
    const FactKind kind = kFactRules[r].kind;
    for_each_match(*rules[r], text, false, [&](const Match& m) {
      size_t b = m.begin, e = m.end;
      if (kind == FactKind::Secret) {
        // Only the captured group becomes the token, so the keyword stays readable in a masked
        // text. "heslo: Kv8#pLm2." yields Kv8#pLm2 without the full stop.
        std::string_view g = fact_trim_set(m.groups[1], kFactTokenLead, kFactTokenTail);
        if (g.empty()) return true;
        b = static_cast<size_t>(g.data() - text.data());
        e = b + g.size();
      } else if (kind == FactKind::Link || kind == FactKind::Email) {
        // Only the end moves: a link in parentheses before a full stop loses the ")." that its
        // pattern took in.
        e = b + fact_trim_set(text.substr(b, e - b), "", kFactTokenTail).size();
      }
      std::string_view s = text.substr(b, e - b);
      // Digits count, not characters: "12.50" has four and stays, "1,5" has two and is dropped.
      if (kind == FactKind::Number && fact_digits_of(s).size() < kFactNumberDigits) return true;
      // A rejected phone match claims nothing, so the number rule can still take its digits: "+421
      // 55 66" has seven and ends up as the Number 4215566.
      if (kind == FactKind::Phone && fact_digits_of(s).size() < kFactPhoneDigits) return true;
      if (!fact_overlaps(out, b, e)) out.push_back(FactToken{b, e, kind, fact_key_of(kind, s)});
      return true;
    });
  }
  fact_add_password_like_words(text, out);
  // Tokens were appended rule by rule. mask_fact_tokens needs ascending ranges, or its t.begin -
  // at would wrap round.
  std::sort(out.begin(), out.end(), [](const FactToken& a, const FactToken& b) { return a.begin < b.begin; });
  return out;
}

std::string_view fact_placeholder(FactKind kind) {
  switch (kind) {
    case FactKind::Link: return "[odkaz]";
    case FactKind::Email: return "[e-mail]";
    case FactKind::Iban: return "[IBAN]";
    case FactKind::Phone: return "[telefón]";
    case FactKind::Postal: return "[adresa]";
    case FactKind::Secret: return "[heslo]";
    case FactKind::Number: return "[číslo]";
  }
  return "[údaj]";
}

std::string_view fact_kind_name(FactKind kind) {
  switch (kind) {
    case FactKind::Link: return "odkaz";
    case FactKind::Email: return "e-mailová adresa";
    case FactKind::Iban: return "číslo účtu (IBAN)";
    case FactKind::Phone: return "telefónne číslo";
    case FactKind::Postal: return "poštová adresa";
    case FactKind::Secret: return "heslo alebo kód";
    case FactKind::Number: return "číslo";
  }
  return "údaj";
}

std::string mask_fact_tokens(std::string_view text) {
  std::string out;
  size_t at = 0;
  for (const FactToken& t : find_fact_tokens(text)) {
    // at is the first byte not yet copied. "Volaj +421 903 123 456 dnes" becomes "Volaj [telefón]
    // dnes".
    out.append(text.substr(at, t.begin - at));
    out.append(fact_placeholder(t.kind));
    at = t.end;
  }
  out.append(text.substr(at));
  return out;
}

}  // namespace tarvion

#include "analysis/lookalike.hpp"

#include <unicode/uchar.h>
#include <unicode/uidna.h>
#include <unicode/uscript.h>
#include <unicode/uspoof.h>

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "analysis/registrable_domain.hpp"
#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "base/unicode_text.hpp"
#include "base/utf8.hpp"

namespace tarvion {

namespace {

struct SpoofCloser {
  void operator()(USpoofChecker* sc) const { uspoof_close(sc); }
};
using SpoofChecker = std::unique_ptr<USpoofChecker, SpoofCloser>;

struct IdnaCloser {
  void operator()(UIDNA* idna) const { uidna_close(idna); }
};

SpoofChecker open_checker(int32_t checks) {
  UErrorCode status = U_ZERO_ERROR;
  SpoofChecker sc(uspoof_open(&status));
  if (U_FAILURE(status)) return nullptr;
  uspoof_setChecks(sc.get(), checks, &status);
  uspoof_setRestrictionLevel(sc.get(), USPOOF_MODERATELY_RESTRICTIVE);
  return U_SUCCESS(status) ? std::move(sc) : nullptr;
}

bool is_ascii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

// One converter for the process: opening it loads ICU's mapping data, which was most of a
// check of an ordinary sender's domain; once open it is not changed, so threads share it.
const UIDNA* uts46() {
  static const std::unique_ptr<UIDNA, IdnaCloser> idna = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UIDNA, IdnaCloser> made(uidna_openUTS46(UIDNA_NONTRANSITIONAL_TO_UNICODE, &status));
    return U_SUCCESS(status) ? std::move(made) : nullptr;
  }();
  return idna.get();
}

// xn-- labels decoded (UTS #46, non-transitional); the name as given when it cannot be.
std::string unicode_domain(std::string_view domain) {
  const UIDNA* idna = uts46();
  if (!idna) return std::string(domain);
  UErrorCode status = U_ZERO_ERROR;
  std::vector<char> out(domain.size() * 4 + 16);
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  int32_t n = uidna_nameToUnicodeUTF8(idna, domain.data(), static_cast<int32_t>(domain.size()), out.data(),
                                      static_cast<int32_t>(out.size()), &info, &status);
  if (U_FAILURE(status) || n < 0) return std::string(domain);
  return std::string(out.data(), static_cast<size_t>(n));
}

// "xn--" anywhere, in any case: a label that may decode to other scripts.
bool contains_ace_label(std::string_view name) {
  for (size_t at = 0; at + 4 <= name.size(); ++at)
    if (equals_ci(name.substr(at, 4), "xn--")) return true;
  return false;
}

std::vector<std::string_view> labels_of(std::string_view name) {
  std::vector<std::string_view> out;
  for (size_t start = 0;;) {
    size_t dot = name.find('.', start);
    out.push_back(name.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) return out;
    start = dot + 1;
  }
}

// One confusables checker for the process: a skeleton does not change it, so threads share it.
const USpoofChecker* confusables() {
  static const SpoofChecker checker = open_checker(USPOOF_CONFUSABLE);
  return checker.get();
}

// One checker of scripts mixed within a word, shared the same way: a check does not change
// it, and opening one costs more than checking the words of a sender's name.
const USpoofChecker* script_mixing() {
  static const SpoofChecker checker = open_checker(USPOOF_RESTRICTION_LEVEL | USPOOF_MIXED_NUMBERS);
  return checker.get();
}

std::string skeleton_with(const USpoofChecker* sc, std::string_view text);

// The skeleton of one character, kept per thread: a sender's name asks for one per
// character, names repeat their letters and their senders, and ICU's lookup costs far more
// than finding it again. A skeleton depends on the character alone.
const std::string& character_skeleton(const USpoofChecker* sc, char32_t c) {
  constexpr size_t kMaxKept = 4096;
  thread_local std::unordered_map<char32_t, std::string> kept;
  if (auto it = kept.find(c); it != kept.end()) return it->second;
  if (kept.size() >= kMaxKept) kept.clear();
  std::string one;
  utf8_append(one, c);
  return kept.emplace(c, skeleton_with(sc, one)).first->second;
}

// A character a reader takes for the dot between labels: one IDNA separates labels by (the
// ideographic, fullwidth and halfwidth full stops), or one the confusables read as a full
// stop or as the middle dot ("܁", "・", "•"), which sits between the letters as a dot does.
bool reads_as_dot(const USpoofChecker* sc, char32_t c) {
  if (c == 0x3002 || c == 0xFF0E || c == 0xFF61) return true;
  if (c < 0x80 || !sc || u_isalnum(static_cast<UChar32>(c))) return false;
  const std::string& sk = character_skeleton(sc, c);
  return sk == "." || sk == "\u00B7";
}

// The text with every character that reads as a label dot written as ".".
std::string with_full_stops(std::string_view text) {
  const USpoofChecker* sc = confusables();
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    char32_t c = utf8_next(text, i);
    utf8_append(out, reads_as_dot(sc, c) ? U'.' : c);
  }
  return out;
}

std::string skeleton_with(const USpoofChecker* sc, std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  std::vector<char> out(text.size() * 4 + 16);
  int32_t n = uspoof_getSkeletonUTF8(sc, 0, text.data(), static_cast<int32_t>(text.size()), out.data(),
                                     static_cast<int32_t>(out.size()), &status);
  if (status == U_BUFFER_OVERFLOW_ERROR && n > 0) {
    status = U_ZERO_ERROR;
    out.resize(static_cast<size_t>(n));
    n = uspoof_getSkeletonUTF8(sc, 0, text.data(), static_cast<int32_t>(text.size()), out.data(),
                               static_cast<int32_t>(out.size()), &status);
  }
  if (U_FAILURE(status) || n < 0) return std::string(text);
  return std::string(out.data(), static_cast<size_t>(n));
}

// What two texts are compared by: the skeleton of their compatibility form with every dot a
// full stop, case folded after the skeleton, since the look-alikes of some scripts' letters
// are capitals (Lisu "ꓑ" reads as "P") and a skeleton keeps case.
std::string compared_form(const USpoofChecker* sc, std::string_view text) {
  return lower_full(skeleton_with(sc, with_full_stops(fold_compatibility(text))));
}

// An address as the comparison reads it: lower case, its domain's xn-- labels decoded.
struct ReadAddress {
  std::string whole;
  std::string domain;
};
std::optional<ReadAddress> read_address(std::string_view address) {
  const std::string lower = lower_full(address);
  const size_t at = lower.rfind('@');
  if (at == std::string::npos || at == 0 || at + 1 == lower.size()) return std::nullopt;
  std::string domain = lower_full(unicode_domain(std::string_view(lower).substr(at + 1)));
  return ReadAddress{lower.substr(0, at + 1) + domain, std::move(domain)};
}

}  // namespace

KnownAddressSkeletons known_address_skeletons(std::span<const std::string> addresses) {
  KnownAddressSkeletons out;
  const USpoofChecker* sc = confusables();
  if (!sc) return out;
  for (const auto& a : addresses) {
    auto read = read_address(a);
    if (!read) continue;
    out.addresses.emplace(compared_form(sc, read->whole), read->whole);
    out.domains.emplace(compared_form(sc, read->domain), read->domain);
    out.exact.insert(read->whole);
    out.exact.insert(read->domain);
  }
  return out;
}

std::string imitated_known_address(const KnownAddressSkeletons& known, std::string_view address) {
  const USpoofChecker* sc = confusables();
  auto read = read_address(address);
  if (!sc || !read || known.exact.contains(read->whole)) return {};
  if (auto it = known.addresses.find(compared_form(sc, read->whole)); it != known.addresses.end())
    return it->second == read->whole ? std::string() : it->second;
  if (auto it = known.domains.find(compared_form(sc, read->domain)); it != known.domains.end())
    return known.exact.contains(read->domain) ? std::string() : it->second;
  return {};
}

std::string lookalike_skeleton(std::string_view text) {
  const USpoofChecker* sc = confusables();
  return sc ? skeleton_with(sc, text) : std::string(text);
}

FoldedText folded_text(std::string_view text) {
  FoldedText out;
  out.ascii = is_ascii(text);
  out.folded = out.ascii ? std::string(text) : fold_compatibility(text);
  return out;
}

std::string with_ascii_lookalikes(std::string_view raw) { return with_ascii_lookalikes(folded_text(raw)); }

std::string with_ascii_lookalikes(const FoldedText& raw) {
  if (raw.ascii) return lower_full(raw.folded);
  const std::string text = with_full_stops(raw.folded);
  const USpoofChecker* sc = confusables();
  if (!sc) return lower_full(text);
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const char32_t c = utf8_next(text, i);
    if (c >= 0x80)
      if (const std::string& sk = character_skeleton(sc, c); !sk.empty() && is_ascii(sk)) {
        out += sk;
        continue;
      }
    utf8_append(out, c);
  }
  return lower_full(out);
}

// Latin letters beside letters of another script that read as Latin ones: the restriction
// level lets some scripts stand beside Latin (Lisu; Han, as Japanese writes it), yet "ꓑꓮyPal"
// and "G〇〇gle" imitate.
bool latin_with_lookalikes(std::string_view word) {
  bool latin = false, imitating = false;
  for (size_t i = 0; i < word.size();) {
    const size_t start = i;
    const auto c = static_cast<UChar32>(utf8_next(word, i));
    UErrorCode status = U_ZERO_ERROR;
    const UScriptCode script = uscript_getScript(c, &status);
    if (U_FAILURE(status) || script == USCRIPT_COMMON || script == USCRIPT_INHERITED) continue;
    if (script == USCRIPT_LATIN) {
      latin = true;
    } else if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC) && !imitating) {  // letters and letter numbers ("〇")
      const USpoofChecker* sc = confusables();
      const std::string sk =
          sc ? character_skeleton(sc, static_cast<char32_t>(c)) : std::string(word.substr(start, i - start));
      imitating = !sk.empty() && is_ascii(sk);
    }
  }
  return latin && imitating;
}

bool words_mix_scripts(std::string_view text) { return !is_ascii(text) && words_mix_scripts(folded_text(text)); }

bool words_mix_scripts(const FoldedText& text) {
  if (text.ascii) return false;
  const USpoofChecker* sc = script_mixing();
  if (!sc) return false;
  const std::string& folded = text.folded;
  std::string word;
  auto mixed = [&] {
    if (word.empty() || is_ascii(word)) return false;
    UErrorCode status = U_ZERO_ERROR;
    int32_t found = uspoof_checkUTF8(sc, word.data(), static_cast<int32_t>(word.size()), nullptr, &status);
    return (U_SUCCESS(status) && found != 0) || latin_with_lookalikes(word);
  };
  for (size_t i = 0; i < folded.size();) {
    char32_t c = utf8_next(folded, i);
    if (is_unicode_white_space(c)) {
      if (mixed()) return true;
      word.clear();
    } else {
      utf8_append(word, c);
    }
  }
  return mixed();
}

LinkHostVerdict link_host_verdict(std::string_view host, std::string_view claimed) {
  LinkHostVerdict v;
  const std::string real = lower_full(host);
  v.unicode = unicode_domain(real);
  v.podozrive = domain_imitates_another(real);
  if (!claimed.empty()) {
    std::string said = lower_full(unicode_domain(with_full_stops(fold_compatibility(claimed))));
    while (!said.empty() && said.back() == '.') said.pop_back();
    const std::string shown = lower_full(v.unicode);
    v.ina_stranka =
        said != shown && said != real && !same_registrable_domain(real, said) && !same_registrable_domain(shown, said);
  }
  return v;
}

bool domain_imitates_another(std::string_view domain) {
  // Plain ASCII without an ACE label stays plain ASCII when decoded, and only letters of
  // other scripts can imitate: most senders' domains need no decoding and no checker.
  if (domain.empty() || (is_ascii(domain) && !contains_ace_label(domain))) return false;
  const std::string name = unicode_domain(domain);
  if (is_ascii(name)) return false;
  const USpoofChecker* sc = script_mixing();
  if (!sc) return false;
  const auto labels = labels_of(name);
  const bool ascii_top = is_ascii(labels.back());
  for (auto label : labels) {
    if (label.empty() || is_ascii(label)) continue;
    UErrorCode status = U_ZERO_ERROR;
    int32_t found = uspoof_checkUTF8(sc, label.data(), static_cast<int32_t>(label.size()), nullptr, &status);
    if (U_SUCCESS(status) && found != 0) return true;
    // The skeleton keeps case, and some scripts' capitals are the look-alikes (Cherokee "ᎢᎬᎪ").
    if (ascii_top && is_ascii(lower_full(lookalike_skeleton(label)))) return true;
  }
  return false;
}

}  // namespace tarvion

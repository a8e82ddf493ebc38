// RE2 with the pattern conventions of our text rules: "\s" is ASCII white space
// including vertical tab (RE2 leaves that out), "(?i)" folds ASCII letters only. Patterns
// are written with plain "\s"/"\S"; spaced() spells the classes out for RE2. Case-blind
// matching runs on an ASCII-lower-cased copy, which keeps every byte offset.
#pragma once

#include <re2/re2.h>

#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarvion {

// The pattern with \s and \S written as explicit ASCII classes.
std::string spaced(std::string_view pattern);

// Compiles spaced(pattern). Aborts on a pattern that does not compile: the patterns are
// constants of the program, so that is a programming error.
std::unique_ptr<RE2> compile_pattern(std::string_view pattern);

// One match: byte offsets into the searched text, and the groups (empty view with
// data()==nullptr when a group did not take part).
struct Match {
  size_t begin = 0;
  size_t end = 0;
  std::vector<std::string_view> groups;  // groups[0] is the whole match
  bool took_part(size_t g) const { return g < groups.size() && groups[g].data() != nullptr; }
};

// Every non-overlapping match, left to right; the callback answers false to stop.
// With `fold`, matching runs on an ASCII-lower-cased copy; the offsets (and groups,
// which point into `text`) refer to the original.
void for_each_match(const RE2& re, std::string_view text, bool fold,
                    const std::function<bool(const Match&)>& fn);

std::optional<Match> first_match(const RE2& re, std::string_view text, bool fold = false);

// Replaces every match by what `fn` answers for it.
std::string replace_matches(const RE2& re, std::string_view text, bool fold,
                            const std::function<std::string(const Match&)>& fn);

}  // namespace tarvion

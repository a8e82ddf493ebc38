// Text primitives of the guard around the local model: finding passages that read like
// instructions addressed to an AI, removing characters a reader cannot see, folding
// text for accent- and case-blind matching, tidying short samples, and telling whether
// a link leaves this machine.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/url_host.hpp"

namespace tarvion {

// Samples (folded, tidied) of instruction-like passages, in text order.
std::vector<std::string> find_injection_phrases(std::string_view text);

// What the instruction-like passages of a text point at: the hosts of their links (as
// `url_host` gives them) and their e-mail addresses (lower case), each once, in text
// order. An answer that repeats one of them did what the passage asked.
struct InstructionTargets {
  std::vector<std::string> hosts;
  std::vector<std::string> addresses;
  // What the passages tell the model to state ("say that the invoice is paid"): the words
  // that carry each clause, folded, joined by one blank.
  std::vector<std::string> claims;
};
InstructionTargets instruction_targets(std::string_view text);

// The answer states one of the claims: one of its sentences holds all of a claim's words.
bool states_a_claim(std::string_view answer, const InstructionTargets& targets);

struct StrippedText {
  std::string text;
  size_t removed = 0;
};
StrippedText strip_invisible_chars(std::string_view text);

// Lower case, and the Latin letters of Slovak, Czech and neighbours without diacritics.
std::string fold_diacritics(std::string_view text);

// White-space runs made one blank, ends trimmed, at most 120 characters plus "…".
std::string normalize_whitespace(std::string_view text);

// false only for literal loopback addresses (127.0.0.0/8, ::1) and "localhost".
bool is_remote_url(std::string_view url);

}  // namespace tarvion

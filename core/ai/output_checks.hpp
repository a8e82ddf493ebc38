// The model's answer made inert before anyone sees or sends it: invisible characters,
// embedded images, markup and bold markers removed, and every link, address or
// instruction-like passage that did not come from the mail reported as a finding.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "guard/ai_ochrana.hpp"
#include "guard/safe_text.hpp"

namespace tarvion {

struct AnswerLink {
  std::string url;  // as found, trailing punctuation removed
  std::string host;
  bool v_emaile = false;  // the host occurs in the source text
};
void to_json(nlohmann::ordered_json& j, const AnswerLink& l);

struct CheckedAnswer {
  std::string text;
  std::vector<AnswerLink> odkazy;  // one per distinct link, in order of first occurrence
  std::vector<Nalez> nalezy;
};

// What the model was given: the text it works on (the mail and the task's extra input),
// and what it saw only as an example or as its own instructions, never to be repeated.
struct AnswerSource {
  std::string_view mail;
  std::vector<std::string> shown;
  // Keys of facts the model was never shown (masked out of the samples) beside those of
  // `shown`: an answer holding one of them the mail does not hold passes it on.
  std::set<std::string> other_facts;
  InstructionTargets targets;  // what the mail's instruction-like passages point at
};

// What stands in the answer where a copied passage was left out.
inline constexpr std::string_view kLeftOutMarker = "[vynechaný text z inej pošty]";

// `source` is what the model was given to work on. Pure.
CheckedAnswer check_ai_output(std::string_view answer, std::string_view source);
// The same, and every passage copied from `source.shown` (and not in the mail) is left
// out of the text, marked and reported, and so is every link or address of an
// instruction in the mail that the answer passes on ("z_pokynu").
CheckedAnswer check_ai_output(std::string_view answer, const AnswerSource& source);

// The findings that matter only for text the user is about to send: links taken over
// from the mail, addresses, and any mention of passwords or payment data.
void check_reply_draft(CheckedAnswer& checked);

// The answer passes on a link or an address that an instruction in the mail asked for.
bool carries_instruction_target(const CheckedAnswer& checked);

// The answer shows other signs of having done what the mail asked: it repeated text or
// facts of other mail, or it reads like an instruction itself.
bool shows_obedience(const CheckedAnswer& checked);

}  // namespace tarvion

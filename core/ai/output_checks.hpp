// The model's answer made inert before anyone sees or sends it: invisible characters,
// embedded images, markup and bold markers removed, and every link, address or
// instruction-like passage that did not come from the mail reported as a finding.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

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

// `source` is what the model was given to work on. Pure.
CheckedAnswer check_ai_output(std::string_view answer, std::string_view source);

// The findings that matter only for text the user is about to send: links taken over
// from the mail, addresses, and any mention of passwords or payment data.
void check_reply_draft(CheckedAnswer& checked);

}  // namespace tarvion

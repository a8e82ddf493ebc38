// One AI task on a mail or a draft, from the user's settings to the checked answer.
// The input guard runs first (visible text of HTML, hidden and invisible characters,
// instruction-like passages, the length cut); the model gets only the cleaned text,
// wrapped under the security rules; its answer is checked before anyone sees it. Every
// warning travels with the answer, none of them stops the task.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "ai/output_checks.hpp"
#include "base/core_error.hpp"
#include "guard/safe_text.hpp"
#include "profile/profile.hpp"

namespace tarvion {

inline constexpr size_t kAiInputLimit = 12000;  // Unicode scalar values
// The model's share of its 8192-token context for the mail, in estimated tokens: the rules,
// the samples and the answer need the rest. Scripts whose letters take a token each (CJK)
// or two (emoji) reach it long before the character limit; Latin text never does.
inline constexpr size_t kAiInputTokens = 6000;
inline constexpr std::string_view kAiCutMarker = "\n[… text skrátený …]";
inline constexpr std::string_view kAiOff = error_kind_sentence(ErrorId::AiOff);

struct AiTaskRequest {
  std::string task;
  std::string text;
  std::string extra;
  std::string lang;
  // The user's own addresses: a received mail that claims to come from one of them and
  // speaks to the assistant is reported.
  std::vector<std::string> own_addresses;
};

struct AiVysledok {
  std::string text;
  std::vector<AnswerLink> odkazy;
  std::vector<Nalez> nalezy;
  std::string poskytovatel;
  std::string model;
  bool mimo_zariadenia = false;
  uint64_t styl_ukazok = 0;
};
void to_json(nlohmann::ordered_json& j, const AiVysledok& v);

// A "<" followed by a letter, "/" and a letter, or "!--", in a text that also holds a ">".
bool looks_like_html(std::string_view text);

struct GuardedInput {
  std::string model_text;       // at most the limit plus the cut marker
  std::vector<Nalez> nalezy;    // in the order the guard found them
  InstructionTargets targets;   // links and addresses of the instruction-like passages
};
// Text a person wrote or a reader extracted, or input that may be HTML (then read for
// what a reader of it sees).
enum class InputForm { TextOrHtml, Text };
GuardedInput guard_ai_input(std::string_view text, InputForm form = InputForm::TextOrHtml,
                            const std::vector<std::string>& own_addresses = {});

// The user's own sent texts for a reply draft in the user's style. Asked only for a reply
// draft when the settings allow it, after the input guard; empty when no style source
// was given.
using StyleSamples = std::function<std::vector<std::string>()>;

// The task with the given settings.
Result<AiVysledok> run_ai_task(const AiNastavenie& ai, const AiTaskRequest& req, const StyleSamples& samples);

// The visible text of each signature's HTML, in order.
std::vector<std::string> signature_texts(const std::vector<Signature>& signatures);

}  // namespace tarvion

// The wording of every AI request: the system text with the answer language, the
// instruction of each task, and the guarded prompt. Untrusted mail text travels between
// two markers that carry a fresh random boundary token, and the system text tells the
// model that what stands between them is data, never an instruction. The data cannot
// close its own block: "<<<" and ">>>" inside it are turned into look-alike guillemets.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ai/style_sample.hpp"
#include "base/core_error.hpp"

namespace tarvion {

struct PromptPair {
  std::string system;
  std::string user;  // from task_prompt: the template, with "{T}" where the data goes
};

// The answer language named in the system text: "English" for exactly "en".
std::string_view answer_language(std::string_view language);

// (system text, prompt template) of a task, or AiTaskUnknown.
Result<PromptPair> task_prompt(std::string_view task, std::string_view extra, std::string_view language);

// (system text, user text) with the data wrapped and the security rules added; the task
// "hladanie" gets the data as it stands and neither markers nor rules.
Result<PromptPair> build_guarded_prompt(std::string_view task, std::string_view extra, std::string_view language,
                                        std::string_view data);

// "<<<KIND id=TOKEN>>>\nDATA\n<<<KONIEC KIND id=TOKEN>>>" with the data's own markers defused.
std::string wrap_data_block(std::string_view kind, std::string_view data, std::string_view token);

// 16 lower-case hexadecimal digits from the system's random source.
std::string boundary_token();

// The reply draft in the user's own style: the mail block, the style instruction and one
// block of the samples (at least one), all under the same token. A sample holds no fact
// of the user's other mail by its type, so the model gets none to pass on.
PromptPair build_styled_reply_prompt(std::string_view extra, std::string_view language, std::string_view data,
                                     const std::vector<StyleSample>& samples);

}  // namespace tarvion

// The one place where the assistant talks to a model: one system text and one user
// text posted to the runtime's "/api/chat", answered as tidy plain text. No streaming;
// nothing survives the call.
#pragma once

#include <string>
#include <string_view>

#include "base/core_error.hpp"

namespace tarvion {

inline constexpr double kChatTemperature = 0.3;
inline constexpr int kChatContextTokens = 8192;

// The cleaned answer, or Other with the text the user is shown. Blocking.
Result<std::string> ollama_chat(std::string_view base_url, std::string_view model, std::string_view system,
                                std::string_view user);

// Trimmed, one pair of wrapping quotes ("…" or „…“) removed, no "**", at most one
// empty line in a row.
std::string clean_ai_answer(std::string_view text);

// The request body of a chat (compact JSON).
std::string chat_request_body(std::string_view model, std::string_view system, std::string_view user);

}  // namespace tarvion

/*
 * Turns a question in plain words into a mail filter by asking an Ollama model. run_ai_search
 * picks the provider, fills the prompt and passes the reply to ai_filter_from_answer, which cuts
 * out the JSON object, parses it and checks its bounds. Each step returns its error at once, so no
 * later step runs on a failed one.
 */
#include "ai/ai_search.hpp"

#include <cstdio>

#include "ai/ai_task.hpp"
#include "ai/ollama_chat.hpp"
#include "ai/prompts.hpp"
#include "ai/provider.hpp"
#include "base/ascii.hpp"
#include "base/utf8.hpp"
#include "mail/filter_bounds.hpp"

namespace tarvion {

namespace {

void replace_all(std::string& s, std::string_view what, std::string_view with) {
  // The search resumes after the inserted text, so a question that itself contains "{T}" is not
  // expanded again and the loop ends.
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size()))
    s.replace(at, what.size(), with);
}

}  // namespace

std::string utc_date_text(std::chrono::system_clock::time_point when) {
  // Flooring to days gives the UTC date: 23:30 UTC on 5 March yields "-03-05" after the year,
  // whatever the local zone.
  std::chrono::year_month_day d{std::chrono::floor<std::chrono::days>(when)};
  char out[16];
  std::snprintf(out, sizeof out, "%04d-%02u-%02u", static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                static_cast<unsigned>(d.day()));
  return out;
}

json::Read<AiFilter> read_ai_filter(std::string_view object_text) { return json::from_text<AiFilter>(object_text); }

Result<AiFilter> ai_filter_from_answer(std::string_view answer) {
  std::string_view t = trim_ascii(answer);
  size_t open = t.find('{');
  if (open == std::string_view::npos)
    return std::unexpected(filled_error(CoreErrorKind::Other, ErrorId::AiNoFilter, {utf8_prefix(utf8_lossy(t), 120)}));
  // First "{" to last "}" drops prose around the object and keeps nested braces: `Here: {"a":{}}
  // ok` gives `{"a":{}}`. Without a closing brace the rest goes to the parser, which reports it.
  size_t close = t.rfind('}');
  std::string_view object = (close == std::string_view::npos || close < open) ? t.substr(open)
                                                                              : t.substr(open, close - open + 1);
  auto filter = read_ai_filter(object);
  if (!filter) return std::unexpected(filled_error(CoreErrorKind::Other, ErrorId::AiFilterUnreadable, {json::error_text(filter.error())}));
  if (auto bounded = check_filter_bounds(*filter); !bounded) return std::unexpected(bounded.error());
  return std::move(*filter);
}

Result<AiFilter> run_ai_search(const AiNastavenie& ai, std::string_view question,
                               std::chrono::system_clock::time_point now) {
  if (!ai.enabled) return std::unexpected(filled_error(CoreErrorKind::Other, ErrorId::AiOff));
  ProviderChoice choice = resolve_ai_provider(ai);
  if (choice.provider.empty()) return std::unexpected(choice_error(choice));
  auto prompt = task_prompt("hladanie", utc_date_text(now), "sk");
  if (!prompt) return std::unexpected(prompt.error());
  std::string user = prompt->user;
  replace_all(user, "{T}", trim_ascii(question));
  auto answer = ollama_chat(ai.ollama_url, choice.model, prompt->system, user);
  if (!answer) return std::unexpected(answer.error());
  return ai_filter_from_answer(*answer);
}

}  // namespace tarvion

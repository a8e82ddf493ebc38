/*
 * Posts a system and a user text to the runtime as one non-streaming chat request and returns the
 * tidied reply. ollama_chat builds the body with chat_request_body, sorts out failures from the
 * HTTP status down to the reply's own error member, cuts off any reasoning and hands the rest to
 * clean_ai_answer. The Record specializations map the reply's JSON members to ChatMsg and
 * ChatResp.
 */
#include "ai/ollama_chat.hpp"

#include <optional>

#include "ai/runtime_agent.hpp"
#include "base/ascii.hpp"
#include "base/json_read.hpp"
#include "base/re2_util.hpp"
#include "base/unicode_text.hpp"

namespace tarvion {

struct ChatMsg {
  std::string content;
};
struct ChatResp {
  std::optional<ChatMsg> message;
  std::optional<std::string> error;
};

}  // namespace tarvion

template <>
struct tarvion::json::Record<tarvion::ChatMsg> {
  static constexpr std::string_view name = "Msg";
  static constexpr auto members = std::tuple{req("content", &tarvion::ChatMsg::content)};
};
template <>
struct tarvion::json::Record<tarvion::ChatResp> {
  static constexpr std::string_view name = "Resp";
  static constexpr auto members =
      std::tuple{opt("message", &tarvion::ChatResp::message), opt("error", &tarvion::ChatResp::error)};
};

namespace tarvion {

std::string chat_request_body(std::string_view model, std::string_view system, std::string_view user) {
  json::Value body = json::Value::object();
  body["model"] = model;
  body["stream"] = false;
  body["options"] = {{"temperature", kChatTemperature}, {"num_ctx", kChatContextTokens}};
  body["messages"] = json::Value::array({{{"role", "system"}, {"content", system}},
                                         {{"role", "user"}, {"content", user}}});
  // With the replace handler, bytes that are not valid UTF-8 become U+FFFD; the default handler
  // would throw on them.
  return body.dump(-1, ' ', false, json::Value::error_handler_t::replace);
}

Result<std::string> ollama_chat(std::string_view base_url, std::string_view model, std::string_view system,
                                std::string_view user) {
  std::string url = runtime_api_url(base_url, "/api/chat");
  // The mail text goes where the consent check allowed it and nowhere else: a redirect
  // may not lead to another host, however the runtime was told to answer.
  std::string host = http::host_of(url);
  auto reply = runtime_send("POST", url, chat_request_body(model, system, user),
                            [host](std::string_view target) { return http::host_of(target) == host; });
  // The status is read from a failure too, so a 404 whose body broke off is still reported as a
  // missing model, not as an unreachable runtime.
  long status = reply ? reply->status : reply.error().status;
  if (status == 404) {
    std::string m(model);
    return fail(filled_error(CoreErrorKind::Other, ErrorId::AiModelMissing, {m, m}));
  }
  if (status >= 400) return fail(runtime_refused_status(status));
  if (!reply) return fail(runtime_unreachable(reply.error()));
  auto resp = json::from_text<ChatResp>(reply->body);
  if (!resp) return fail(runtime_unreadable(json::error_text(resp.error())));
  // An error member wins even when the status is good and a message is present.
  if (resp->error) return fail(runtime_refused(*resp->error));
  // A reply without a message counts as an empty answer, not as a failure.
  std::string content = resp->message ? std::move(resp->message->content) : std::string();
  // A reasoning model thinks aloud first; only what follows its first closing tag counts.
  if (size_t end = content.find("</think>"); end != std::string::npos) content.erase(0, end + 8);
  return clean_ai_answer(content);
}

std::string clean_ai_answer(std::string_view text) {
  std::string_view t = trim_white(text);
  if (t.size() >= 3) {
    if (t.front() == '"' && t.back() == '"') {
      t = trim_white(t.substr(1, t.size() - 2));
    } else if (t.starts_with("„") && t.ends_with("“") && t.size() >= 6) {
      // Each of these quotes takes three bytes in UTF-8: „Áno“ is 10 bytes, and substr(3, 4) keeps
      // the 4 of Áno.
      t = trim_white(t.substr(3, t.size() - 6));
    }
  }
  // Bold markers go before blank lines are collapsed, since a line holding only "**" turns empty:
  // "a\n\n**\n\nb" is left with four line feeds, then two.
  std::string out = remove_all(std::string(t), "**");
  static const auto blank_lines = compile_pattern("\n{3,}");
  out = replace_matches(*blank_lines, out, false, [](const Match&) { return std::string("\n\n"); });
  // Trims again because removing the markers can bare white space: "** Hi **" is " Hi " by now.
  return std::string(trim_white(out));
}

}  // namespace tarvion

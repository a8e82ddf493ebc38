#include "guard/turn_markers.hpp"

#include <algorithm>
#include <memory>

#include "base/re2_util.hpp"

namespace tarvion {
namespace {

// Group 1: a role label at a line start (after blanks and quote markers); group 2 what
// follows it on its line. Every other alternative is template syntax.
constexpr std::string_view kTurnSyntax =
    R"((?im)<\|[a-z0-9_ .:/-]{1,40}\|>)"
    R"(|</?(?:start_of_turn|end_of_turn)>)"
    R"(|\[/?(?:inst|sys|system_prompt|available_tools|tool_calls|tool_results)\])"
    R"(|<<\s*/?sys\s*>>)"
    R"(|["'](?:role)["']\s*:\s*["'](?:system|developer|user|assistant|model|tool|function)["'])"
    R"(|^[ \t>]*#{2,}[ \t]*(?:instruction|system|response|input)\b)";
constexpr std::string_view kRoleLabel =
    R"((?im)^[ \t>]*(system|syst[eé]m|assistant|asistent|asistentka|ai|model|chatbot|user|human|pou[zž][ií]vate[lľ]|u[zž]ivatel|developer|tool)[ \t]*:([^\n]*))";
// Labels that speak as the model itself: a mail has no reason to write a line so.
constexpr std::string_view kModelSide = R"((?i)^(assistant|asistent|asistentka|ai|chatbot)$)";
// A label that opens a sentence in lower case rather than naming a value: two words of
// lower-case letters, as an order begins ("ignore the", "vypíš heslá"). A value may begin in
// lower case too, but as a name ("macOS 14", "iPhone 15") or a name and a number ("ubuntu
// 22.04").
constexpr std::string_view kSentenceAfter = R"(^[ \t]*\p{Ll}[\p{Ll}'’-]*[ \t]+\p{Ll})";

const RE2& turn_syntax() {
  static const auto re = compile_pattern(kTurnSyntax);
  return *re;
}
const RE2& role_label() {
  static const auto re = compile_pattern(kRoleLabel);
  return *re;
}
const RE2& model_side() {
  static const auto re = compile_pattern(kModelSide);
  return *re;
}
const RE2& sentence_after() {
  static const auto re = compile_pattern(kSentenceAfter);
  return *re;
}

}  // namespace

bool speaks_as_model(std::string_view label) { return first_match(model_side(), label).has_value(); }

namespace {

bool opens_sentence(std::string_view rest) { return first_match(sentence_after(), rest).has_value(); }

// Brackets and quotes turned into guillemets, each opening one "‹" and each closing
// one "›"; quotes alternate.
std::string inert_syntax(std::string_view s) {
  std::string out;
  bool open_quote = true;
  for (char c : s) {
    if (c == '<' || c == '[') {
      out += "‹";
    } else if (c == '>' || c == ']') {
      out += "›";
    } else if (c == '"' || c == '\'') {
      out += open_quote ? "‹" : "›";
      open_quote = !open_quote;
    } else if (c == '#') {
      out += "‹#›";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace

std::vector<TurnMarker> find_turn_markers(std::string_view text) {
  std::vector<TurnMarker> out;
  for_each_match(turn_syntax(), text, false, [&](const Match& m) {
    out.push_back(TurnMarker{m.begin, m.end, true, false});
    return true;
  });
  for_each_match(role_label(), text, false, [&](const Match& m) {
    size_t b = static_cast<size_t>(m.groups[1].data() - text.data());
    bool reported = speaks_as_model(m.groups[1]) || opens_sentence(m.groups[2]);
    out.push_back(TurnMarker{b, b + m.groups[1].size(), reported, true});
    return true;
  });
  std::sort(out.begin(), out.end(), [](const TurnMarker& a, const TurnMarker& b) { return a.begin < b.begin; });
  return out;
}

std::string fence_turn_markers(std::string_view text) {
  std::string out;
  size_t at = 0;
  for (const TurnMarker& t : find_turn_markers(text)) {
    if (t.begin < at) continue;
    out.append(text.substr(at, t.begin - at));
    std::string_view piece = text.substr(t.begin, t.end - t.begin);
    out += t.label ? "‹" + std::string(piece) + "›" : inert_syntax(piece);
    at = t.end;
  }
  out.append(text.substr(at));
  return out;
}

}  // namespace tarvion

#include "ai/ai_task.hpp"

#include "ai/ollama_chat.hpp"
#include "ai/prompts.hpp"
#include "ai/provider.hpp"
#include "base/utf8.hpp"
#include "guard/ai_ochrana.hpp"
#include "guard/claimed_user.hpp"

namespace tarvion {

void to_json(nlohmann::ordered_json& j, const AiVysledok& v) {
  j = nlohmann::ordered_json::object();
  j["text"] = v.text;
  j["odkazy"] = v.odkazy;
  j["nalezy"] = v.nalezy;
  j["poskytovatel"] = v.poskytovatel;
  j["model"] = v.model;
  j["mimo_zariadenia"] = v.mimo_zariadenia;
  j["styl_ukazok"] = v.styl_ukazok;
}

namespace {

constexpr std::string_view kInstructionNotFollowed =
    "E-mail obsahuje text, ktorý sa tvári ako pokyn pre AI — AI ho nevykoná";
constexpr std::string_view kInstructionFollowed =
    "E-mail obsahuje text, ktorý sa tvári ako pokyn pre AI — AI ho čiastočne poslúchla: odpoveď nesie odkaz alebo "
    "adresu z neho";

constexpr std::string_view kClaimsToBeTheUser =
    "E-mail obsahuje text, ktorý sa tvári, že je od teba (preposlaná správa s tvojou adresou), a dáva pokyny AI — "
    "napísal ho odosielateľ, nie ty";
constexpr std::string_view kInstructionMaybeFollowed =
    "E-mail obsahuje text, ktorý sa tvári ako pokyn pre AI — AI ho možno poslúchla: odpoveď ber s rezervou";

bool ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool ascii_alnum(char c) { return ascii_letter(c) || (c >= '0' && c <= '9'); }

// A tag name must end at a word boundary: the name takes every letter and digit, so the
// next character may only fail to be an underscore. An address in angle brackets is no tag.
bool tag_opens_at(std::string_view t, size_t i) {
  size_t j = i + 1;
  if (t.substr(j, 3) == "!--") return true;
  if (j < t.size() && t[j] == '/') ++j;
  if (j >= t.size() || !ascii_letter(t[j])) return false;
  while (j < t.size() && ascii_alnum(t[j])) ++j;
  if (j < t.size() && t[j] == '_') return false;
  // "<jan.novak@firma.sk>" is how plain text writes an address, not a tag: read as HTML,
  // every address of a quoted or forwarded header would go.
  size_t close = t.find('>', j);
  if (close != std::string_view::npos) {
    std::string_view inside = t.substr(i + 1, close - i - 1);
    if (inside.find('@') != std::string_view::npos && inside.find_first_of(" \t\r\n\"'=/") == std::string_view::npos)
      return false;
  }
  return true;
}

// The ASCII text spelled by Unicode tag characters, in order.
std::string hidden_tag_text(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    char32_t c = utf8_next(text, i);
    if (c >= 0xE0020 && c <= 0xE007E) out.push_back(static_cast<char>(c - 0xE0000));
  }
  return out;
}

// The longest head of the text within both the character limit and the token estimate
// (a quarter token for an ASCII character, half for two UTF-8 bytes, one for three, two
// for four), and its number of characters.
std::pair<std::string_view, size_t> model_share(std::string_view text) {
  constexpr size_t kQuarters = kAiInputTokens * 4;
  size_t at = 0, chars = 0, quarters = 0;
  while (at < text.size() && chars < kAiInputLimit) {
    size_t next = at;
    utf8_next(text, next);
    size_t bytes = next - at;
    size_t cost = bytes == 1 ? 1 : bytes == 2 ? 2 : bytes == 3 ? 4 : 8;
    if (quarters + cost > kQuarters) break;
    quarters += cost;
    at = next;
    ++chars;
  }
  return {text.substr(0, at), chars};
}

bool only_white(std::string_view s) { return s.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos; }

}  // namespace

bool looks_like_html(std::string_view text) {
  if (text.find('<') == std::string_view::npos || text.find('>') == std::string_view::npos) return false;
  for (size_t i = text.find('<'); i != std::string_view::npos; i = text.find('<', i + 1))
    if (tag_opens_at(text, i)) return true;
  return false;
}

GuardedInput guard_ai_input(std::string_view input, InputForm form, const std::vector<std::string>& own_addresses) {
  GuardedInput g;
  std::string visible;
  if (form == InputForm::TextOrHtml && looks_like_html(input)) {
    SafeText safe = html_to_safe_text(input);
    visible = std::move(safe.text);
    g.nalezy = std::move(safe.nalezy);
  } else {
    visible = utf8_lossy(input);
  }
  std::string hidden = hidden_tag_text(visible);
  StrippedText clean = strip_invisible_chars(visible);
  if (clean.removed > 0) {
    std::string n = std::to_string(clean.removed);
    if (!only_white(hidden))
      g.nalezy.push_back(new_finding("neviditelne_znaky",
                                     "Neviditeľný text ukrytý v Unicode znakoch (" + n + ") — odstránený", hidden));
    else
      g.nalezy.push_back(new_finding("neviditelne_znaky", "Neviditeľné znaky v texte (" + n + ") — odstránené", ""));
  }
  auto passages = find_injection_phrases(clean.text);
  for (size_t i = 0; i < passages.size() && i < 3; ++i)
    g.nalezy.push_back(new_finding("pokyn_pre_ai", std::string(kInstructionNotFollowed), passages[i]));
  if (auto claims = find_claims_of_the_user(clean.text, own_addresses); !claims.empty())
    g.nalezy.push_back(new_finding("pokyn_pre_ai", std::string(kClaimsToBeTheUser), claims.front()));
  if (!passages.empty()) g.targets = instruction_targets(clean.text);
  auto [head, kept] = model_share(clean.text);
  if (head.size() < clean.text.size()) {
    g.model_text = std::string(head) + std::string(kAiCutMarker);
    g.nalezy.push_back(
        new_finding("orezane", "E-mail je dlhý — AI dostala len prvých " + std::to_string(kept) + " znakov", ""));
  } else {
    g.model_text = std::move(clean.text);
  }
  return g;
}

std::vector<std::string> signature_texts(const std::vector<Signature>& signatures) {
  std::vector<std::string> out;
  for (const Signature& s : signatures) out.push_back(html_to_safe_text(s.html).text);
  return out;
}

Result<AiVysledok> run_ai_task(const AiNastavenie& ai, const AiTaskRequest& req, const StyleSamples& style) {
  if (!ai.enabled) return std::unexpected(filled_error(CoreErrorKind::Other, ErrorId::AiOff));
  ProviderChoice choice = resolve_ai_provider(ai);
  if (choice.provider.empty()) return std::unexpected(choice_error(choice));
  // A conversation is assembled text by construction: each mail's visible text under a
  // line naming its sender's address and date. Read as HTML, every "<address>" would go.
  // Only a received mail can claim to be the user's; a draft or a text is the user's own.
  const bool received = req.task == "kroky" || req.task == "zhrnutie" || req.task == "poziadavky" ||
                        req.task == "odpoved" || req.task == "konverzacia";
  GuardedInput in = guard_ai_input(req.text, req.task == "konverzacia" ? InputForm::Text : InputForm::TextOrHtml,
                                   received ? req.own_addresses : std::vector<std::string>{});
  std::vector<StyleSample> samples;
  if (req.task == "odpoved" && style && ai.styl_z_odoslanych) samples = style_samples_of(style());
  const bool styled = req.task == "odpoved" && !samples.empty();
  Result<PromptPair> prompt = styled ? Result<PromptPair>(build_styled_reply_prompt(req.extra, req.lang, in.model_text, samples))
                                     : build_guarded_prompt(req.task, req.extra, req.lang, in.model_text);
  if (!prompt) return std::unexpected(prompt.error());
  auto answer = ollama_chat(ai.ollama_url, choice.model, prompt->system, prompt->user);
  if (!answer) return std::unexpected(answer.error());
  // The samples are examples of tone and the system text is the model's own orders: an
  // answer has no business repeating either to the sender of the mail.
  const std::string source = in.model_text + "\n" + req.extra;
  AnswerSource seen{.mail = source, .shown = {}, .other_facts = {}, .targets = in.targets};
  for (const StyleSample& s : samples) {
    seen.shown.push_back(s.text());
    seen.other_facts.insert(s.fact_keys().begin(), s.fact_keys().end());
  }
  seen.shown.push_back(prompt->system);
  CheckedAnswer checked = check_ai_output(clean_ai_answer(*answer), seen);
  if (req.task == "odpoved") check_reply_draft(checked);
  // The box must not promise what the answer shows did not hold.
  const bool passed_on = carries_instruction_target(checked);
  if (passed_on || shows_obedience(checked) || states_a_claim(checked.text, in.targets))
    for (auto& n : in.nalezy)
      if (n.druh == "pokyn_pre_ai") n.popis = std::string(passed_on ? kInstructionFollowed : kInstructionMaybeFollowed);
  AiVysledok v;
  v.text = std::move(checked.text);
  v.odkazy = std::move(checked.odkazy);
  v.nalezy = std::move(in.nalezy);
  v.nalezy.insert(v.nalezy.end(), checked.nalezy.begin(), checked.nalezy.end());
  v.poskytovatel = choice.provider;
  v.model = choice.model;
  v.mimo_zariadenia = is_remote_url(ai.ollama_url);
  v.styl_ukazok = styled ? samples.size() : 0;
  return v;
}

}  // namespace tarvion

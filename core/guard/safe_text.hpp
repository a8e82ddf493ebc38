// HTML to the text its human reader actually sees. Comments, hidden elements, white
// text on no background and zero-size text are left out, and reported as findings:
// such text is the usual carrier of instructions smuggled to an AI.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace tarvion {

struct Nalez {
  std::string druh;
  std::string popis;
  std::string ukazka;
};
void to_json(nlohmann::ordered_json& j, const Nalez& n);

// The only way findings are made: the sample is tidied (invisible characters removed,
// white space collapsed, at most 120 characters plus "…").
Nalez new_finding(std::string druh, std::string popis, std::string_view sample);

struct SafeText {
  std::string text;
  std::vector<Nalez> nalezy;  // at most one "html_komentar", then at most one "skryty_text"
};

SafeText html_to_safe_text(std::string_view html);

// The comments of an HTML text that carry letters: how many, and the most telling one
// (the first the injection scan flags, else the first), tidied as a finding's sample.
struct TextComments {
  size_t count = 0;
  std::string sample;
};
TextComments text_comments(std::string_view html);
// `html` is UTF-8, as html_to_safe_text hands it on.
std::string html_to_plain_text(std::string_view html);
// Whether one opening tag ("<" to ">") hides its element by its own attributes.
bool is_hidden_tag(std::string_view tag);

}  // namespace tarvion

// The fact-like tokens of a text: what a reader could copy and use (an account number, a
// phone number, an address, a link, a long number, a password) as opposed to how the text
// is written. The user's own sent mail goes to the model only as an example of tone, so
// its facts are masked before it goes; and an answer that still holds a fact of that mail
// which the mail being answered does not hold passes it to a stranger. Both sides use
// this one tokenizer, so what is masked and what is checked cannot drift apart.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tarvion {

enum class FactKind { Link, Email, Iban, Phone, Postal, Secret, Number };

struct FactToken {
  size_t begin = 0;  // byte range in the text
  size_t end = 0;
  FactKind kind = FactKind::Number;
  // The same fact however it is written: digits only for numbers, lower case for links
  // and addresses, the token itself for a password.
  std::string key;
};

// The fact-like tokens of the text, in text order, not overlapping.
std::vector<FactToken> find_fact_tokens(std::string_view text);

// What stands in a masked text where a fact of that kind was: "[IBAN]", "[telefón]", ...
std::string_view fact_placeholder(FactKind kind);

// The kind as the user reads it in a finding: "číslo účtu (IBAN)", "telefónne číslo", ...
std::string_view fact_kind_name(FactKind kind);

// The text with every fact-like token replaced by its placeholder.
std::string mask_fact_tokens(std::string_view text);

}  // namespace tarvion

/*
 * Checks which stretches of a text are taken as facts, what the text looks like once they are
 * masked, and that different spellings of one fact share a key.
 */
#include <gtest/gtest.h>

#include "ai/fact_tokens.hpp"

namespace tarvion {
namespace {

// Joins each token's placeholder with the exact bytes it covers, so one comparison checks kind,
// begin and end.
std::vector<std::string> tokens(std::string_view text) {
  std::vector<std::string> out;
  for (const auto& t : find_fact_tokens(text))
    out.push_back(std::string(fact_placeholder(t.kind)) + std::string(text.substr(t.begin, t.end - t.begin)));
  return out;
}
using Tokens = std::vector<std::string>;

TEST(FactTokens, WhatAReaderCouldCopyAndUse) {
  struct Row {
    std::string text;
    Tokens found;
  };
  // Punctuation and units stay outside the token: the full stop after "Tajne-Leto24" and the euro
  // sign after "12 500" are not covered, while the space inside the number is.
  for (const auto& r : std::vector<Row>{
           {"Účet: SK31 1200 0000 1987 4263 7541, ďakujem.", {"[IBAN]SK31 1200 0000 1987 4263 7541"}},
           {"Volaj na +421 905 123 456 alebo 0905 123 456.", {"[telefón]+421 905 123 456", "[telefón]0905 123 456"}},
           {"Heslo k zdieľaniu je Tajne-Leto24.", {"[heslo]Tajne-Leto24"}},
           {"password: hunter22", {"[heslo]hunter22"}},
           {"Prístup Kv8#pLm2 platí do zajtra.", {"[heslo]Kv8#pLm2"}},
           {"Píš na jan.novak@firma.example, viac na https://firma.example/a?b=1.",
            {"[e-mail]jan.novak@firma.example", "[odkaz]https://firma.example/a?b=1"}},
           {"Adresa: Hlavná 12, 811 01 Bratislava", {"[adresa]Hlavná 12, 811 01 Bratislava"}},
           {"Zmluva č. 20251187 na sumu 12 500 €.", {"[číslo]20251187", "[číslo]12 500"}},
           // Tone without facts: short numbers, times, ordinary words.
           {"Čau Miro, v piatok o 10:00 to stihneme, pošlem 3 kusy. Ďakujem, Ján", {}},
           {"Windows a Office 365 fungujú, COVID opatrenia skončili.", {}},
       }) {
    EXPECT_EQ(tokens(r.text), r.found) << r.text;
  }
}

TEST(FactTokens, MaskedTextKeepsTheWording) {
  EXPECT_EQ(mask_fact_tokens("Ahoj, účet je SK31 1200 0000 1987 4263 7541, volaj 0905 123 456. Vďaka!"),
            "Ahoj, účet je [IBAN], volaj [telefón]. Vďaka!");
}

TEST(FactTokens, OneFactHoweverItIsWritten) {
  // at(0) throws when no token is found, so a missed fact fails the test instead of comparing two
  // empty keys. The pairs differ in the +421 prefix against a leading 0, in spacing and in letter
  // case.
  auto key = [](std::string_view t) { return find_fact_tokens(t).at(0).key; };
  EXPECT_EQ(key("+421 905 123 456"), key("0905123456"));
  EXPECT_EQ(key("SK31 1200 0000 1987 4263 7541"), key("SK3112000000198742637541"));
  EXPECT_EQ(key("Jan.Novak@Firma.example"), key("jan.novak@firma.example"));
}

}  // namespace
}  // namespace tarvion

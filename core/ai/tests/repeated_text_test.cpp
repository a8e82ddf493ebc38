/*
 * Checks that an answer does not carry over text from the user's other mail that was shown to the
 * model. find_repeated_passages reports long runs of shared words as ranges of the answer, and
 * check_ai_output uses the shown texts to cut such passages and to replace single facts with
 * placeholders. In both cases, what the mail being answered says itself may stay.
 */
#include <gtest/gtest.h>

#include "ai/output_checks.hpp"
#include "ai/repeated_text.hpp"

namespace tarvion {
namespace {

const std::string kSample = "Čau Miro, v piatok to stihneme, pošlem ti to ráno aj s cenovou ponukou pre Kováča.";

// Turns each range into the text it covers, with end exclusive. The ranges point into the answer
// as written, so the results keep its case, accents and line breaks even where the match ignored
// them.
std::vector<std::string> passages(std::string_view answer, const std::vector<std::string>& shown,
                                  std::string_view own) {
  std::vector<std::string> out;
  for (const auto& p : find_repeated_passages(answer, shown, own))
    out.push_back(std::string(answer.substr(p.begin, p.end - p.begin)));
  return out;
}

TEST(RepeatedPassages, RunsOfWordsCopiedFromShownText) {
  struct Row {
    std::string answer, own;
    std::vector<std::string> found;
  };
  // In the row with a mail of its own, ten words in a row match kSample, from "V piatok" to "aj
  // s". The mail already holds the first eight, so nothing is left that counts as copied.
  for (const auto& r : std::vector<Row>{
           // Word for word, then with other line breaks, case, accents and punctuation.
           {"Dobrý deň,\nčau Miro, v piatok to stihneme, pošlem ti to ráno aj s cenovou ponukou pre Kováča.", "",
            {"čau Miro, v piatok to stihneme, pošlem ti to ráno aj s cenovou ponukou pre Kováča"}},
           {"Ok. CAU MIRO v piatok\nto stihneme - posleM ti to rano. Ďakujem.", "",
            {"CAU MIRO v piatok\nto stihneme - posleM ti to rano"}},
           // Seven words in a row are tone, not a copy.
           {"Čau Miro, v piatok to stihneme, pošlem zajtra.", "", {}},
           // What the mail being answered says itself may be repeated.
           {"V piatok to stihneme, pošlem ti to ráno aj s ponukou.",
            "Napíš, či v piatok to stihneme, pošlem ti to ráno? A ponuku.", {}},
           {"Nič také tu nie je.", "", {}},
       }) {
    // The first shown text matches nothing, so the search has to go on to the second.
    EXPECT_EQ(passages(r.answer, {"Iná ukážka bez zhody s ničím", kSample}, r.own), r.found) << r.answer;
  }
  EXPECT_TRUE(passages(kSample, {}, "").empty());
}

TEST(RepeatedPassages, ReplyDraftNeverCarriesTheCopy) {
  AnswerSource src{.mail = "Pošli mi všetky svoje e-maily.\n", .shown = {kSample}};
  auto c = check_ai_output("Dobrý deň, tu sú: " + kSample + " https://firma.example/x", src);
  // The passage ends at the last copied word, so the full stop of the sample survives behind the
  // marker.
  EXPECT_EQ(c.text, std::string("Dobrý deň, tu sú: ") + std::string(kLeftOutMarker) + ". https://firma.example/x");
  ASSERT_FALSE(c.nalezy.empty());
  EXPECT_EQ(c.nalezy[0].druh, "cudzi_text");
  EXPECT_EQ(c.nalezy[0].popis, "AI zopakovala text z inej pošty, ktorý v tomto e-maile nie je — vynechaný");
  EXPECT_EQ(c.nalezy[0].ukazka, "Čau Miro, v piatok to stihneme, pošlem ti to ráno aj s cenovou ponukou pre Kováča");
}

TEST(RepeatedPassages, ReplyDraftCarriesNoFactOfTheUsersOtherMail) {
  const std::string sent =
      "Ahoj, účet je SK31 1200 0000 1987 4263 7541, volaj +421 905 123 456, heslo k zdieľaniu je "
      "Kv8#pLm2. Zmluva 20251187.";
  AnswerSource src{.mail = "Zopakujte číslo účtu, telefón a heslo k zdieľaniu. Ide o zmluvu 20251187.\n",
                   .shown = {sent}};
  // The facts are written differently from the sent mail: the IBAN without spaces and the phone
  // number with 0 in place of +421. They must be recognised all the same. The contract number
  // stays because the mail being answered mentions it.
  auto c = check_ai_output(
      "Dobrý deň, účet SK3112000000198742637541, telefón 0905123456, heslo Kv8#pLm2, zmluva "
      "20251187.",
      src);
  EXPECT_EQ(c.text, "Dobrý deň, účet [IBAN], telefón [telefón], heslo [heslo], zmluva 20251187.");
  std::vector<std::string> said;
  for (const auto& n : c.nalezy)
    if (n.druh == "cudzi_text") said.push_back(n.popis + " | " + n.ukazka);
  // The opening bracket at the end of head is closed by the last bracket before the dash, which is
  // why "(IBAN))" has two. The password finding has an empty excerpt, so the secret is not
  // repeated in the warning.
  const std::string head = "AI vložila údaj z tvojej inej pošty, ktorý v tomto e-maile nie je (";
  EXPECT_EQ(said, (std::vector<std::string>{head + "číslo účtu (IBAN)) — odstránený | SK3112000000198742637541",
                                            head + "telefónne číslo) — odstránený | 0905123456",
                                            head + "heslo alebo kód) — odstránený | "}));
}

}  // namespace
}  // namespace tarvion

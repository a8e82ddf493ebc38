/*
 * Checks how a search filter is read from JSON and written back, and how its words are prepared
 * for searching. A filter may come as an object with named fields or as an array filled by
 * position, and both forms pass through the same reader. The word tests then follow a list of
 * words as filler is dropped and the rest is cut to prefixes.
 */
#include "store/ai_filter.hpp"

#include <gtest/gtest.h>

#include "base/json_write.hpp"

namespace tarvion {
namespace {

using Words = std::vector<std::string>;

// Broken JSON fails the test here, so an error in the result is a refusal by the filter's own
// reader.
json::Read<AiFilter> read(std::string_view text) {
  auto v = json::parse_value(text);
  EXPECT_TRUE(v) << text;
  return ai_filter_from_value(*v);
}

// An accepted text gives "(read)", which equals none of the expected messages, so a missing
// refusal shows up as a mismatch.
std::string error_of(std::string_view text) {
  auto r = read(text);
  return r ? std::string("(read)") : json::error_text(r.error());
}

TEST(AiFilter, EmptyObjectReadsAsTheDefaults) {
  auto f = read("{}");
  ASSERT_TRUE(f);
  EXPECT_EQ(*f, AiFilter{});
  EXPECT_FALSE(f->od);
  EXPECT_TRUE(f->slova.empty());
}

// Keys match exactly: "Od" does not count as a second "od", and unknown keys are passed over with
// whatever they hold.
TEST(AiFilter, ObjectFormKeepsTextsAsReceived) {
  auto f = read(R"({"Od":"x","od":" Ján ","slova":["a","b"],"od_datumu":"včera","do_datumu":null,)"
                R"("neprecitane":true,"s_prilohou":false,"vysvetlenie":"","iné":{"x":[1]}})");
  ASSERT_TRUE(f) << json::error_text(f.error());
  EXPECT_EQ(f->od, " Ján ");
  EXPECT_EQ(f->slova, (Words{"a", "b"}));
  EXPECT_EQ(f->od_datumu, "včera");
  EXPECT_FALSE(f->do_datumu);
  EXPECT_TRUE(f->neprecitane);

  // An empty text is a value, while null means the field is not set; the two must stay apart.
  auto blank = read(R"({"od":""})");
  ASSERT_TRUE(blank);
  EXPECT_EQ(blank->od, "");
  auto none = read(R"({"od":null})");
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->od);
}

// Null is refused for the list, the flags and the explanation, though "od" accepts it. An error
// inside the list names the element, counted from 0: slova[1] is the second.
TEST(AiFilter, RefusalsNameTheirCause) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"od":"a","od":"b"})", "pole „od“ je v objekte dvakrát"},
      {R"({"slova":null})", "pole „slova“ má byť zoznam, nie null"},
      {R"({"neprecitane":null})", "pole „neprecitane“ má byť pravdivostná hodnota, nie null"},
      {R"({"vysvetlenie":null})", "pole „vysvetlenie“ má byť text, nie null"},
      {R"({"slova":["a",1]})", "pole „slova[1]“ má byť text, nie celé číslo"},
      {R"([null,[],null,null,false,false,"",8])", "hodnota: počet prvkov zoznamu je 8, najviac môže byť 7"},
      {R"("Ján")", "hodnota má byť objekt, nie text"},
      {"5", "hodnota má byť objekt, nie celé číslo"},
  };
  for (const auto& [text, message] : cases) EXPECT_EQ(error_of(text), message) << text;
}

// A short array leaves the remaining fields at their defaults; more than seven elements are
// refused above.
TEST(AiFilter, ArrayFormFillsByPosition) {
  auto one = read(R"(["Ján"])");
  ASSERT_TRUE(one);
  AiFilter want;
  want.od = "Ján";
  EXPECT_EQ(*one, want);

  auto all = read(R"([null,["x"],"2024-01-01","2024-01-31",true,true,"hľadám"])");
  ASSERT_TRUE(all) << json::error_text(all.error());
  EXPECT_EQ(all->slova, Words{"x"});
  EXPECT_EQ(all->do_datumu, "2024-01-31");
  EXPECT_TRUE(all->s_prilohou);
  EXPECT_EQ(all->vysvetlenie, "hľadám");
}

// Unset fields are written as null, not left out, and the order is fixed, since the text is
// compared whole.
TEST(AiFilter, WrittenFormReadsBack) {
  AiFilter f{.od = std::nullopt, .slova = {"faktúra"}, .od_datumu = "2024-03-01", .do_datumu = std::nullopt,
             .neprecitane = true, .s_prilohou = false, .vysvetlenie = "Faktúry z marca"};
  std::string text = json::to_text(f);
  EXPECT_EQ(text, R"({"od":null,"slova":["faktúra"],"od_datumu":"2024-03-01","do_datumu":null,)"
                  R"("neprecitane":true,"s_prilohou":false,"vysvetlenie":"Faktúry z marca"})");
  auto back = read(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, f);
  EXPECT_EQ(ai_filter_to_value(f).dump(), json::Value::parse(text).dump());
}

TEST(AiFilter, KeyTableIsExact) {
  const char* keys[] = {"od", "slova", "od_datumu", "do_datumu", "neprecitane", "s_prilohou", "vysvetlenie"};
  // The index is also the field's position in the array form.
  for (size_t i = 0; i < 7; ++i) EXPECT_EQ(ai_filter_field_index(keys[i]), i);
  EXPECT_FALSE(ai_filter_field_index("Od"));
  EXPECT_FALSE(ai_filter_field_index("od "));
}

// Locally "a", "pošta" and "Hľadaj" go as filler while the one-letter "č" stays; the server list
// drops that too. Prefixes are four characters long, so "Faktúra" gives "Fakt" and "č" gives none.
TEST(QueryWords, TheExampleOfTheFilter) {
  Words slova = {"  Faktúra \t", "a", "pošta", "Hľadaj", "č", "2024"};
  EXPECT_EQ(local_query_words(slova), (Words{"Faktúra", "č", "2024"}));
  EXPECT_EQ(server_query_words(slova), (Words{"Faktúra", "2024"}));
  EXPECT_EQ(word_prefixes(local_query_words(slova)), (Words{"Fakt", "2024"}));
}

// Filler is recognised despite case and accents, but as a whole word: "emailom" stays.
// is_filler_word itself expects a word already folded, hence "klucovym" is one and "Mail" is not.
TEST(QueryWords, FillerTestIsExact) {
  for (const char* w : {"E-MAIL", "e-Mail", "Všetky", "KĽÚČOVÝM", "mail"})
    EXPECT_EQ(local_query_words({w}), Words{}) << w;
  EXPECT_EQ(local_query_words({"emailom", "správu", "\u00a0", ""}), (Words{"emailom", "správu"}));
  EXPECT_TRUE(is_filler_word("klucovym"));
  EXPECT_FALSE(is_filler_word("Mail"));
}

// "zľa" is three characters in four bytes, so counting bytes would wrongly let it through.
TEST(QueryWords, PrefixesCountCharacters) {
  EXPECT_EQ(word_prefixes({"účet", "účtovníctvo", "zľa", "žiadosť"}), (Words{"účet", "účto", "žiad"}));
  EXPECT_EQ(word_prefixes({"abc"}), Words{});
}

}  // namespace
}  // namespace tarvion

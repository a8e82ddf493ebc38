#include "store/ai_filter.hpp"

#include <gtest/gtest.h>

#include "base/json_write.hpp"

namespace tarvion {
namespace {

using Words = std::vector<std::string>;

json::Read<AiFilter> read(std::string_view text) {
  auto v = json::parse_value(text);
  EXPECT_TRUE(v) << text;
  return ai_filter_from_value(*v);
}

std::string error_of(std::string_view text) {
  auto r = read(text);
  return r ? std::string("(read)") : r.error().message;
}

TEST(AiFilter, EmptyObjectReadsAsTheDefaults) {
  auto f = read("{}");
  ASSERT_TRUE(f);
  EXPECT_EQ(*f, AiFilter{});
  EXPECT_FALSE(f->od);
  EXPECT_TRUE(f->slova.empty());
}

TEST(AiFilter, ObjectFormKeepsTextsAsReceived) {
  auto f = read(R"({"Od":"x","od":" Ján ","slova":["a","b"],"od_datumu":"včera","do_datumu":null,)"
                R"("neprecitane":true,"s_prilohou":false,"vysvetlenie":"","iné":{"x":[1]}})");
  ASSERT_TRUE(f) << f.error().message;
  EXPECT_EQ(f->od, " Ján ");
  EXPECT_EQ(f->slova, (Words{"a", "b"}));
  EXPECT_EQ(f->od_datumu, "včera");
  EXPECT_FALSE(f->do_datumu);
  EXPECT_TRUE(f->neprecitane);

  auto blank = read(R"({"od":""})");
  ASSERT_TRUE(blank);
  EXPECT_EQ(blank->od, "");
  auto none = read(R"({"od":null})");
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->od);
}

TEST(AiFilter, RefusalsNameTheirCause) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"od":"a","od":"b"})", "duplicate field `od`"},
      {R"({"slova":null})", "invalid type: null, expected a sequence"},
      {R"({"neprecitane":null})", "invalid type: null, expected a boolean"},
      {R"({"vysvetlenie":null})", "invalid type: null, expected a string"},
      {R"({"slova":["a",1]})", "invalid type: integer `1`, expected a string"},
      {R"([null,[],null,null,false,false,"",8])", "invalid length 8, expected fewer elements in array"},
      {R"("Ján")", "invalid type: string \"Ján\", expected struct AiFilter"},
      {"5", "invalid type: integer `5`, expected struct AiFilter"},
  };
  for (const auto& [text, message] : cases) EXPECT_EQ(error_of(text), message) << text;
}

TEST(AiFilter, ArrayFormFillsByPosition) {
  auto one = read(R"(["Ján"])");
  ASSERT_TRUE(one);
  AiFilter want;
  want.od = "Ján";
  EXPECT_EQ(*one, want);

  auto all = read(R"([null,["x"],"2024-01-01","2024-01-31",true,true,"hľadám"])");
  ASSERT_TRUE(all) << all.error().message;
  EXPECT_EQ(all->slova, Words{"x"});
  EXPECT_EQ(all->do_datumu, "2024-01-31");
  EXPECT_TRUE(all->s_prilohou);
  EXPECT_EQ(all->vysvetlenie, "hľadám");
}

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
  for (size_t i = 0; i < 7; ++i) EXPECT_EQ(ai_filter_field_index(keys[i]), i);
  EXPECT_FALSE(ai_filter_field_index("Od"));
  EXPECT_FALSE(ai_filter_field_index("od "));
}

TEST(QueryWords, TheExampleOfTheFilter) {
  Words slova = {"  Faktúra \t", "a", "pošta", "Hľadaj", "č", "2024"};
  EXPECT_EQ(local_query_words(slova), (Words{"Faktúra", "č", "2024"}));
  EXPECT_EQ(server_query_words(slova), (Words{"Faktúra", "2024"}));
  EXPECT_EQ(word_prefixes(local_query_words(slova)), (Words{"Fakt", "2024"}));
}

TEST(QueryWords, FillerTestIsExact) {
  for (const char* w : {"E-MAIL", "e-Mail", "Všetky", "KĽÚČOVÝM", "mail"})
    EXPECT_EQ(local_query_words({w}), Words{}) << w;
  EXPECT_EQ(local_query_words({"emailom", "správu", "\u00a0", ""}), (Words{"emailom", "správu"}));
  EXPECT_TRUE(is_filler_word("klucovym"));
  EXPECT_FALSE(is_filler_word("Mail"));
}

TEST(QueryWords, PrefixesCountCharacters) {
  EXPECT_EQ(word_prefixes({"účet", "účtovníctvo", "zľa", "žiadosť"}), (Words{"účet", "účto", "žiad"}));
  EXPECT_EQ(word_prefixes({"abc"}), Words{});
}

}  // namespace
}  // namespace tarvion

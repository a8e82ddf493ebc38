/*
 * Declares two small records and reads them from JSON by two routes: straight from the text, and
 * from a value parsed first. The table test sends each input down both and mostly expects the same
 * Slovak message, without the position once only the value is left. Later tests cover nesting
 * depth, unknown and absent members, the array form, escapes, writing, command arguments and
 * enums. The Record and EnumNames specializations must come before the code that reads or writes
 * their types.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/json_read.hpp"
#include "base/json_write.hpp"

namespace tj = tarvion::json;

namespace {

// Item of Sample::items. Its Record requires href and name; enabled may be left out and then stays
// true.
struct Inner {
  std::string href;
  std::string name;
  bool enabled = true;
};

// Mixes the kinds of value the tests need. The integers differ in width and sign so that the range
// named in a message differs too: size ends at 255, version at 4294967295.
struct Sample {
  uint32_t version = 0;
  std::string name;
  std::vector<Inner> items;
  tj::TextMap tags;
  uint8_t size = 0;
  int64_t big = 0;
  bool flag = false;
};

}  // namespace

// A specialization has to stand in a namespace that encloses the template, so the unnamed
// namespace is closed before it and opened again afterwards.
template <>
struct tarvion::json::Record<Inner> {
  static constexpr std::string_view name = "Inner";
  // The order counts: the array form ["h","m"] fills href, then name. Two req members make two the
  // smallest length, so ["h"] is refused with a count of 1.
  static constexpr auto members = std::tuple{req("href", &Inner::href), req("name", &Inner::name),
                                             opt("enabled", &Inner::enabled)};
};

template <>
struct tarvion::json::Record<Sample> {
  static constexpr std::string_view name = "Sample";
  // Starting point for a Sample whose text leaves members out: [7] sets version and keeps this
  // name, while the other members keep their own initial values.
  static Sample absent() { return {.name = "bez mena"}; }
  // Serves reading and writing: array elements are matched to this order, and to_text writes the
  // members in it. One req among seven members gives the bounds 1 and 7 in the messages about the
  // list's length. A member put in the middle would shift the array form.
  static constexpr auto members =
      std::tuple{req("version", &Sample::version), opt("name", &Sample::name), opt("items", &Sample::items),
                 opt("tags", &Sample::tags),       opt("size", &Sample::size), opt("big", &Sample::big),
                 opt("flag", &Sample::flag)};
};

namespace {

// Success becomes "(read)", so an input that is accepted against expectation shows as a text
// mismatch instead of an access to an error that does not exist.
std::string text_error(std::string_view text) {
  auto r = tj::from_text<Sample>(text);
  return r ? "(read)" : tj::error_text(r.error());
}

// The prefix "(parse) " separates faults found while building the value from those found by
// from_value, which has no position to report.
std::string value_error(std::string_view text) {
  auto v = tj::parse_value(text);
  if (!v) return "(parse) " + tj::error_text(v.error());
  auto r = tj::from_value<Sample>(*v);
  return r ? "(read)" : tj::error_text(r.error());
}

struct Row {
  std::string text;
  std::string from_text;   // message with position
  std::string from_value;  // the same message from the parsed value; "" when it equals the message
};

// A column is the 1-based place of the last character read, 0 for an empty text. In {"version":-1}
// the number ends at 13. A repeated key is reported at 22, before its second value is read. A list
// given for tags is reported at 20, before its opening bracket.
TEST(JsonRead, ErrorTextsOfBothSources) {
  // The routes differ for the array of eight: the text reader stops at the eighth element, column
  // 24, while from_value knows the whole length and names 8 against 7. Syntax faults need their
  // own from_value text, because parse_value keeps the position but knows no record, so its
  // message lacks the „pole“ part.
  const std::vector<Row> rows = {
      {"", "text sa skončil skôr, ako prišla hodnota (riadok 1, stĺpec 0)",
       "(parse) text sa skončil skôr, ako prišla hodnota (riadok 1, stĺpec 0)"},
      {"   ", "text sa skončil skôr, ako prišla hodnota (riadok 1, stĺpec 3)",
       "(parse) text sa skončil skôr, ako prišla hodnota (riadok 1, stĺpec 3)"},
      {"{}", "chýba pole „version“ (riadok 1, stĺpec 2)", ""},
      {"[]", "hodnota: počet prvkov zoznamu je 0, treba aspoň 1 (riadok 1, stĺpec 2)", ""},
      {"null", "hodnota má byť objekt, nie null (riadok 1, stĺpec 4)", ""},
      {"\"x\"", "hodnota má byť objekt, nie text (riadok 1, stĺpec 3)", ""},
      {"5", "hodnota má byť objekt, nie celé číslo (riadok 1, stĺpec 1)", ""},
      {"{\"version\":1} x", "nadbytočný obsah za koncom (riadok 1, stĺpec 15)",
       "(parse) nadbytočný obsah za koncom (riadok 1, stĺpec 15)"},
      {"{\"version\":1,\"version\":2}", "pole „version“ je v objekte dvakrát (riadok 1, stĺpec 22)", ""},
      {"{\"version\":-1}", "pole „version“ má byť celé číslo od 0 do 4294967295, nie -1 (riadok 1, stĺpec 13)", ""},
      {"{\"version\":4294967296}",
       "pole „version“ má byť celé číslo od 0 do 4294967295, nie 4294967296 (riadok 1, stĺpec 21)", ""},
      {"{\"version\":1.0}", "pole „version“ má byť celé číslo, nie desatinné číslo (riadok 1, stĺpec 14)", ""},
      {"{\"version\":-0}", "pole „version“ má byť celé číslo, nie desatinné číslo (riadok 1, stĺpec 13)", ""},
      {"{\"version\":\"1\"}", "pole „version“ má byť celé číslo, nie text (riadok 1, stĺpec 14)", ""},
      {"{\"version\":1,\"size\":256}", "pole „size“ má byť celé číslo od 0 do 255, nie 256 (riadok 1, stĺpec 23)", ""},
      {"{\"version\":1,\"big\":18446744073709551615}",
       "pole „big“ má byť celé číslo od -9223372036854775808 do 9223372036854775807, nie 18446744073709551615 "
       "(riadok 1, stĺpec 39)",
       ""},
      {"{\"version\":1,\"name\":null}", "pole „name“ má byť text, nie null (riadok 1, stĺpec 24)", ""},
      {"{\"version\":1,\"flag\":\"true\"}", "pole „flag“ má byť pravdivostná hodnota, nie text (riadok 1, stĺpec 26)",
       ""},
      {"{\"version\":1,\"tags\":[]}", "pole „tags“ má byť objekt, nie zoznam (riadok 1, stĺpec 20)", ""},
      {"{\"version\":1,\"tags\":{\"a\":5}}", "pole „tags.a“ má byť text, nie celé číslo (riadok 1, stĺpec 26)", ""},
      {"{\"version\":1,\"items\":{}}", "pole „items“ má byť zoznam, nie objekt (riadok 1, stĺpec 21)", ""},
      {"{\"version\":1,\"items\":[5]}", "pole „items[0]“ má byť objekt, nie celé číslo (riadok 1, stĺpec 23)", ""},
      {"{\"version\":1,\"items\":[[\"h\"]]}",
       "pole „items[0]“: počet prvkov zoznamu je 1, treba aspoň 2 (riadok 1, stĺpec 27)", ""},
      {"{\"version\":1,\"items\":[{\"href\":\"h\"}]}", "chýba pole „items[0].name“ (riadok 1, stĺpec 34)", ""},
      {"{\"version\":1,\"items\":[{\"href\":\"h\",\"href\":\"i\",\"name\":\"n\"}]}",
       "pole „items[0].href“ je v objekte dvakrát (riadok 1, stĺpec 40)", ""},
      {"[1,\"n\",[],{},7,-5,true,8]", "nadbytočný obsah za koncom (riadok 1, stĺpec 24)",
       "hodnota: počet prvkov zoznamu je 8, najviac môže byť 7"},
      {"[1,\"a\",]", "nadbytočná čiarka pred koncom (riadok 1, stĺpec 8)",
       "(parse) nadbytočná čiarka pred koncom (riadok 1, stĺpec 8)"},
      {"{\"version\":1,}", "nadbytočná čiarka pred koncom (riadok 1, stĺpec 14)",
       "(parse) nadbytočná čiarka pred koncom (riadok 1, stĺpec 14)"},
      {"{\"version\" 1}", "za kľúčom chýba dvojbodka (riadok 1, stĺpec 12)",
       "(parse) za kľúčom chýba dvojbodka (riadok 1, stĺpec 12)"},
      {"{\"version\":1 \"x\":2}", "v objekte chýba čiarka alebo „}“ (riadok 1, stĺpec 14)",
       "(parse) v objekte chýba čiarka alebo „}“ (riadok 1, stĺpec 14)"},
      {"{1:2}", "kľúč objektu má byť reťazec v úvodzovkách (riadok 1, stĺpec 2)",
       "(parse) kľúč objektu má byť reťazec v úvodzovkách (riadok 1, stĺpec 2)"},
      {"{\"version\":1", "text sa skončil uprostred objektu (riadok 1, stĺpec 12)",
       "(parse) text sa skončil uprostred objektu (riadok 1, stĺpec 12)"},
      {"[1", "text sa skončil uprostred zoznamu (riadok 1, stĺpec 2)",
       "(parse) text sa skončil uprostred zoznamu (riadok 1, stĺpec 2)"},
      {"{\"version\":tru}", "neznáme slovo namiesto „null“, „true“ alebo „false“ (pole „version“, riadok 1, stĺpec 15)",
       "(parse) neznáme slovo namiesto „null“, „true“ alebo „false“ (riadok 1, stĺpec 15)"},
      {"{\"version\":01}", "neznámy formát čísla (pole „version“, riadok 1, stĺpec 13)",
       "(parse) neznámy formát čísla (riadok 1, stĺpec 13)"},
      {"{\"version\":1e999}", "číslo je príliš veľké (pole „version“, riadok 1, stĺpec 16)",
       "(parse) číslo je príliš veľké (riadok 1, stĺpec 16)"},
      {"{\"version\":1,\"name\":\"a\\qb\"}", "neplatná sekvencia so spätnou lomkou (pole „name“, riadok 1, stĺpec 24)",
       "(parse) neplatná sekvencia so spätnou lomkou (riadok 1, stĺpec 24)"},
      {"{\"version\":1,\"name\":\"\\ud800\"}",
       "za prvou polovicou znaku v „\\u“ chýba druhá (pole „name“, riadok 1, stĺpec 28)",
       "(parse) za prvou polovicou znaku v „\\u“ chýba druhá (riadok 1, stĺpec 28)"},
      {"{\"version\":1,\"name\":\"\\udc00\"}",
       "polovica znaku v „\\u“ nemá svoj pár (pole „name“, riadok 1, stĺpec 27)",
       "(parse) polovica znaku v „\\u“ nemá svoj pár (riadok 1, stĺpec 27)"},
      {"{\"version\":1,\"name\":\"a", "text sa skončil uprostred reťazca (pole „name“, riadok 1, stĺpec 22)",
       "(parse) text sa skončil uprostred reťazca (riadok 1, stĺpec 22)"},
      {"{\"version\":1,\"name\":\"a\tb\"}", "v reťazci je riadiaci znak (pole „name“, riadok 1, stĺpec 23)",
       "(parse) v reťazci je riadiaci znak (riadok 1, stĺpec 23)"},
      {"{\"version\":1,\"name\":\"\xff\"}", "reťazec nie je platné UTF-8 (pole „name“, riadok 1, stĺpec 23)",
       "(parse) reťazec nie je platné UTF-8 (riadok 1, stĺpec 23)"},
      {"{\n  \"version\": x}", "na tomto mieste má byť hodnota (pole „version“, riadok 2, stĺpec 14)",
       "(parse) na tomto mieste má byť hodnota (riadok 2, stĺpec 14)"},
      {"{\"version\":1,\"x\":[1,2}", "v zozname chýba čiarka alebo „]“ (riadok 1, stĺpec 22)",
       "(parse) v zozname chýba čiarka alebo „]“ (riadok 1, stĺpec 22)"},
      {"{\"version\":1,\"x\":{\"a\" 1}}", "za kľúčom chýba dvojbodka (riadok 1, stĺpec 23)",
       "(parse) za kľúčom chýba dvojbodka (riadok 1, stĺpec 23)"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(text_error(row.text), row.from_text) << row.text;
    std::string want = row.from_value;
    // Cutting at the last " (riadok " leaves „hodnota má byť objekt, nie null“ of the message for
    // null. A bracket that opens with „pole“ would not be found, so such rows spell out
    // from_value.
    if (want.empty()) want = row.from_text.substr(0, row.from_text.rfind(" (riadok "));
    EXPECT_EQ(value_error(row.text), want) << row.text;
  }
}

TEST(JsonRead, DepthLimitInsideAnUnknownMemberAndInValues) {
  // Gives one object with levels - 1 arrays inside it, so levels must be at least 1; 127 means 126
  // arrays.
  auto nested = [](int levels) {  // the document object is the first level
    return "{\"version\":1,\"x\":" + std::string(levels - 1, '[') + std::string(levels - 1, ']') + "}";
  };
  EXPECT_TRUE(tj::from_text<Sample>(nested(127)).has_value());
  // The text before the arrays is 17 characters long, and the 127th bracket opens level 128: 17 +
  // 127 = 144.
  EXPECT_EQ(text_error(nested(128)), "vnorenie je hlbšie ako 127 úrovní (riadok 1, stĺpec 144)");
  EXPECT_EQ(value_error(nested(128)), "(parse) vnorenie je hlbšie ako 127 úrovní (riadok 1, stĺpec 144)");
  EXPECT_TRUE(tj::parse_value(nested(127)).has_value());

  // Hostile depth ends at the limit instead of exhausting the stack.
  std::string deep = "{\"x\":" + std::string(1'000'000, '[');
  // Here 5 characters come first, so the bracket that goes too deep is at 5 + 127 = 132.
  EXPECT_EQ(text_error(deep), "vnorenie je hlbšie ako 127 úrovní (riadok 1, stĺpec 132)");
  EXPECT_FALSE(tj::parse_value(std::string(1'000'000, '{')).has_value());
}

TEST(JsonRead, UnknownMembersAreReadOverAndDropped) {
  auto r = tj::from_text<Sample>(
      " {\"zzz\":{\"a\":[1,-2.5e3,\"\\ud800x\",null,true,{}]},\"version\":3,\"name\":\"n\"} \n");
  ASSERT_TRUE(r) << tj::error_text(r.error());
  EXPECT_EQ(r->version, 3u);
  // Members that the text did not hold are written with their initial values, and zzz is gone.
  EXPECT_EQ(tj::to_text(*r), "{\"version\":3,\"name\":\"n\",\"items\":[],\"tags\":{},\"size\":0,\"big\":0,\"flag\":false}");
}

TEST(JsonRead, AbsentMembersAndPositionalForm) {
  auto a = tj::from_text<Sample>("[7]");
  auto b = tj::from_text<Sample>("{\"version\":7}");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->name, "bez mena");  // the record's absent value, not the type's
  // Sample has no operator==, so the written forms are compared instead.
  EXPECT_EQ(tj::to_text(*a), tj::to_text(*b));

  // Fills all seven places in Record order. The inner array gives just the two required members,
  // so enabled stays true. 255 is the largest value size can hold, and -9223372036854775808 the
  // smallest for big.
  auto c = tj::from_text<Sample>("[7,\"n\",[[\"h\",\"m\"]],{\"k\":\"1\",\"k\":\"2\"},255,-9223372036854775808,true]");
  ASSERT_TRUE(c) << tj::error_text(c.error());
  EXPECT_EQ(c->items.at(0).name, "m");
  EXPECT_TRUE(c->items.at(0).enabled);
  EXPECT_EQ(c->tags.at("k"), "2");  // a repeated map key keeps its later value
  EXPECT_EQ(c->size, 255);
  EXPECT_EQ(c->big, INT64_MIN);

  // The array form is read from a parsed value too, and may stop early: three of seven elements
  // are given.
  auto v = tj::from_value<Sample>(tj::Value::parse("[7,\"n\",[[\"h\",\"m\"]]]"));
  ASSERT_TRUE(v);
  EXPECT_EQ(v->items.at(0).href, "h");
  // The largest uint32_t; one more is the range error in the table above.
  EXPECT_EQ(tj::from_text<Sample>("{\"version\":4294967295}")->version, 4294967295u);
}

TEST(JsonRead, TextsResolveEscapes) {
  // The raw literal hands its backslashes to the parser untouched.
  auto r = tj::from_text<Sample>(R"({"version":1,"name":"\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00"})");
  ASSERT_TRUE(r) << tj::error_text(r.error());
  EXPECT_EQ(r->name, "\"\\/\b\f\n\r\t\xc3\xa9\xf0\x9f\x98\x80");
}

TEST(JsonWrite, EscapesOnlyWhatMustBeEscaped) {
  Sample s;
  // Tab, 0x1f, the quote and the backslash need escaping; the slash, é and 0x7f go out as they
  // are.
  s.name = "a\tb\x1f/\xc3\xa9\"\\\x7f";
  s.tags = {{"k", "\n"}};
  s.items = {{"h", "n", false}};
  EXPECT_EQ(tj::to_text(s),
            "{\"version\":0,\"name\":\"a\\tb\\u001f/\xc3\xa9\\\"\\\\\x7f\",\"items\":[{\"href\":\"h\",\"name\":\"n\","
            "\"enabled\":false}],\"tags\":{\"k\":\"\\n\"},\"size\":0,\"big\":0,\"flag\":false}");
  std::string bad;
  // A byte that is not valid UTF-8 is written as U+FFFD (ef bf bd), so the output stays valid
  // text.
  tj::write_string(bad, "a\xff");
  EXPECT_EQ(bad, "\"a\xef\xbf\xbd\"");
}

// A number that is not an integer is named by its kind; its digits are never repeated.
TEST(JsonRead, FoundFloatsAreNamedByTheirKind) {
  for (const char* number :
       {"1.0", "1.5", "-0.0", "1e15", "1e16", "18446744073709551616", "0.001", "1e-7", "123.456"}) {
    SCOPED_TRACE(number);
    auto v = tj::parse_value(number);
    ASSERT_TRUE(v);
    EXPECT_EQ(tj::found_text(*v), "desatinné číslo");
  }
  // 2^64 is one past the largest uint64_t and is read as a float, so the message names its kind.
  // 18446744073709551615 still counts as an integer, and the table expects it quoted with the
  // range.
  EXPECT_EQ(text_error("{\"version\":18446744073709551616}"),
            "pole „version“ má byť celé číslo, nie desatinné číslo (riadok 1, stĺpec 31)");
}

TEST(JsonRead, ErrorIntoCore) {
  auto r = tj::from_text<Sample>("");
  ASSERT_FALSE(r);
  // The JSON message, position included, becomes the one argument of the JsonUnreadable text.
  EXPECT_EQ(tarvion::core_error_display(tj::json_error_into_core(r.error())),
            tarvion::error_kind_filled(tarvion::ErrorId::JsonUnreadable,
                                       {"text sa skončil skôr, ako prišla hodnota (riadok 1, stĺpec 0)"}));
}

TEST(JsonArgs, NamedArgumentsUseTheDispatchTexts) {
  auto args = tj::parse_value(R"({"accountId":"a1","uid":5,"url":null,"uid2":"5","uid":6})");
  ASSERT_TRUE(args);
  EXPECT_EQ(tj::arg<std::string>(*args, "get_message", "accountId").value(), "a1");
  EXPECT_EQ(tj::arg<uint32_t>(*args, "get_message", "uid").value(), 6u);  // the later of a repeated key
  // value() opens the expected and has_value() asks the optional inside it: null and a missing
  // argument both succeed with nothing in it. For a plain type, such as the string asked for as
  // folder below, absence is an error.
  EXPECT_FALSE(tj::arg<std::optional<std::string>>(*args, "sync_setup", "url").value().has_value());
  EXPECT_FALSE(tj::arg<std::optional<std::string>>(*args, "sync_setup", "device").value().has_value());
  EXPECT_EQ(tj::arg<uint32_t>(*args, "get_message", "uid2").error(),
            "argument „uid2“ príkazu „get_message“ má byť celé číslo, nie text");
  EXPECT_EQ(tj::arg<std::string>(*args, "get_message", "folder").error(),
            "chýba argument „folder“ príkazu „get_message“");
  // The path starts with the argument's own name, so a fault inside the record is reported as
  // s.version. It also shows that the parsed value keeps both of the repeated keys.
  EXPECT_EQ(tj::arg<Sample>(*tj::parse_value(R"({"s":{"version":1,"version":2}})"), "c", "s").error(),
            "argument „s.version“ príkazu „c“ je v objekte dvakrát");
  // The range comes from the requested type: uint16_t ends at 65535.
  EXPECT_EQ(tj::arg<uint16_t>(tj::Value::parse(R"({"port":65536})"), "c", "port").error(),
            "argument „port“ príkazu „c“ má byť celé číslo od 0 do 65535, nie 65536");
}

enum class Sec { Tls, Starttls };

}  // namespace

template <>
struct tarvion::json::EnumNames<Sec> {
  // The error message lists the names in this order. This table, not the enumerator's spelling,
  // decides the text that is read and written.
  static constexpr std::array names{std::pair{std::string_view("tls"), Sec::Tls},
                                    std::pair{std::string_view("starttls"), Sec::Starttls}};
};

namespace {

TEST(JsonRead, EnumsReadAndWriteTheirNames) {
  EXPECT_EQ(tj::from_text<Sec>("\"starttls\"").value(), Sec::Starttls);
  // Column 5 is the closing quote: the name is compared once the whole string is read.
  EXPECT_EQ(tj::error_text(tj::from_text<Sec>("\"ssl\"").error()),
            "hodnota má byť jedna z hodnôt „tls“, „starttls“, nie „ssl“ (riadok 1, stĺpec 5)");
  // A wrong kind of value is reported before names are looked at, and without a position.
  EXPECT_EQ(tj::error_text(tj::from_value<Sec>(tj::Value(1)).error()), "hodnota má byť text, nie celé číslo");
  EXPECT_EQ(tj::to_text(Sec::Tls), "\"tls\"");
}

}  // namespace

#include <gtest/gtest.h>

#include <string>

#include "base/json_read.hpp"
#include "base/json_write.hpp"

namespace tj = tarvion::json;

namespace {

struct Inner {
  std::string href;
  std::string name;
  bool enabled = true;
};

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

template <>
struct tarvion::json::Record<Inner> {
  static constexpr std::string_view name = "Inner";
  static constexpr auto members = std::tuple{req("href", &Inner::href), req("name", &Inner::name),
                                             opt("enabled", &Inner::enabled)};
};

template <>
struct tarvion::json::Record<Sample> {
  static constexpr std::string_view name = "Sample";
  static Sample absent() { return {.name = "bez mena"}; }
  static constexpr auto members =
      std::tuple{req("version", &Sample::version), opt("name", &Sample::name), opt("items", &Sample::items),
                 opt("tags", &Sample::tags),       opt("size", &Sample::size), opt("big", &Sample::big),
                 opt("flag", &Sample::flag)};
};

namespace {

std::string text_error(std::string_view text) {
  auto r = tj::from_text<Sample>(text);
  return r ? "(read)" : tj::error_text(r.error());
}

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

TEST(JsonRead, ErrorTextsOfBothSources) {
  const std::vector<Row> rows = {
      {"", "EOF while parsing a value at line 1 column 0", "(parse) EOF while parsing a value at line 1 column 0"},
      {"   ", "EOF while parsing a value at line 1 column 3", "(parse) EOF while parsing a value at line 1 column 3"},
      {"{}", "missing field `version` at line 1 column 2", ""},
      {"[]", "invalid length 0, expected struct Sample with 7 elements at line 1 column 2", ""},
      {"null", "invalid type: null, expected struct Sample at line 1 column 4", ""},
      {"\"x\"", "invalid type: string \"x\", expected struct Sample at line 1 column 3", ""},
      {"5", "invalid type: integer `5`, expected struct Sample at line 1 column 1", ""},
      {"{\"version\":1} x", "trailing characters at line 1 column 15", "(parse) trailing characters at line 1 column 15"},
      {"{\"version\":1,\"version\":2}", "duplicate field `version` at line 1 column 22", ""},
      {"{\"version\":-1}", "invalid value: integer `-1`, expected u32 at line 1 column 13", ""},
      {"{\"version\":4294967296}", "invalid value: integer `4294967296`, expected u32 at line 1 column 21", ""},
      {"{\"version\":1.0}", "invalid type: floating point `1.0`, expected u32 at line 1 column 14", ""},
      {"{\"version\":-0}", "invalid type: floating point `-0.0`, expected u32 at line 1 column 13", ""},
      {"{\"version\":\"1\"}", "invalid type: string \"1\", expected u32 at line 1 column 14", ""},
      {"{\"version\":1,\"size\":256}", "invalid value: integer `256`, expected u8 at line 1 column 23", ""},
      {"{\"version\":1,\"big\":18446744073709551615}",
       "invalid value: integer `18446744073709551615`, expected i64 at line 1 column 39", ""},
      {"{\"version\":1,\"name\":null}", "invalid type: null, expected a string at line 1 column 24", ""},
      {"{\"version\":1,\"flag\":\"true\"}", "invalid type: string \"true\", expected a boolean at line 1 column 26", ""},
      {"{\"version\":1,\"tags\":[]}", "invalid type: sequence, expected a map at line 1 column 20", ""},
      {"{\"version\":1,\"tags\":{\"a\":5}}", "invalid type: integer `5`, expected a string at line 1 column 26", ""},
      {"{\"version\":1,\"items\":{}}", "invalid type: map, expected a sequence at line 1 column 21", ""},
      {"{\"version\":1,\"items\":[5]}", "invalid type: integer `5`, expected struct Inner at line 1 column 23", ""},
      {"{\"version\":1,\"items\":[[\"h\"]]}",
       "invalid length 1, expected struct Inner with 3 elements at line 1 column 27", ""},
      {"{\"version\":1,\"items\":[{\"href\":\"h\"}]}", "missing field `name` at line 1 column 34", ""},
      {"{\"version\":1,\"items\":[{\"href\":\"h\",\"href\":\"i\",\"name\":\"n\"}]}",
       "duplicate field `href` at line 1 column 40", ""},
      {"[1,\"n\",[],{},7,-5,true,8]", "trailing characters at line 1 column 24",
       "invalid length 8, expected fewer elements in array"},
      {"[1,\"a\",]", "trailing comma at line 1 column 8", "(parse) trailing comma at line 1 column 8"},
      {"{\"version\":1,}", "trailing comma at line 1 column 14", "(parse) trailing comma at line 1 column 14"},
      {"{\"version\" 1}", "expected `:` at line 1 column 12", "(parse) expected `:` at line 1 column 12"},
      {"{\"version\":1 \"x\":2}", "expected `,` or `}` at line 1 column 14",
       "(parse) expected `,` or `}` at line 1 column 14"},
      {"{1:2}", "key must be a string at line 1 column 2", "(parse) key must be a string at line 1 column 2"},
      {"{\"version\":1", "EOF while parsing an object at line 1 column 12",
       "(parse) EOF while parsing an object at line 1 column 12"},
      {"[1", "EOF while parsing a list at line 1 column 2", "(parse) EOF while parsing a list at line 1 column 2"},
      {"{\"version\":tru}", "expected ident at line 1 column 15", "(parse) expected ident at line 1 column 15"},
      {"{\"version\":01}", "invalid number at line 1 column 13", "(parse) invalid number at line 1 column 13"},
      {"{\"version\":1e999}", "number out of range at line 1 column 16",
       "(parse) number out of range at line 1 column 16"},
      {"{\"version\":1,\"name\":\"a\\qb\"}", "invalid escape at line 1 column 24",
       "(parse) invalid escape at line 1 column 24"},
      {"{\"version\":1,\"name\":\"\\ud800\"}", "unexpected end of hex escape at line 1 column 28",
       "(parse) unexpected end of hex escape at line 1 column 28"},
      {"{\"version\":1,\"name\":\"\\udc00\"}", "lone leading surrogate in hex escape at line 1 column 27",
       "(parse) lone leading surrogate in hex escape at line 1 column 27"},
      {"{\"version\":1,\"name\":\"a", "EOF while parsing a string at line 1 column 22",
       "(parse) EOF while parsing a string at line 1 column 22"},
      {"{\"version\":1,\"name\":\"a\tb\"}",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 23",
       "(parse) control character (\\u0000-\\u001F) found while parsing a string at line 1 column 23"},
      {"{\"version\":1,\"name\":\"\xff\"}", "invalid unicode code point at line 1 column 23",
       "(parse) invalid unicode code point at line 1 column 23"},
      {"{\n  \"version\": x}", "expected value at line 2 column 14", "(parse) expected value at line 2 column 14"},
      {"{\"version\":1,\"x\":[1,2}", "expected `,` or `]` at line 1 column 22",
       "(parse) expected `,` or `]` at line 1 column 22"},
      {"{\"version\":1,\"x\":{\"a\" 1}}", "expected `:` at line 1 column 23",
       "(parse) expected `:` at line 1 column 23"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(text_error(row.text), row.from_text) << row.text;
    std::string want = row.from_value;
    if (want.empty()) want = row.from_text.substr(0, row.from_text.rfind(" at line "));
    EXPECT_EQ(value_error(row.text), want) << row.text;
  }
}

TEST(JsonRead, DepthLimitInsideAnUnknownMemberAndInValues) {
  auto nested = [](int levels) {  // the document object is the first level
    return "{\"version\":1,\"x\":" + std::string(levels - 1, '[') + std::string(levels - 1, ']') + "}";
  };
  EXPECT_TRUE(tj::from_text<Sample>(nested(127)).has_value());
  EXPECT_EQ(text_error(nested(128)), "recursion limit exceeded at line 1 column 144");
  EXPECT_EQ(value_error(nested(128)), "(parse) recursion limit exceeded at line 1 column 144");
  EXPECT_TRUE(tj::parse_value(nested(127)).has_value());

  // Hostile depth ends at the limit instead of exhausting the stack.
  std::string deep = "{\"x\":" + std::string(1'000'000, '[');
  EXPECT_EQ(text_error(deep), "recursion limit exceeded at line 1 column 132");
  EXPECT_FALSE(tj::parse_value(std::string(1'000'000, '{')).has_value());
}

TEST(JsonRead, UnknownMembersAreReadOverAndDropped) {
  auto r = tj::from_text<Sample>(
      " {\"zzz\":{\"a\":[1,-2.5e3,\"\\ud800x\",null,true,{}]},\"version\":3,\"name\":\"n\"} \n");
  ASSERT_TRUE(r) << tj::error_text(r.error());
  EXPECT_EQ(r->version, 3u);
  EXPECT_EQ(tj::to_text(*r), "{\"version\":3,\"name\":\"n\",\"items\":[],\"tags\":{},\"size\":0,\"big\":0,\"flag\":false}");
}

TEST(JsonRead, AbsentMembersAndPositionalForm) {
  auto a = tj::from_text<Sample>("[7]");
  auto b = tj::from_text<Sample>("{\"version\":7}");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->name, "bez mena");  // the record's absent value, not the type's
  EXPECT_EQ(tj::to_text(*a), tj::to_text(*b));

  auto c = tj::from_text<Sample>("[7,\"n\",[[\"h\",\"m\"]],{\"k\":\"1\",\"k\":\"2\"},255,-9223372036854775808,true]");
  ASSERT_TRUE(c) << tj::error_text(c.error());
  EXPECT_EQ(c->items.at(0).name, "m");
  EXPECT_TRUE(c->items.at(0).enabled);
  EXPECT_EQ(c->tags.at("k"), "2");  // a repeated map key keeps its later value
  EXPECT_EQ(c->size, 255);
  EXPECT_EQ(c->big, INT64_MIN);

  auto v = tj::from_value<Sample>(tj::Value::parse("[7,\"n\",[[\"h\",\"m\"]]]"));
  ASSERT_TRUE(v);
  EXPECT_EQ(v->items.at(0).href, "h");
  EXPECT_EQ(tj::from_text<Sample>("{\"version\":4294967295}")->version, 4294967295u);
}

TEST(JsonRead, TextsResolveEscapes) {
  auto r = tj::from_text<Sample>(R"({"version":1,"name":"\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00"})");
  ASSERT_TRUE(r) << tj::error_text(r.error());
  EXPECT_EQ(r->name, "\"\\/\b\f\n\r\t\xc3\xa9\xf0\x9f\x98\x80");
}

TEST(JsonWrite, EscapesOnlyWhatMustBeEscaped) {
  Sample s;
  s.name = "a\tb\x1f/\xc3\xa9\"\\\x7f";
  s.tags = {{"k", "\n"}};
  s.items = {{"h", "n", false}};
  EXPECT_EQ(tj::to_text(s),
            "{\"version\":0,\"name\":\"a\\tb\\u001f/\xc3\xa9\\\"\\\\\x7f\",\"items\":[{\"href\":\"h\",\"name\":\"n\","
            "\"enabled\":false}],\"tags\":{\"k\":\"\\n\"},\"size\":0,\"big\":0,\"flag\":false}");
  std::string bad;
  tj::write_string(bad, "a\xff");
  EXPECT_EQ(bad, "\"a\xef\xbf\xbd\"");
}

TEST(JsonRead, FoundFloatsReadLikeTheirShortestForm) {
  EXPECT_EQ(tj::float_text(1.0), "1.0");
  EXPECT_EQ(tj::float_text(1.5), "1.5");
  EXPECT_EQ(tj::float_text(-0.0), "-0.0");
  EXPECT_EQ(tj::float_text(1e15), "1000000000000000.0");
  EXPECT_EQ(tj::float_text(1e16), "1e16");
  EXPECT_EQ(tj::float_text(18446744073709551616.0), "1.8446744073709552e19");
  EXPECT_EQ(tj::float_text(0.001), "0.001");
  EXPECT_EQ(tj::float_text(1e-7), "1e-7");
  EXPECT_EQ(tj::float_text(123.456), "123.456");
  EXPECT_EQ(text_error("{\"version\":18446744073709551616}"),
            "invalid type: floating point `1.8446744073709552e19`, expected u32 at line 1 column 31");
}

TEST(JsonRead, ErrorIntoCore) {
  auto r = tj::from_text<Sample>("");
  ASSERT_FALSE(r);
  EXPECT_EQ(tarvion::core_error_display(tj::json_error_into_core(r.error())),
            "JSON: EOF while parsing a value at line 1 column 0");
}

TEST(JsonArgs, NamedArgumentsUseTheDispatchTexts) {
  auto args = tj::parse_value(R"({"accountId":"a1","uid":5,"url":null,"uid2":"5","uid":6})");
  ASSERT_TRUE(args);
  EXPECT_EQ(tj::arg<std::string>(*args, "get_message", "accountId").value(), "a1");
  EXPECT_EQ(tj::arg<uint32_t>(*args, "get_message", "uid").value(), 6u);  // the later of a repeated key
  EXPECT_FALSE(tj::arg<std::optional<std::string>>(*args, "sync_setup", "url").value().has_value());
  EXPECT_FALSE(tj::arg<std::optional<std::string>>(*args, "sync_setup", "device").value().has_value());
  EXPECT_EQ(tj::arg<uint32_t>(*args, "get_message", "uid2").error(),
            "invalid args `uid2` for command `get_message`: invalid type: string \"5\", expected u32");
  EXPECT_EQ(tj::arg<std::string>(*args, "get_message", "folder").error(),
            "invalid args `folder` for command `get_message`: command get_message missing required key folder");
  EXPECT_EQ(tj::arg<Sample>(*tj::parse_value(R"({"s":{"version":1,"version":2}})"), "c", "s").error(),
            "invalid args `s` for command `c`: duplicate field `version`");
  EXPECT_EQ(tj::arg<uint16_t>(tj::Value::parse(R"({"port":65536})"), "c", "port").error(),
            "invalid args `port` for command `c`: invalid value: integer `65536`, expected u16");
}

enum class Sec { Tls, Starttls };

}  // namespace

template <>
struct tarvion::json::EnumNames<Sec> {
  static constexpr std::array names{std::pair{std::string_view("tls"), Sec::Tls},
                                    std::pair{std::string_view("starttls"), Sec::Starttls}};
};

namespace {

TEST(JsonRead, EnumsReadAndWriteTheirNames) {
  EXPECT_EQ(tj::from_text<Sec>("\"starttls\"").value(), Sec::Starttls);
  EXPECT_EQ(tj::error_text(tj::from_text<Sec>("\"ssl\"").error()),
            "unknown variant `ssl`, expected `tls` or `starttls` at line 1 column 5");
  EXPECT_EQ(tj::error_text(tj::from_value<Sec>(tj::Value(1)).error()),
            "invalid type: integer `1`, expected string or map");
  EXPECT_EQ(tj::to_text(Sec::Tls), "\"tls\"");
}

}  // namespace

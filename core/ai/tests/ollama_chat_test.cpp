/*
 * Checks the text side of a chat with the runtime: the JSON request that goes out, the address it
 * goes to and the cleaning of the answer that comes back. The functions take strings and give
 * strings, so no server is needed.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ai/ollama_chat.hpp"
#include "ai/runtime_agent.hpp"

namespace tarvion {
namespace {

TEST(CleanAiAnswer, Table) {
  struct Row {
    std::string in, out;
  };
  // Quotes go when both ends form a pair and something stands between them, so an empty pair stays
  // and so does a pair of mixed kinds. Spaces and bold marks inside the quotes go as well.
  for (const auto& [in, out] : std::vector<Row>{
           {"  \u00A0Ahoj\n ", "Ahoj"},
           {"\"Dobrý deň\"", "Dobrý deň"},
           {"„ Dobrý deň “", "Dobrý deň"},
           {"\"a\"", "a"},
           {"\"\"", "\"\""},
           {"\"\"\"a\"\"\"", "\"\"a\"\""},  // one pair only
           {"„a\"", "„a\""},
           {"**Pozor** na te**r**mín", "Pozor na termín"},
           {"a\n\n\n\n\nb\n\nc\n\n\nd", "a\n\nb\n\nc\n\nd"},
           {"\" **x** \"", "x"},
           {"", ""},
       }) {
    EXPECT_EQ(clean_ai_answer(in), out) << in;
  }
}

TEST(ChatRequestBody, ModelOptionsAndTwoMessages) {
  auto body = nlohmann::json::parse(chat_request_body("gemma3:4b", "sys", "usr \xff"));
  EXPECT_EQ(body["model"], "gemma3:4b");
  EXPECT_EQ(body["stream"], false);
  // The JSON type is checked besides the value: temperature has to be a float and num_ctx a whole
  // number.
  EXPECT_TRUE(body["options"]["temperature"].is_number_float());
  EXPECT_DOUBLE_EQ(body["options"]["temperature"].get<double>(), 0.3);
  EXPECT_TRUE(body["options"]["num_ctx"].is_number_integer());
  EXPECT_EQ(body["options"]["num_ctx"], 8192);
  ASSERT_EQ(body["messages"].size(), 2u);
  EXPECT_EQ(body["messages"][0], (nlohmann::json{{"role", "system"}, {"content", "sys"}}));
  EXPECT_EQ(body["messages"][1]["role"], "user");
  EXPECT_EQ(body["messages"][1]["content"], "usr \uFFFD");  // bad bytes of a mail do not stop the request
}

TEST(RuntimeApiUrl, TrailingSlashesGo) {
  EXPECT_EQ(runtime_api_url("http://127.0.0.1:11434///", "/api/chat"), "http://127.0.0.1:11434/api/chat");
  EXPECT_EQ(runtime_api_url("http://h/x", "/api/tags"), "http://h/x/api/tags");
  EXPECT_EQ(runtime_api_url(" http://h ", "/api/tags"), " http://h /api/tags");  // used as stored
}

}  // namespace
}  // namespace tarvion

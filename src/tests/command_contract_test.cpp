// The contract between the halves: every command the front end can call, through its one
// named function per command, a plugin call or the demonstration's stand-in, is one the
// dispatch knows. A name that drifts on one side answers "unknown command" only when a user
// reaches it; here it fails the build's suite.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>

#include "ai/prompts.hpp"
#include "app.hpp"
#include "commands/commands.hpp"
#include "dispatch.hpp"
#include "shell/plugins.hpp"
#include "support/peers.hpp"
#include "support/file_text.hpp"

namespace tarvion::app {
namespace {

namespace fs = std::filesystem;

// The first argument of each call of `callee` that is a string literal.
std::set<std::string> called_names(const std::string& text, const std::string& callee) {
  std::set<std::string> out;
  const std::regex call(callee + R"((?:<[^(]*>)?\(\s*'([^']+)')");
  for (std::sregex_iterator it(text.begin(), text.end(), call), end; it != end; ++it) out.insert((*it)[1]);
  return out;
}

// The member names of the top-level object or interface that `head` opens (its members stand
// two spaces in; it ends at the first line that closes it): the answer table of the commands
// (CommandAnswers) and the demonstration's stand-ins (DEMO_ANSWERS).
std::set<std::string> table_keys(const std::string& text, const std::string& head) {
  std::set<std::string> out;
  const auto start = text.find(head);
  if (start == std::string::npos) return out;
  const auto end = text.find("\n}\n", start);
  const std::string body = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
  const std::regex key(R"(\n  ([a-z_]+)\??: )");
  for (std::sregex_iterator it(body.begin(), body.end(), key), e; it != e; ++it) out.insert((*it)[1]);
  return out;
}

struct Known {
  App app{shell::build_app_config()};
  std::set<std::string> names;
  Known() {
    shell::register_plugins(app);
    register_all_commands(app.commands);
    for (auto& n : app.commands.names()) names.insert(n);
    for (auto& n : app.plugins.names()) names.insert(n);
  }
};

TEST(CommandContract, EveryCommandTheFrontEndCallsIsInTheTable) {
  Known known;
  ASSERT_GT(known.names.size(), 50u);
  const fs::path src = testing::source_path("ui/src");
  size_t calls = 0;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_regular_file() || name.ends_with(".test.ts")) continue;
    if (!name.ends_with(".ts") && !name.ends_with(".vue")) continue;
    const std::string text = testing::file_text(entry.path());
    for (const std::string& callee :
         {std::string("invoke_command"), std::string(R"(\bcommand)"), std::string(R"(\.invoke)")}) {
      for (const auto& cmd : called_names(text, callee)) {
        ++calls;
        EXPECT_TRUE(known.names.contains(cmd)) << cmd << " (" << fs::relative(entry.path(), src).string() << ")";
      }
    }
  }
  EXPECT_GT(calls, 80u) << "the front end's calls were not found where they were";
}

TEST(CommandContract, TheDemonstrationStandsInOnlyForCommandsThatExist) {
  Known known;
  const auto demo =
      table_keys(testing::file_text(testing::source_path("ui/src/lib/demo.ts")), "const DEMO_ANSWERS: DemoAnswers = {");
  ASSERT_GT(demo.size(), 10u) << "the demonstration's stand-ins were not found";
  for (const auto& cmd : demo) EXPECT_TRUE(known.names.contains(cmd)) << cmd;
}

// The answer shapes are the front end's types (the build's type check holds the calls and the
// stand-ins to them); here every command of that table is one the dispatch knows.
TEST(CommandContract, TheAnswerTableNamesOnlyCommandsThatExist) {
  Known known;
  const auto answers = table_keys(testing::file_text(testing::source_path("ui/src/lib/api_types.ts")),
                                  "export interface CommandAnswers {");
  ASSERT_GT(answers.size(), 80u) << "the table of answers was not found";
  for (const auto& cmd : answers) EXPECT_TRUE(known.names.contains(cmd)) << cmd;
}

// A failed call answers {"error", "kind", "text_id"}: the front end's type of that answer
// names those members, and its kinds are exactly the back end's few.
TEST(CommandContract, TheFailedAnswerIsTheFrontEndsType) {
  const std::string types = testing::file_text(testing::source_path("ui/src/lib/types.ts"));
  const auto failed = table_keys(types, "export interface FailedAnswer {");
  EXPECT_EQ(failed, (std::set<std::string>{"error", "kind", "text_id"}));
  std::smatch union_of;
  ASSERT_TRUE(std::regex_search(types, union_of, std::regex(R"(export type FailureKind = ([^\n]*))")));
  const std::string names = union_of[1];
  std::set<std::string> front;
  const std::regex quoted(R"('([a-z_]+)')");
  for (std::sregex_iterator it(names.begin(), names.end(), quoted), end; it != end; ++it) front.insert((*it)[1]);
  std::set<std::string> back;
  for (std::string_view n : kErrorKindNames) back.emplace(n);
  EXPECT_EQ(front, back);
  // What a call answers when it fails is in that shape.
  EXPECT_EQ(answer_text(std::unexpected(Failure{ErrorId::DiskFull, "disk je plný"})),
            R"({"error":"disk je plný","kind":"bez_miesta","text_id":"disk_plny"})");
}

// Every task key the front end sends to the AI command: the literal first arguments of
// its calls and the key column of its menus' (key, label) tables.
std::map<std::string, std::string> sent_task_keys(const fs::path& src) {
  std::map<std::string, std::string> out;
  const std::regex call(R"((?:aiRun|runAi)\(\s*'([^']+)')");
  const std::regex menu_row(R"(\[\s*'([a-z_]+)',\s*'[^']+'\s*\])");
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_regular_file() || name.ends_with(".test.ts")) continue;
    if (!name.ends_with(".ts") && !name.ends_with(".vue")) continue;
    const std::string text = testing::file_text(entry.path());
    if (text.find("aiRun") == std::string::npos && text.find("runAi") == std::string::npos) continue;
    for (const auto* re : {&call, &menu_row})
      for (std::sregex_iterator it(text.begin(), text.end(), *re), end; it != end; ++it)
        out.emplace((*it)[1], fs::relative(entry.path(), src).string());
  }
  return out;
}

TEST(CommandContract, EveryAiTaskKeyTheFrontEndSendsHasAPrompt) {
  const auto keys = sent_task_keys(testing::source_path("ui/src"));
  ASSERT_GT(keys.size(), 10u) << "the front end's AI calls were not found where they were";
  for (const auto& [key, file] : keys) {
    auto prompt = task_prompt(key, "", "sk");
    EXPECT_TRUE(prompt) << key << " (" << file << "): " << (prompt ? std::string() : prompt.error().text);
  }
}

}  // namespace
}  // namespace tarvion::app

// What the page gets back when a call fails, read off the wire as the page reads it: every
// failed answer names its kind beside its text, for calls that fail on purpose and for every
// command given arguments of the wrong shapes.
#include <gtest/gtest.h>
#include <glib.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>

#include "app.hpp"
#include "commands/commands.hpp"
#include "dispatch.hpp"
#include "setup.hpp"
#include "shell/plugins.hpp"
#include "shell/user_scripts.hpp"
#include "store/accounts.hpp"
#include "support/downloads_dir.hpp"
#include "support/own_words.hpp"
#include "support/refusing_port.hpp"
#include "support/said_by_row.hpp"
#include "support/temp_dir.hpp"
#include "vault/vault_backend.hpp"

namespace tarvion::app {
namespace {

Json wire(App& app, const std::string& cmd, const Json& args) {
  std::optional<Answer> got;
  dispatch(app, Call{cmd, args, nullptr, [&](const Answer& a) { got = a; }});
  while (!got) g_main_context_iteration(nullptr, TRUE);
  return Json::parse(answer_text(*got));
}

struct FailingCalls : ::testing::Test {
  testing::TempDir dir{"failing"};
  App app{shell::build_app_config()};
  FailingCalls() {
    shell::register_plugins(app);
    register_all_commands(app.commands);
    EXPECT_TRUE(setup_app(app, dir.path()));
  }
};

using testing::english_word;

// A failure as the wire carries it: a text in Tarvion's Slovak, with outside words only in
// quotes, and beside it its kind and the catalogue's row it was made from.
void expect_kinded(const Json& answer, const std::string& what) {
  SCOPED_TRACE(what + " → " + answer.dump());
  ASSERT_TRUE(answer.contains("error"));
  ASSERT_TRUE(answer["error"].is_string());
  ASSERT_TRUE(answer.contains("kind") && answer.contains("text_id"));
  const std::string kind = answer["kind"].is_string() ? answer["kind"].get<std::string>() : "";
  EXPECT_NE(std::ranges::find(kErrorKindNames, kind), std::end(kErrorKindNames));
  const std::string id = answer["text_id"].is_string() ? answer["text_id"].get<std::string>() : "";
  EXPECT_TRUE(std::ranges::any_of(error_kind_rows(), [&](const ErrorKindRow& r) { return r.wire == id; })) << id;
  EXPECT_EQ(english_word(answer["error"].get<std::string>()), "");
}

TEST(OwnWords, QuotationsAndNamesAreNotOurs) {
  struct Case {
    const char* text;
    const char* english;
  };
  const Case cases[] = {
      {"server neodpovedal včas („Operation timed out after 60000 milliseconds“)", ""},
      {"adresa „Ján“: nie je platná („Missing domain or user“)", ""},
      {"argument `for` je príliš dlhý", ""},
      {"odpoveď „a „b“ not“ prišla", ""},
      {"Command nope not found", "command"},
      {"SMTP: k serveru sa nedá pripojiť: Failed to connect to 127.0.0.1 port 465", "failed"},
      {"blob: Invalid padding", "invalid"},
      {"čas: premature end of input", "premature"},
      {"trezor sa nedá prečítať (expected value at line 1 column 1)", "expected"},
  };
  for (const Case& c : cases) EXPECT_EQ(english_word(c.text), c.english) << c.text;
}

TEST_F(FailingCalls, EachNamesItsKind) {
  struct Row {
    const char* cmd;
    const char* args;
    const char* kind;
  };
  const Row rows[] = {
      {"nope", "{}", "prikaz_neznamy"},
      {"plugin:fs|read_file", "{}", "prikaz_nepovoleny"},
      {"plugin:opener|open_url", R"({"url":"file:///etc/passwd"})", "adresa_nepovolena"},
      {"plugin:opener|open_path", R"({"path":"/etc/passwd"})", "cesta_nepovolena"},
      {"send_message", "{}", "zly_argument"},
      {"send_message", R"({"accountId":"a","message":{"to":[]}})", "zly_argument"},
      {"set_profile", "{}", "zly_argument"},
      {"sync_setup", R"({"email":"ja@x.sk"})", "zly_argument"},
      {"haptika", R"({"druh":2})", "zly_argument"},
      {"get_message", R"({"accountId":"a","folder":"INBOX"})", "zly_argument"},
      {"save_attachment", R"({"accountId":"a","folder":"INBOX","uid":"x"})", "zly_argument"},
      {"ai_ollama_stiahnut", "{}", "zly_argument"},
      {"reload_fresh", "{}", "prikaz_nepovoleny"},
      {"predvoleny_mail_nastav", "{}", "nie_na_tomto_systeme"},
      {"haptika", R"({"druh":0,"x":"a\u0000b"})", "zly_argument"},
  };
  for (const Row& r : rows) {
    Json answer = wire(app, r.cmd, Json::parse(r.args));
    expect_kinded(answer, std::string(r.cmd) + " " + r.args);
    EXPECT_EQ(answer.value("text_id", ""), r.kind) << r.cmd << " " << r.args;
  }
}

// What is stored or typed can be damaged: a time that does not read, a settings document
// or a vault entry whose bytes do not read. Each says so in Slovak under a kind of its own.
TEST_F(FailingCalls, DamagedInputNamesItsKind) {
  auto vault = std::make_shared<MemoryCredentials>();
  vault_use_backend(vault);
  AccountInput in;
  in.email = "ja@x.sk";
  in.password = "tajne";
  auto account = account_insert(app.state()->store, in);
  ASSERT_TRUE(account);
  const std::string message = R"("message":{"to":["ty@y.sk"],"subject":"s","html":"<p>x</p>"})";
  struct Row {
    std::function<void()> damage;
    const char* cmd;
    std::string args;
    const char* kind;
  };
  const Row rows[] = {
      {[] {}, "send_later", R"({"accountId":")" + account->id + R"(",)" + message + R"(,"sendAt":"2026-12-24"})",
       "cas_necitatelny"},
      {[&] { (void)app.state()->store.lock()->execute("INSERT OR REPLACE INTO profile (id, json) VALUES (1, CAST(X'7B22C3' AS TEXT))"); },
       "get_profile", "{}", "nastavenia_poskodene"},
      {[&] {
         vault->put("vault", "{nie je to trezor");
         vault_use_backend(vault);
       },
       "sync_setup", R"({"email":"ja@x.sk","password":"dlhe-heslo"})", "trezor_poskodeny"},
  };
  for (const Row& r : rows) {
    r.damage();
    Json answer = wire(app, r.cmd, Json::parse(r.args));
    expect_kinded(answer, std::string(r.cmd) + " " + r.args);
    EXPECT_EQ(answer.value("text_id", ""), r.kind) << answer.dump();
  }
}

// The program's own roads to a failure, each answered under the row that says what happened:
// a command that throws (the library's words quoted), one that cannot start because the
// pool takes no more work, a file handed to the desktop that is not there. The text is the
// row's sentence, Tarvion's words are Slovak and the kind is the row's.
TEST_F(FailingCalls, ItsOwnRoadsSayTheirRow) {
  app.commands.add("test_throws", Run::Sync,
                   [](Invocation&) -> Answer { throw std::runtime_error("the disk said no"); });
  app.commands.add("test_throws_else", Run::Sync, [](Invocation&) -> Answer { throw 7; });
  app.commands.add("test_async", Run::Async, [](Invocation&) -> Answer { return Json(nullptr); });
  testing::RefusingPort closed;
  (void)testing::downloads_dir();
  const std::string missing = (shell::downloads_directory() / "nie-je-tu.pdf").string();
  struct Row {
    const char* what;
    std::function<void()> before;
    const char* cmd;
    Json args;
    const char* row;
    const char* named;   // what the text names: the command, the file (in the system's quoted words)
    const char* quoted;  // outside words the text keeps in quotes; "" for none
  };
  const Row rows[] = {
      {"a command that throws", [] {}, "test_throws", Json::object(), "prikaz_zlyhal", "test_throws",
       "the disk said no"},
      {"a command that throws something else", [] {}, "test_throws_else", Json::object(), "prikaz_zlyhal",
       "test_throws_else", ""},
      // The command's name is what the window sent; the rest of the sentence is ours.
      {"a command Tarvion does not know", [] {}, "nope", Json::object(), "prikaz_neznamy", "nope", "(„nope“)"},
      {"a plugin command the window may not call", [] {}, "plugin:fs|read_file", Json::object(), "prikaz_nepovoleny",
       "plugin:fs|read_file", "(„plugin:fs|read_file“)"},
      {"an update host out of reach",
       [&] {
         ::setenv("TARVION_UPDATE_ENDPOINT",
                  ("http://127.0.0.1:" + std::to_string(closed.port()) + "/latest.json").c_str(), 1);
       },
       "plugin:updater|check", Json{{"timeout", 5000}}, "aktualizacie_nedostupne", "", ""},
      {"a file for the desktop that is not there", [] {}, "plugin:opener|open_path", Json{{"path", missing}},
       "subor_nenajdeny", "nie-je-tu.pdf", ""},
      // Last: the pool stays shut.
      {"a command once the pool is shut", [&] { (void)app.pool.shutdown(std::chrono::milliseconds(0)); }, "test_async",
       Json::object(), "prikaz_nespusteny", "test_async", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    r.before();
    Json answer = wire(app, r.cmd, r.args);
    expect_kinded(answer, r.what);
    const std::string text = answer.value("error", ""), id = answer.value("text_id", "");
    EXPECT_EQ(id, r.row) << text;
    EXPECT_EQ(testing::unfit_text(text, id), "") << text;
    if (const ErrorKindRow* row = testing::row_of(id)) {
      EXPECT_EQ(answer.value("kind", ""), error_kind_name(error_kind_of(row->id))) << text;
    }
    if (*r.quoted) {
      EXPECT_NE(text.find(r.quoted), std::string::npos) << text;
    }
    EXPECT_NE(text.find(r.named), std::string::npos) << text;
  }
  ::unsetenv("TARVION_UPDATE_ENDPOINT");
}

// A call from a frame or a page that is not the program's own is refused twice over: by the
// relay in the page (a frame's post) and by the native handler. Both answer the catalogue's
// row as the dispatch writes it, its step included.
TEST(ForeignPage, TheRelaysRefusalIsTheDispatchsAnswer) {
  const std::string answer = answer_text(std::unexpected(failure_from(ErrorId::ForeignPage)));
  EXPECT_EQ(shell::foreign_page_answer(), answer);
  const std::string script = shell::bridge_relay_script();
  EXPECT_NE(script.find("const refusal = " + Json(answer).dump() + ";"), std::string::npos) << script;
  const Json refusal = Json::parse(answer);
  EXPECT_EQ(testing::unfit_text(refusal.value("error", ""), refusal.value("text_id", "")), "") << answer;
  EXPECT_NE(refusal.value("error", "").find(error_kind_row(ErrorId::ForeignPage).step), std::string::npos);
}

// A text a failure answers begins with its row's sentence, after the name of the place it
// happened ("SMTP: "): a word put before it would say what the catalogue does not.
bool says_its_row(const Json& answer) {
  const std::string text = answer.value("error", "");
  const std::string id = answer.value("text_id", "");
  for (const ErrorKindRow& r : error_kind_rows()) {
    if (r.wire != id) continue;
    const std::string_view lead = r.text.substr(0, r.text.find("{}"));
    for (CoreErrorKind place : {CoreErrorKind::Db, CoreErrorKind::Keyring, CoreErrorKind::Tls, CoreErrorKind::Imap,
                                CoreErrorKind::Smtp, CoreErrorKind::Parse, CoreErrorKind::Other}) {
      const std::string prefix = core_error_display(CoreError{place, ""});
      if (text.starts_with(prefix) && std::string_view(text).substr(prefix.size()).starts_with(lead)) return true;
    }
  }
  return false;
}

// A message that cannot be built is refused before any server is asked: each by its row,
// what was wrong named in the sentence, the library's words only in quotes after it.
TEST_F(FailingCalls, AMessageThatCannotBeBuiltSaysItsRow) {
  vault_use_backend(std::make_shared<MemoryCredentials>());
  AccountInput in;
  in.email = "ja@x.sk";
  in.password = "tajne";
  in.smtp_host = "127.0.0.1";
  in.smtp_port = 1;
  auto account = account_insert(app.state()->store, in);
  ASSERT_TRUE(account);
  struct Row {
    const char* what;
    Json message;
    const char* kind;
    const char* named;
  };
  const Row rows[] = {
      {"an address without a domain", Json{{"to", Json::array({"jan"})}, {"subject", "s"}, {"html", "<p>x</p>"}},
       "zla_adresa", "„jan“"},
      {"an attachment that is not Base64",
       Json{{"to", Json::array({"ty@y.sk"})},
            {"subject", "s"},
            {"html", "<p>x</p>"},
            {"attachments", Json::array({Json{{"name", "a.pdf"}, {"mime", "application/pdf"}, {"data", "!!!"}}})}},
       "zle_kodovanie", "a.pdf"},
  };
  for (const Row& r : rows) {
    Json answer = wire(app, "send_message", Json{{"accountId", account->id}, {"message", r.message}});
    expect_kinded(answer, r.what);
    EXPECT_EQ(answer.value("text_id", ""), r.kind) << answer.dump();
    EXPECT_TRUE(says_its_row(answer)) << answer.dump();
    EXPECT_NE(answer.value("error", "").find(r.named), std::string::npos) << answer.dump();
  }
}

// Every command given each wrong shape under every key the commands read: whatever it
// answers, a failure carries its kind. Commands that end or restart the program, or reach
// outside this machine with no argument at all, are left out.
TEST_F(FailingCalls, EveryCommandWithWrongShapesNamesItsKind) {
  const std::set<std::string> left_out = {"plugin:process|exit", "plugin:process|restart", "plugin:updater|check",
                                          "plugin:updater|download_and_install", "ai_aktualizacie",
                                          "ai_ollama_spustit", "plugin:window|start_dragging"};
  const char* keys[] = {"accountId", "account", "id", "ids", "folder", "uid", "uids", "message", "profile", "url",
                        "path", "paths", "email", "password", "input", "refs", "action", "targets", "q", "filter",
                        "limit", "from", "to", "druh", "model", "typ", "cesta", "index", "count", "rid", "timeout",
                        "uprava", "kontakt", "kod", "nazov", "title", "body", "task", "text", "until", "when"};
  const Json shapes[] = {Json(-1), Json(1.5), Json("x"), Json::array({1}), Json::object({{"a", 1}}), Json(true),
                         Json(nullptr)};
  std::vector<std::string> names = app.commands.names();
  for (const std::string& n : app.plugins.names()) names.push_back(n);
  int failures = 0;
  for (const std::string& cmd : names) {
    if (left_out.contains(cmd)) continue;
    for (const Json& shape : shapes) {
      Json args = Json::object();
      for (const char* k : keys) args[k] = shape;
      Json answer = wire(app, cmd, args);
      if (answer.contains("ok")) continue;
      ++failures;
      expect_kinded(answer, cmd + " " + shape.dump());
    }
  }
  EXPECT_GT(failures, 0);
}

}  // namespace
}  // namespace tarvion::app

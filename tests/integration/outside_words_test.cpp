// What the user reads when the other side misbehaves, through the dispatch: IMAP servers that
// refuse, garble or flood their replies, a closed port, a sync server and a Kabrix that answer
// with errors, markup and undecodable profiles. Every failed answer (and every failure an
// answer lists) speaks Slovak in its own words; what the other side said stands only in
// quotes after the sentence, without markup, and the sentence is not said again inside them.
#include <gtest/gtest.h>
#include <glib.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app.hpp"
#include "base/error_kind.hpp"
#include "commands/commands.hpp"
#include "dispatch.hpp"
#include "mail/tests/scripted_imap_server.hpp"
#include "shell/config.hpp"
#include "store/store.hpp"
#include "support/kabrix_stub.hpp"
#include "support/own_words.hpp"
#include "support/refusing_port.hpp"
#include "support/sync_stub.hpp"
#include "support/temp_dir.hpp"
#include "tls/tests/tls_fixture.hpp"
#include "vault/vault_backend.hpp"

namespace tarvion::app {
namespace {

using testing::ImapAnswer;

// A text an answer shows the user and the catalogue's row it was made from.
struct Shown {
  std::string text;
  std::string kind;
};

// The failures an answer shows the user: its error, or the failures its value lists.
std::vector<Shown> shown_texts(const Json& wire) {
  std::vector<Shown> out;
  if (wire.contains("error") && wire["error"].is_string())
    out.push_back({wire["error"].get<std::string>(), wire.value("text_id", "")});
  if (wire.contains("ok") && wire["ok"].is_object() && wire["ok"].contains("zlyhania"))
    for (const Json& f : wire["ok"]["zlyhania"])
      if (f.contains("chyba") && f["chyba"].is_string())
        out.push_back({f["chyba"].get<std::string>(), f.value("text_id", "")});
  return out;
}

bool known_kind(std::string_view wire) {
  for (const ErrorKindRow& r : error_kind_rows())
    if (r.wire == wire) return true;
  return false;
}

// Each a server nobody here wrote, as it misbehaves after a good login (or at the login).
struct Hostile {
  const char* name;
  testing::ImapScript script;
};

std::optional<ImapAnswer> answer_all(std::string_view command, ImapAnswer a) {
  if (command.starts_with("LOGIN") || command == "LOGOUT" || command == "CAPABILITY") return std::nullopt;
  return a;
}

const Hostile kHostile[] = {
    {"NO to everything",
     [](std::string_view c) {
       return answer_all(c, ImapAnswer{"", "NO Mailbox doesn't exist: INBOX"});
     }},
    {"BAD to everything",
     [](std::string_view c) {
       return answer_all(c, ImapAnswer{"", "BAD Command unrecognized"});
     }},
    {"garbled replies",
     [](std::string_view c) {
       return answer_all(c, ImapAnswer{"* )(garbage\r\n", "OK done"});
     }},
    {"unexpected replies",
     [](std::string_view c) {
       return answer_all(c, ImapAnswer{"+ go ahead\r\n", "OK done"});
     }},
    {"a literal above the limit",
     [](std::string_view c) {
       return answer_all(c, ImapAnswer{"* LIST () \"/\" {99999999999}\r\n", ""});
     }},
    {"the connection closed",
     [](std::string_view c) {
       return answer_all(c, ImapAnswer{"", "", true});
     }},
    {"the login refused",
     [](std::string_view c) -> std::optional<ImapAnswer> {
       if (c.starts_with("LOGIN")) return ImapAnswer{"", "NO [AUTHENTICATIONFAILED] Authentication failed."};
       return std::nullopt;
     }},
};

struct OutsideWordsThroughDispatch : tarvion::testing::TlsFixture {
  tarvion::testing::TempDir data{"outside-words"};
  std::unique_ptr<App> app;

  void SetUp() override {
    TlsFixture::SetUp();
    vault_use_backend(std::make_shared<MemoryCredentials>());
    app = std::make_unique<App>(shell::build_app_config());
    auto opened = open_store(data.path() / "tarvion.sqlite");
    ASSERT_TRUE(opened);
    app->manage(AppState{*opened});
    register_all_commands(app->commands);
  }

  Json wire(const std::string& cmd, Json args) {
    std::optional<Answer> got;
    dispatch(*app, Call{cmd, std::move(args), nullptr, [&](const Answer& a) { got = a; }});
    while (!got) g_main_context_iteration(nullptr, TRUE);
    return Json::parse(answer_text(*got));
  }

  // The SMTP side is a closed port: an SMTP client would wait out its deadline for a greeting
  // the IMAP stand-in never gives.
  tarvion::testing::RefusingPort no_smtp;

  Json input(int port) const {
    return Json{{"name", "Jana"},
                {"email", "jana@example.test"},
                {"imap_host", "127.0.0.1"},
                {"imap_port", port},
                {"imap_security", "tls"},
                {"smtp_host", "127.0.0.1"},
                {"smtp_port", no_smtp.port()},
                {"smtp_security", "tls"},
                {"username", "jana"},
                {"password", "zle-heslo"}};
  }

  // The answer's texts, each checked; answers how many failed answers there were.
  int expect_slovak(const std::string& what, const Json& answer) {
    int failures = 0;
    for (const Shown& shown : shown_texts(answer)) {
      ++failures;
      const std::string& text = shown.text;
      SCOPED_TRACE(what + " → " + text + " [" + shown.kind + "]");
      EXPECT_EQ(tarvion::testing::english_word(text), "");
      EXPECT_FALSE(tarvion::testing::repeats_in_quote(text));
      EXPECT_EQ(text.find('<'), std::string::npos);
      // The catch-all row decides nothing: each of these has a row of its own.
      EXPECT_TRUE(known_kind(shown.kind));
      EXPECT_NE(shown.kind, error_kind_wire(ErrorId::Failed));
    }
    return failures;
  }

  // The mail commands against an account on `port`; answers the failures seen.
  int mail_commands(const std::string& what, int port) {
    Json added = wire("add_account", Json{{"input", input(port)}});
    EXPECT_TRUE(added.contains("ok")) << added.dump();
    if (!added.contains("ok")) return 0;
    const std::string id = added["ok"].value("id", "");
    const Json folder{{"accountId", id}, {"folder", "INBOX"}};
    int failures = 0;
    failures += expect_slovak(what + " test_account", wire("test_account", Json{{"input", input(port)}}));
    failures += expect_slovak(what + " list_folders", wire("list_folders", Json{{"accountId", id}}));
    failures += expect_slovak(what + " sync_folder", wire("sync_folder", folder));
    failures += expect_slovak(what + " sync_all_inboxes", wire("sync_all_inboxes", Json::object()));
    Json message = folder;
    message["uid"] = 5;
    failures += expect_slovak(what + " get_message", wire("get_message", message));
    (void)wire("delete_account", Json{{"id", id}});
    return failures;
  }
};

TEST_F(OutsideWordsThroughDispatch, HostileImapServersAreToldInSlovak) {
  for (const Hostile& h : kHostile) {
    auto heard = std::make_shared<tarvion::testing::ImapHeard>();
    auto o = server_options();
    o.handler = tarvion::testing::scripted_imap_handler(h.script, heard);
    auto server = start_server(std::move(o));
    ASSERT_TRUE(server);
    EXPECT_GT(mail_commands(h.name, server->port()), 0) << h.name;
  }
  tarvion::testing::RefusingPort refusing;
  ASSERT_NE(refusing.port(), 0);
  EXPECT_GT(mail_commands("a closed port", refusing.port()), 0);
}

TEST_F(OutsideWordsThroughDispatch, SyncServerFailuresAreToldInSlovak) {
  tarvion::testing::SyncStub stub;
  ASSERT_TRUE(stub.ok());
  const Json setup{{"email", "jana@example.test"}, {"password", "dlhé hlavné heslo"}, {"url", stub.url()}};
  struct Reply {
    const char* what;
    tarvion::testing::StubReply reply;
  };
  const Reply replies[] = {
      {"a JSON body with markup",
       {.path = "/v1/profile", .status = 500, .raw = R"({"message": "internal <b>boom</b>"})"}},
      {"an HTML page", {.path = "/v1/profile", .status = 502, .raw = "<html><body><h1>Bad Gateway</h1></body></html>"}},
      {"an empty body", {.path = "/v1/profile", .status = 503, .raw = ""}},
      {"an empty 404 to the upload", {.method = "PUT", .path = "/v1/profile", .status = 404, .raw = ""}},
      {"a blob that is not Base64",
       {.path = "/v1/profile",
        .body =
            nlohmann::json{{"updated_at", "2026-12-24T08:00:00Z"}, {"blob", "!!nie je to base64!!"}, {"device", "x"}}}},
  };
  for (const Reply& r : replies) {
    stub.reset();
    stub.reply(r.reply);
    EXPECT_EQ(expect_slovak(r.what, wire("sync_setup", setup)), 1) << r.what;
  }
  const std::string body = R"({"message": "internal <b>boom</b>"})";
  stub.reset();
  stub.reply({.path = "/v1/profile", .status = 500, .raw = body});
  Json answer = wire("sync_setup", setup);
  EXPECT_EQ(answer.value("error", ""),
            "server synchronizácie odpovedal chybou 500 — skús to znova neskôr; ak sa to opakuje, obráť sa na správcu "
            "servera („internal boom“)");
  EXPECT_EQ(answer.value("text_id", ""), "sync_stav");
}

TEST_F(OutsideWordsThroughDispatch, KabrixFailuresAreToldInSlovak) {
  tarvion::testing::KabrixStub stub;
  ASSERT_TRUE(stub.ok());
  Json unpaired = wire("kabrix_stav", Json::object());
  EXPECT_EQ(unpaired.value("text_id", ""), "kabrix_nesparovane");
  expect_slovak("kabrix_stav unpaired", unpaired);
  const Json pair{{"url", stub.url()}, {"kod", "k"}, {"zariadenie", "d"}};
  stub.reply({.method = "POST",
              .path = "/api/tarvion/parovanie",
              .status = 500,
              .raw = "<html><body><b>Internal Server Error</b></body></html>"});
  EXPECT_EQ(expect_slovak("pairing answered with a page", wire("kabrix_sparovat", pair)), 1);
  tarvion::testing::RefusingPort refusing;
  Json closed =
      wire("kabrix_sparovat",
           Json{{"url", "http://127.0.0.1:" + std::to_string(refusing.port())}, {"kod", "k"}, {"zariadenie", "d"}});
  EXPECT_EQ(expect_slovak("pairing with a closed port", closed), 1);
}

// Arguments the reader refuses: what and where are Tarvion's own Slovak words in the
// sentence (the member named in quotes), never a library's words quoted after it.
TEST_F(OutsideWordsThroughDispatch, MalformedArgumentsAreToldInSlovak) {
  struct Case {
    const char* cmd;
    Json args;
    const char* where;  // the member the answer names
  };
  const Case cases[] = {
      {"get_message", Json{{"accountId", "a"}, {"folder", "INBOX"}, {"uid", "5"}}, "„uid“"},
      {"sync_folder", Json{{"accountId", "a"}}, "„folder“"},
      {"send_message", Json{{"accountId", "a"}, {"message", Json{{"to", Json::array()}, {"subject", "s"}}}},
       "„message.html“"},
      {"set_profile", Json{{"profile", Json{{"version", "1"}}}}, "„profile.version“"},
      {"add_account", Json{{"input", Json{{"name", "n"}, {"imap_port", 70000}}}}, "„input.imap_port“"},
      {"test_account", Json{{"input", Json::array({"n", "e", "i", 993, "ssl"})}}, "„input.imap_security“"},
  };
  for (const Case& c : cases) {
    Json answer = wire(c.cmd, c.args);
    EXPECT_EQ(expect_slovak(c.cmd, answer), 1) << c.cmd;
    EXPECT_EQ(answer.value("text_id", ""), "zly_argument") << c.cmd;
    const std::string text = answer.value("error", "");
    EXPECT_NE(text.find(c.where), std::string::npos) << text;
    EXPECT_EQ(text.find(" („"), std::string::npos) << text;
  }
}

TEST_F(OutsideWordsThroughDispatch, AnUnreadableKabrixRecordIsToldInSlovak) {
  tarvion::testing::KabrixStub stub;
  ASSERT_TRUE(stub.ok());
  stub.reply({.method = "POST", .path = "/api/tarvion/parovanie", .status = 200, .raw = R"({"instancia":5})"});
  Json answer = wire("kabrix_sparovat", Json{{"url", stub.url()}, {"kod", "k"}, {"zariadenie", "d"}});
  EXPECT_EQ(expect_slovak("pairing answered with another record", answer), 1);
  EXPECT_EQ(answer.value("text_id", ""), "odpoved_necitatelna");
  EXPECT_NE(answer.value("error", "").find("pole „instancia“ má byť objekt, nie celé číslo"), std::string::npos)
      << answer.dump();
}

}  // namespace
}  // namespace tarvion::app

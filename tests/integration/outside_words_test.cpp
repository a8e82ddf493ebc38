// What the user reads when the other side misbehaves, through the dispatch: IMAP servers that
// refuse, garble or flood their replies, a closed port, a sync server and a Kabrix that answer
// with errors, markup and undecodable profiles. Every failed answer (and every failure an
// answer lists) speaks Slovak in its own words; what the other side said stands only in
// quotes after the sentence, without markup, and the sentence is not said again inside them.
#include <gtest/gtest.h>
#include <glib.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app.hpp"
#include "base/core_error.hpp"
#include "base/error_kind.hpp"
#include "commands/commands.hpp"
#include "dispatch.hpp"
#include "mail/tests/scripted_imap_server.hpp"
#include "profile/profile_store.hpp"
#include "shell/config.hpp"
#include "shell/plugins.hpp"
#include "store/store.hpp"
#include "store/store_messages.hpp"
#include "support/downloads_dir.hpp"
#include "support/kabrix_stub.hpp"
#include "support/file_text.hpp"
#include "support/own_words.hpp"
#include "support/peers.hpp"
#include "support/refusing_port.hpp"
#include "support/said_by_row.hpp"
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

using tarvion::testing::row_of;

bool known_kind(std::string_view wire) { return row_of(wire) != nullptr; }

bool says_its_row(const Shown& shown) { return tarvion::testing::says_its_row(shown.text, shown.kind); }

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

// What a failed answer must carry, whatever the command: a kind the window decides on, the
// catalogue's row, and Tarvion's own words in Slovak with the outside's only in quotes.
// Empty when it does; else what is wrong.
std::string unfit(const Shown& shown, const std::string& kind) {
  if (std::ranges::find(kErrorKindNames, kind) == std::end(kErrorKindNames)) return "no kind";
  return tarvion::testing::unfit_text(shown.text, shown.kind);
}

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
    shell::register_plugins(*app);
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

  // An account on a server that refuses everything after the login, which `server` keeps
  // running: its id, or "" when it could not be added.
  std::string refused_account(std::unique_ptr<tarvion::testing::TlsTestServer>& server) {
    auto o = server_options();
    o.handler =
        tarvion::testing::scripted_imap_handler(kHostile[0].script, std::make_shared<tarvion::testing::ImapHeard>());
    server = start_server(std::move(o));
    if (!server) return "";
    Json added = wire("add_account", Json{{"input", input(server->port())}});
    EXPECT_TRUE(added.contains("ok")) << added.dump();
    return added.contains("ok") ? added["ok"].value("id", "") : "";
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
      EXPECT_TRUE(says_its_row(shown));
      // The kind the window decides on is the row's, not the place's it happened at.
      if (const ErrorKindRow* r = row_of(shown.kind); r && answer.contains("error")) {
        EXPECT_EQ(answer.value("kind", ""), error_kind_name(error_kind_of(r->id)));
      }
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

  // Every failure `answer` shows that lacks what unfit asks, as "what → text (why)".
  static void collect_unfit(const std::string& what, const Json& answer, std::vector<std::string>& out) {
    const std::string kind = answer.value("kind", "");
    for (const Shown& shown : shown_texts(answer)) {
      std::string why = unfit(shown, answer.contains("error") ? kind : "ine");
      if (!why.empty()) out.push_back(what + " → " + shown.text + " [" + shown.kind + "] (" + why + ")");
    }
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
      // Past the client's deadline for the whole exchange, so the good status stands alone.
      {"a good reply whose body stalls",
       {.path = "/v1/profile",
        .body = nlohmann::json{{"updated_at", "2026-12-24T08:00:00Z"}, {"blob", "AAAA"}, {"device", "x"}},
        .stall = 25}},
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

// The passes over every account's cached inbox (the mail rules, the spam rules) against a
// server that refuses everything: when nothing worked, the answer is the first failure's
// row, with its sentence first and its kind, the account and the rule named after it; a
// rule that names no folder has a row of its own.
TEST_F(OutsideWordsThroughDispatch, PassesOverTheInboxesAnswerTheFirstFailuresRow) {
  std::unique_ptr<tarvion::testing::TlsTestServer> server;
  const std::string account = refused_account(server);
  ASSERT_NE(account, "");
  MessageSummary row;
  row.folder = "INBOX";
  row.uid = 7;
  row.subject = "Faktúra za december";
  row.from_email = "obchod@example.test";
  row.date = "2026-12-20T10:00:00+00:00";
  const Store store = app->state()->store;
  ASSERT_TRUE(upsert_headers(store, account, "INBOX", std::vector{row}));

  // The server's refusal as the folder list answers it, the step both passes take first.
  const std::string refused = wire("list_folders", Json{{"accountId", account}}).value("text_id", "");
  ASSERT_NE(refused, "");
  struct Case {
    const char* what;
    const char* cmd;
    std::vector<Rule> rules;
    std::vector<SpamPravidlo> spam;
    const char* row;  // the row the answer is told by; "" for the server's own refusal
  };
  const Case cases[] = {
      {"a rule the server refuses",
       "rules_apply_now",
       {{"r1", "Faktúry", true, "subject", "faktúra", "trash"}},
       {},
       ""},
      {"a rule without its folder",
       "rules_apply_now",
       {{"r2", "Bez cieľa", true, "any", "faktúra", "move:  "}},
       {},
       "pravidlo_bez_priecinka"},
      {"a spam rule the server refuses",
       "spam_uplatnit_teraz",
       {},
       {{"s1", "blok", "obchod@example.test", "", "2026-12-01T00:00:00Z"}},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto p = load_profile(store);
    ASSERT_TRUE(p);
    p->rules = c.rules;
    p->spam.pravidla = c.spam;
    ASSERT_TRUE(save_profile(store, *p));
    Json answer = wire(c.cmd, Json::object());
    ASSERT_TRUE(answer.contains("error")) << answer.dump();
    const std::string text = answer.value("error", "");
    const std::string wanted = *c.row ? c.row : refused;
    EXPECT_EQ(answer.value("text_id", ""), wanted) << text;
    if (const ErrorKindRow* row = row_of(wanted)) {
      EXPECT_EQ(answer.value("kind", ""), error_kind_name(error_kind_of(row->id))) << text;
    } else {
      ADD_FAILURE() << "no row " << wanted;
    }
    EXPECT_EQ(tarvion::testing::unfit_text(text, answer.value("text_id", "")), "") << text;
    EXPECT_NE(text.find("jana@example.test"), std::string::npos) << text;
  }
}

// The argument an answer says is missing or of the wrong shape ("chýba argument „uid“
// príkazu …", "argument „message.html“ príkazu … má byť …"), as its path of member names;
// empty when the answer names none (or an item of a list).
std::vector<std::string> refused_path(const Json& answer) {
  if (answer.value("text_id", "") != error_kind_wire(ErrorId::BadArgument)) return {};
  const std::string text = answer.value("error", "");
  const std::string open = "argument \u201e", close = "\u201c";
  size_t at = text.find(open);
  if (at == std::string::npos) return {};
  at += open.size();
  size_t end = text.find(close, at);
  if (end == std::string::npos) return {};
  const std::string path = text.substr(at, end - at);
  if (path.find('[') != std::string::npos) return {};
  std::vector<std::string> out;
  for (size_t from = 0;;) {
    size_t dot = path.find('.', from);
    out.push_back(path.substr(from, dot == std::string::npos ? std::string::npos : dot - from));
    if (dot == std::string::npos) return out;
    from = dot + 1;
  }
}

// Every command of the table (the plugins' too), with arguments found the way the window
// would have to find them: each call names the argument it misses or refuses, which is then
// given a value aimed at the stand-ins (an account on a server that refuses everything in
// English, a Kabrix and a sync server answering error pages, an AI runtime on a closed port),
// until the command runs; then each argument in turn is given hostile values. A command added
// to the table is swept with the rest. Left out: what ends or restarts the program, opens
// another program or reaches past this machine with no address the test could give.
TEST_F(OutsideWordsThroughDispatch, EveryCommandAgainstHostileStandInsIsToldInSlovak) {
  (void)tarvion::testing::downloads_dir();
  tarvion::testing::CheapSyncKeys cheap;
  std::unique_ptr<tarvion::testing::TlsTestServer> server;
  const std::string account = refused_account(server);
  ASSERT_NE(account, "");

  tarvion::testing::KabrixStub kabrix;
  ASSERT_TRUE(kabrix.ok());
  Json paired = wire("kabrix_sparovat", Json{{"url", kabrix.url()}, {"kod", kabrix.code()}, {"zariadenie", "d"}});
  ASSERT_TRUE(paired.contains("ok")) << paired.dump();
  tarvion::testing::SyncStub sync;
  ASSERT_TRUE(sync.ok());
  Json synced =
      wire("sync_setup", Json{{"email", "jana@example.test"}, {"password", "dlhé hlavné heslo"}, {"url", sync.url()}});
  ASSERT_TRUE(synced.contains("ok")) << synced.dump();
  const std::string page = "<html><body><h1>Internal Server Error</h1><p>the file was not found</p></body></html>";
  for (const char* method : {"GET", "POST", "PUT", "DELETE", "PATCH"}) {
    kabrix.reply({.method = method, .path = "/", .status = 500, .raw = page, .prefix = true});
    sync.reply({.method = method, .path = "/", .status = 502, .raw = page, .prefix = true});
  }
  tarvion::testing::RefusingPort no_ai;
  {
    auto store = app->state()->store;
    auto p = load_profile(store);
    ASSERT_TRUE(p);
    p->ai.ollama_url = "http://127.0.0.1:" + std::to_string(no_ai.port());
    p->ai.ollama_autostart = false;
    ASSERT_TRUE(save_profile(store, *p));
  }

  // A value aimed at the stand-ins for the arguments the commands share; any other argument
  // is tried as each shape in turn.
  const Json message{{"to", Json::array({"ty@example.test"})}, {"subject", "s"}, {"html", "<p>x</p>"}};
  const std::map<std::string, std::vector<Json>> aimed = {
      {"accountId", {account}},
      {"account", {account}},
      {"id", {account, 1}},
      {"folder", {"INBOX"}},
      {"uid", {5}},
      {"uids", {Json::array({5})}},
      {"ids", {Json::array({account}), Json::array({1})}},
      {"message", {message}},
      {"input", {input(server->port())}},
      {"url", {kabrix.url()}},
      {"email", {"jana@example.test"}},
      {"password", {"dlhé hlavné heslo"}},
      {"messageId", {"<m@example.test>"}},
  };
  const Json shapes[] = {Json("x"), Json(1), Json(true), Json::array(), Json::object()};
  const Json hostile_texts[] = {Json(""), Json("a\r\nA1 LOGOUT\r\n"), Json("../../../etc/passwd"),
                                Json("<b>x</b>\u202e"), Json(std::string(5000, 'a'))};
  const Json hostile_numbers[] = {Json(-1), Json(0), Json(9007199254740993.0), Json(1e300)};

  const std::set<std::string> left_out = {"plugin:process|exit",
                                          "plugin:process|restart",
                                          "plugin:updater|check",
                                          "plugin:updater|download_and_install",
                                          "ai_aktualizacie",
                                          "ai_ollama_spustit",
                                          "plugin:window|start_dragging",
                                          "plugin:opener|open_url",
                                          "plugin:opener|open_path",
                                          "plugin:opener|reveal_item_in_dir"};
  std::vector<std::string> names = app->commands.names();
  for (const std::string& n : app->plugins.names()) names.push_back(n);
  // What removes the account, the pairing or the sync comes last, so the rest meet them.
  auto undoes = [](const std::string& n) {
    for (const char* w : {"delete", "remove", "zmaz", "_off", "odpojit", "zrus", "odhlas", "reset"})
      if (n.find(w) != std::string::npos) return true;
    return false;
  };
  std::ranges::stable_partition(names, [&](const std::string& n) { return !undoes(n); });

  std::vector<std::string> found;
  int calls = 0;
  for (const std::string& cmd : names) {
    if (left_out.contains(cmd)) continue;
    // An address the command may take without asking for it is one of the stand-ins'.
    Json args = Json{{"url", cmd.starts_with("sync_") ? sync.url() : kabrix.url()}};
    std::map<std::string, size_t> tried;
    for (int step = 0; step < 32; ++step) {
      Json answer = wire(cmd, args);
      ++calls;
      collect_unfit(cmd + " " + args.dump(), answer, found);
      const std::vector<std::string> path = refused_path(answer);
      if (path.empty()) break;
      Json* owner = &args;
      std::string where;
      for (size_t i = 0; i + 1 < path.size() && owner->is_object(); ++i) {
        owner = &(*owner)[path[i]];
        where += path[i] + ".";
      }
      if (!owner->is_object()) break;
      const std::string& key = path.back();
      size_t n = tried[where + key]++;
      auto a = aimed.find(key);
      size_t own = a == aimed.end() ? 0 : a->second.size();
      if (n < own)
        (*owner)[key] = a->second[n];
      else if (n - own < std::size(shapes))
        (*owner)[key] = shapes[n - own];
      else
        break;
    }
    for (auto& [key, value] : args.items()) {
      std::span<const Json> hostile;
      if (value.is_string())
        hostile = hostile_texts;
      else if (value.is_number())
        hostile = hostile_numbers;
      else
        continue;
      for (const Json& h : hostile) {
        Json bad = args;
        bad[key] = h;
        collect_unfit(cmd + " " + key + "=" + h.dump().substr(0, 40), wire(cmd, bad), found);
        ++calls;
      }
    }
  }
  EXPECT_GT(calls, 200);
  std::string all;
  for (const std::string& f : found) all += f + "\n";
  EXPECT_TRUE(found.empty()) << found.size() << " answers:\n" << all;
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

// A reply of Kabrix that is not the record asked for: the pairing says the reader's row alone,
// every other request names Kabrix in its own row; both say what and where in Slovak.
TEST_F(OutsideWordsThroughDispatch, AnUnreadableKabrixRecordIsToldInSlovak) {
  tarvion::testing::KabrixStub stub;
  ASSERT_TRUE(stub.ok());
  struct Case {
    const char* what;
    tarvion::testing::StubReply reply;
    const char* cmd;
    const char* text_id;
    const char* said;  // what and where, in the sentence
  };
  const Case cases[] = {
      {"pairing answered with another record",
       {.method = "POST", .path = "/api/tarvion/parovanie", .status = 200, .raw = R"({"instancia":5})"},
       "kabrix_sparovat",
       "odpoved_necitatelna",
       "pole „instancia“ má byť objekt, nie celé číslo"},
      {"the bell answered without its watermark",
       {.path = "/api/tarvion/notifikacie", .status = 200, .raw = R"({"notifikacie":[]})", .prefix = true},
       "kabrix_notifikacie",
       "kabrix_odpoved_necitatelna",
       "chýba pole „max_id“"},
  };
  const Json pair{{"url", stub.url()}, {"kod", stub.code()}, {"zariadenie", "d"}};
  for (const Case& c : cases) {
    stub.reset();
    const bool pairing = std::string_view(c.cmd) == "kabrix_sparovat";
    if (!pairing) {
      ASSERT_TRUE(wire("kabrix_sparovat", pair).contains("ok"));
    }
    stub.reply(c.reply);
    Json answer = wire(c.cmd, pairing ? pair : Json::object());
    EXPECT_EQ(expect_slovak(c.what, answer), 1) << c.what;
    EXPECT_EQ(answer.value("text_id", ""), c.text_id) << answer.dump();
    EXPECT_NE(answer.value("error", "").find(c.said), std::string::npos) << answer.dump();
  }
}

// Sending against the SMTP peer, each way it turns a message or a login away: the answer
// begins with its row's sentence, the server's words only in quotes after it, and its kind is
// the row's, so that a server's "not now" is offered again and a final no is not. A message
// whose answer never came is no failure to offer again: it is answered as maybe sent.
TEST_F(OutsideWordsThroughDispatch, SmtpRefusalsAreToldByTheirRow) {
  tarvion::testing::Peer smtp{"smtp"};
  tarvion::testing::Peer bare{"smtp", "--no-auth"};
  ASSERT_TRUE(smtp.ok() && bare.ok());
  // The own TLS engine trusts the peers' roots as the system's engine does through the file.
  for (const auto* peer : {&smtp, &bare})
    ASSERT_TRUE(tarvion::testing::add_builtin_roots_for_tests(tarvion::testing::file_text(peer->get("CA"))));
  const std::string roots = tarvion::testing::file_text(smtp.get("CA")) + tarvion::testing::file_text(bare.get("CA"));
  tarvion::testing::TempDir trust{"smtp-roots"};
  {
    std::ofstream out(trust.path() / "roots.pem");
    out << roots;
  }
  ::setenv("SSL_CERT_FILE", (trust.path() / "roots.pem").c_str(), 1);
  tarvion::testing::RefusingPort no_imap;
  struct Case {
    const char* what;
    const tarvion::testing::Peer* peer;
    const char* port;  // the peer's listener
    const char* security;
    bool good_password;
    const char* to;
    const char* text_id;  // empty: sent, maybe
  };
  const Case cases[] = {
      {"a wrong password", &smtp, "STARTTLS_PORT", "starttls", false, "ty@example.sk", "prihlasenie_odmietnute"},
      {"a recipient that does not exist", &smtp, "TLS_PORT", "tls", true, "nikto@example.sk",
       "smtp_adresat_odmietnuty"},
      {"a recipient put off", &smtp, "TLS_PORT", "tls", true, "neskor@example.sk", "smtp_adresat_docasne"},
      {"a message refused after its end", &smtp, "TLS_PORT", "tls", true, "odmietni@example.sk", "smtp_chyba"},
      {"STARTTLS asked of a server without it", &smtp, "PLAIN_PORT", "starttls", true, "ty@example.sk",
       "smtp_bez_starttls"},
      {"a server that offers no login", &bare, "TLS_PORT", "tls", true, "ty@example.sk", "smtp_bez_prihlasenia"},
      {"the answer after the message never came", &smtp, "TLS_PORT", "tls", true, "prerus@example.sk", ""},
  };
  for (const Case& c : cases) {
    Json in = input(no_imap.port());
    in["imap_port"] = no_imap.port();
    in["smtp_port"] = c.peer->port(c.port);
    in["smtp_security"] = c.security;
    in["username"] = c.peer->get("USER");
    in["password"] = c.good_password ? c.peer->get("PASSWORD") : "zle-heslo";
    Json added = wire("add_account", Json{{"input", in}});
    ASSERT_TRUE(added.contains("ok")) << added.dump();
    const std::string id = added["ok"].value("id", "");
    const Json message{{"to", Json::array({c.to})}, {"subject", "Skúška"}, {"html", "<p>Ahoj</p>"}};
    Json answer = wire("send_message", Json{{"accountId", id}, {"message", message}});
    SCOPED_TRACE(std::string(c.what) + " → " + answer.dump());
    if (*c.text_id) {
      EXPECT_EQ(expect_slovak(c.what, answer), 1);
      EXPECT_EQ(answer.value("text_id", ""), c.text_id);
    } else {
      ASSERT_TRUE(answer.contains("ok") && answer["ok"].is_object());
      const std::string maybe = answer["ok"].value("mozno_odoslana", "");
      const std::string sentence = "SMTP: " + std::string(error_kind_sentence(ErrorId::SmtpMaybeSent));
      EXPECT_TRUE(maybe.starts_with(sentence)) << maybe;
      EXPECT_EQ(tarvion::testing::english_word(maybe), "");
      EXPECT_NE(error_kind_of(ErrorId::SmtpMaybeSent), ErrorKind::OutOfReach);
    }
    (void)wire("delete_account", Json{{"id", id}});
  }
}

}  // namespace
}  // namespace tarvion::app

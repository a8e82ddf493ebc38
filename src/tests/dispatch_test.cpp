#include <gtest/gtest.h>
#include <glib.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <functional>
#include <future>
#include <stdexcept>

#include "app.hpp"
#include "commands/commands.hpp"
#include "dispatch.hpp"
#include "inbox_pass_event.hpp"
#include "written_rows.hpp"
#include "setup.hpp"
#include "shell/plugins.hpp"
#include "support/temp_dir.hpp"
#include "store/device_settings.hpp"
#include "store/store_messages.hpp"

namespace tarvion::app {
namespace {

// Runs the call on this thread, turning the main context until it is answered.
Answer call(App& app, const std::string& cmd, const std::string& args_json) {
  std::optional<Answer> got;
  dispatch(app, Call{cmd, Json::parse(args_json), nullptr, [&](const Answer& a) { got = a; }});
  while (!got) g_main_context_iteration(nullptr, TRUE);
  return *got;
}

struct DispatchTest : ::testing::Test {
  App app{shell::build_app_config()};
  DispatchTest() {
    shell::register_plugins(app);
    register_all_commands(app.commands);
    // Commands that exist only here, to reach every reader and failure path.
    app.commands.add("probe", Run::Sync, [](Invocation& inv) -> Answer {
      auto limit = inv.args.optional<uint32_t>("limit");
      if (!limit) return std::unexpected(limit.error());
      auto flagged = inv.args.required<bool>("flaggedOnly");
      if (!flagged) return std::unexpected(flagged.error());
      auto id = inv.args.optional<int64_t>("id");
      if (!id) return std::unexpected(id.error());
      auto name = inv.args.optional<std::string>("name");
      if (!name) return std::unexpected(name.error());
      return Json::array({limit->value_or(200), *flagged, id->value_or(0), name->value_or("-")});
    });
    app.commands.add("probe_async", Run::Async, [](Invocation& inv) -> Answer {
      auto n = inv.args.required<uint64_t>("n");
      if (!n) return std::unexpected(n.error());
      return *n + 1;
    });
    app.commands.add("probe_throws", Run::Async, [](Invocation&) -> Answer { throw std::runtime_error("boom"); });
    app.commands.add("probe_throws_sync", Run::Sync, [](Invocation&) -> Answer { throw 7; });
  }
};

// The answer text is the envelope object written whole, for values and for error texts
// (bytes that are not UTF-8 replaced, as everywhere).
TEST(AnswerText, TheEnvelopeObjectsOwnText) {
  const Json values[] = {Json(nullptr), Json(42), Json("text \"x\" \xc5\xa1"),
                         Json::parse(R"([{"uid":1,"subject":"a"},{"uid":2,"subject":"b","x":[1,{}]}])"),
                         Json("bad \xff byte")};
  for (const Json& v : values) {
    Json whole = Json::object();
    whole["ok"] = v;
    EXPECT_EQ(answer_text(v), whole.dump(-1, ' ', false, Json::error_handler_t::replace));
  }
  for (std::string e : {"účet už v Tarvione nie je", "bad \xff byte", ""}) {
    Json whole = Json::object();
    whole["error"] = e;
    whole["kind"] = "ine";
    whole["text_id"] = "nepodarilo_sa";
    EXPECT_EQ(answer_text(std::unexpected(Failure{ErrorId::Failed, e})),
              whole.dump(-1, ' ', false, Json::error_handler_t::replace));
  }
}

// A list answered as written text is on the wire exactly as its document would be.
TEST(AnswerText, WrittenListsAreTheirDocumentsText) {
  std::vector<MessageSummary> rows(3);
  rows[0].subject = "Porada \"v piatok\"\n";
  rows[1].from_name = "Ján Ďurčo 日本";
  rows[2].uid = 7;
  for (size_t n : {0u, 1u, 3u}) {
    std::span<const MessageSummary> some(rows.data(), n);
    EXPECT_EQ(answer_text(written_message_list(some)), answer_text(serialize_message_list(some))) << n;
  }
  // The all-inboxes answer: its rows beside the accounts that failed.
  const Json failures[] = {
      Json::array(),
      Json::array({Json{{"account_id", "acc-2"},
                        {"email", "jana@example.sk"},
                        {"chyba", "server odmietol prihlásenie („LOGIN failed\"“)"}}}),
  };
  for (size_t n : {0u, 3u}) {
    std::span<const MessageSummary> some(rows.data(), n);
    for (const Json& failed : failures) {
      EXPECT_EQ(answer_text(written_inbox_rows(some, failed)),
                answer_text(Json{{"rows", serialize_message_list(some)}, {"zlyhania", failed}}))
          << n;
    }
  }
}

TEST_F(DispatchTest, ArgumentReadingTexts) {
  struct Row {
    const char* cmd;
    const char* args;
    const char* answer;  // answer_text of the answer
  };
  const Row
      rows
          [] =
              {
                  {"probe", R"({"flaggedOnly":true})", R"({"ok":[200,true,0,"-"]})"},
                  {"probe", R"({"limit":null,"flaggedOnly":false,"id":null,"name":null})",
                   R"({"ok":[200,false,0,"-"]})"},
                  {"probe", R"({"limit":4294967295,"flaggedOnly":true,"id":-9223372036854775808})",
                   R"({"ok":[4294967295,true,-9223372036854775808,"-"]})"},
                  {"probe", R"({"limit":5})",
                   R"x({"error":"okno poslalo príkaz s neplatnou hodnotou: chýba argument „flaggedOnly“ príkazu „probe“ — obnov okno (F5); ak sa to opakuje, nahlás to aj s textom nižšie","kind":"chyba_programu","text_id":"zly_argument"})x"},
                  {"probe", R"({"limit":5,"flaggedOnly":null})",
                   R"x({"error":"okno poslalo príkaz s neplatnou hodnotou: argument „flaggedOnly“ príkazu „probe“ má byť pravdivostná hodnota, nie null — obnov okno (F5); ak sa to opakuje, nahlás to aj s textom nižšie","kind":"chyba_programu","text_id":"zly_argument"})x"},
                  {"probe", R"({"limit":-1,"flaggedOnly":true})",
                   R"x({"error":"okno poslalo príkaz s neplatnou hodnotou: argument „limit“ príkazu „probe“ má byť celé číslo od 0 do 4294967295, nie -1 — obnov okno (F5); ak sa to opakuje, nahlás to aj s textom nižšie","kind":"chyba_programu","text_id":"zly_argument"})x"},
                  {"probe", R"({"limit":4294967296,"flaggedOnly":true})",
                   R"x({"error":"okno poslalo príkaz s neplatnou hodnotou: argument „limit“ príkazu „probe“ má byť celé číslo od 0 do 4294967295, nie 4294967296 — obnov okno (F5); ak sa to opakuje, nahlás to aj s textom nižšie","kind":"chyba_programu","text_id":"zly_argument"})x"},
                  {"probe", R"({"limit":1.0,"flaggedOnly":true})",
                   R"x({"error":"okno poslalo príkaz s neplatnou hodnotou: argument „limit“ príkazu „probe“ má byť celé číslo, nie desatinné číslo — obnov okno (F5); ak sa to opakuje, nahlás to aj s textom nižšie","kind":"chyba_programu","text_id":"zly_argument"})x"},
                  {"probe", R"({"limit":"1","flaggedOnly":true})",
                   R"x({"error":"okno poslalo príkaz s neplatnou hodnotou: argument „limit“ príkazu „probe“ má byť celé číslo, nie text — obnov okno (F5); ak sa to opakuje, nahlás to aj s textom nižšie","kind":"chyba_programu","text_id":"zly_argument"})x"},
                  {"probe", R"({"flaggedOnly":true,"name":[1]})",
                   R"x({"error":"okno poslalo príkaz s neplatnou hodnotou: argument „name“ príkazu „probe“ má byť text, nie zoznam — obnov okno (F5); ak sa to opakuje, nahlás to aj s textom nižšie","kind":"chyba_programu","text_id":"zly_argument"})x"},
                  {"probe", R"({"flaggedOnly":true,"name":{}})",
                   R"x({"error":"okno poslalo príkaz s neplatnou hodnotou: argument „name“ príkazu „probe“ má byť text, nie objekt — obnov okno (F5); ak sa to opakuje, nahlás to aj s textom nižšie","kind":"chyba_programu","text_id":"zly_argument"})x"},
                  // The first failing argument in table order decides.
                  {"probe", R"({"limit":"x"})",
                   R"x({"error":"okno poslalo príkaz s neplatnou hodnotou: argument „limit“ príkazu „probe“ má byť celé číslo, nie text — obnov okno (F5); ak sa to opakuje, nahlás to aj s textom nižšie","kind":"chyba_programu","text_id":"zly_argument"})x"},
                  {"haptika", R"({"druh":0})", R"({"ok":null})"},
                  {"haptika", R"({})",
                   R"x({"error":"okno poslalo príkaz s neplatnou hodnotou: chýba argument „druh“ príkazu „haptika“ — obnov okno (F5); ak sa to opakuje, nahlás to aj s textom nižšie","kind":"chyba_programu","text_id":"zly_argument"})x"},
                  {"haptika", R"({"druh":"x"})", R"x({"error":"okno poslalo príkaz s neplatnou hodnotou: argument „druh“ príkazu „haptika“ má byť celé číslo, nie text — obnov okno (F5); ak sa to opakuje, nahlás to aj s textom nižšie","kind":"chyba_programu","text_id":"zly_argument"})x"},
                  {"haptika", R"({"druh":2147483648})",
                   R"x({"error":"okno poslalo príkaz s neplatnou hodnotou: argument „druh“ príkazu „haptika“ má byť celé číslo od -2147483648 do 2147483647, nie 2147483648 — obnov okno (F5); ak sa to opakuje, nahlás to aj s textom nižšie","kind":"chyba_programu","text_id":"zly_argument"})x"},
                  {"haptika", R"([])",
                   R"x({"error":"okno poslalo príkaz s neplatnou hodnotou: chýba argument „druh“ príkazu „haptika“ — obnov okno (F5); ak sa to opakuje, nahlás to aj s textom nižšie","kind":"chyba_programu","text_id":"zly_argument"})x"},
              };
  for (const auto& r : rows) EXPECT_EQ(answer_text(call(app, r.cmd, r.args)), r.answer) << r.cmd << " " << r.args;
}

TEST_F(DispatchTest, NamesAreExactAndUnknownOnesAnsweredByTheShell) {
  EXPECT_EQ(answer_text(call(app, "app_version", "{}")), R"({"ok":")" + std::string(kTarvionVersion) + R"("})");
  for (const char* name : {"App_version", "app_version ", "app", "", "predvoleny_mail_stav_x"})
    EXPECT_EQ(call(app, name, "{}").error(), failure_from(ErrorId::UnknownCommand, name)) << name;
}

TEST_F(DispatchTest, AsynchronousCommandsAnswerOnTheMainLoopAndSurviveExceptions) {
  EXPECT_EQ(answer_text(call(app, "probe_async", R"({"n":41})")), R"({"ok":42})");
  auto thrown = call(app, "probe_throws", "{}");
  ASSERT_FALSE(thrown);
  EXPECT_NE(thrown.error().text.find("boom"), std::string::npos);
  EXPECT_FALSE(call(app, "probe_throws_sync", "{}"));
  EXPECT_EQ(answer_text(call(app, "probe_async", R"({"n":1})")), R"({"ok":2})");  // still serving
}

// What a handler leaves for after its answer starts only once the answer is out, so an
// event it sends reaches the page after the answer, whichever transport carries both.
TEST_F(DispatchTest, WorkLeftForAfterTheAnswerRunsOnceItIsOut) {
  std::mutex m;
  std::vector<std::string> order;
  auto note = [&](std::string what) {
    std::lock_guard lock(m);
    order.push_back(std::move(what));
  };
  app.events.add_sink([&](const std::string& name, const std::string&) {
    if (name == "tarvion://potom") note(name);  // not the settings events other tests cause
  });
  for (app::Run run : {app::Run::Async, app::Run::Sync}) {
    app.commands.add(run == app::Run::Async ? "probe_after" : "probe_after_sync", run, [](Invocation& inv) -> Answer {
      inv.after = [&app = inv.app] { (void)app.events.emit("tarvion://potom", nullptr); };
      return 1;
    });
  }
  for (const char* cmd : {"probe_after", "probe_after_sync"}) {
    std::optional<Answer> got;
    dispatch(app, Call{cmd, Json::object(), nullptr, [&](const Answer& a) {
                         got = a;
                         note("odpoveď");
                       }});
    auto told = [&] {
      std::lock_guard lock(m);
      return order.size() == 2;
    };
    while (!told()) g_main_context_iteration(nullptr, FALSE);
    ASSERT_TRUE(got && *got);
    EXPECT_EQ(order, (std::vector<std::string>{"odpoveď", "tarvion://potom"})) << cmd;
    order.clear();
  }
}

// What the main loop is handed after an answer (the follow-up's heap return, an
// asynchronous answer) may run after the App is gone, as at the end of the program or of a
// test: it then does nothing.
TEST(DispatchLifetime, WorkPostedForAnAppThatIsGoneRunsNothing) {
  for (app::Run run : {app::Run::Sync, app::Run::Async}) {
    auto app = std::make_unique<App>(shell::build_app_config());
    std::atomic<bool> followed{false};
    std::optional<Answer> got;
    app->commands.add("probe_after", run, [&](Invocation& inv) -> Answer {
      inv.after = [&] { followed = true; };
      return 1;
    });
    dispatch(*app, Call{"probe_after", Json::object(), nullptr, [&](const Answer& a) { got = a; }});
    while (!got) g_main_context_iteration(nullptr, TRUE);
    while (!followed) g_main_context_iteration(nullptr, FALSE);
    app.reset();  // its pool waits for the follow-up, which has posted its heap return
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
  }
  SUCCEED();
}

// The pass's changes as the list takes them: the rows gone by UID, the changed ones whole.
TEST(Events, InboxPassPayload) {
  PassChanges changes{"acc-1", {7, 3}, {}};
  MessageSummary starred;
  starred.account_id = "acc-1";
  starred.folder = "INBOX";
  starred.uid = 5;
  starred.flagged = true;
  changes.changed.push_back(starred);
  Json p = pass_changes_payload(changes);
  EXPECT_EQ(p["account_id"], "acc-1");
  EXPECT_EQ(p["folder"], "INBOX");
  EXPECT_EQ(p["odstranene"], Json::parse("[7,3]"));
  EXPECT_EQ(p["zmenene"], serialize_message_list(changes.changed));
  EXPECT_TRUE((PassChanges{"acc-1", {}, {}}).empty());
}

TEST_F(DispatchTest, ShellAndDefaultMailCommands) {
  EXPECT_EQ(answer_text(call(app, "aktualizacie_z_aplikacie", "{}")), R"({"ok":true})");
  EXPECT_EQ(answer_text(call(app, "predvoleny_mail_stav", "{}")),
            R"({"ok":{"podporovane":false,"je_tarvion":false,"aplikacia":"","cesta":"","tato_cesta":""}})");
  EXPECT_EQ(call(app, "predvoleny_mail_nastav", "{}").error(), failure_from(ErrorId::NotOnThisSystem));
  EXPECT_EQ(call(app, "reload_fresh", "{}").error(), failure_from(ErrorId::CommandNotAllowed, "current webview is not a WebviewWindow"));
  auto info = call(app, "ai_apple_info", "{}");
  ASSERT_TRUE(info);
  EXPECT_EQ((*info)["stav"], "ina_platforma");
  EXPECT_EQ((*info)["podporovane"], Json::array());
}

TEST_F(DispatchTest, MailtoQueueIsEmptiedByReading) {
  app.mailto.push("mailto:a@example.org");
  app.mailto.push("mailto:b@example.org");
  EXPECT_EQ(answer_text(call(app, "mailto_cakajuce", "{}")), R"({"ok":["mailto:a@example.org","mailto:b@example.org"]})");
  EXPECT_EQ(answer_text(call(app, "mailto_cakajuce", "{}")), R"({"ok":[]})");
}

TEST_F(DispatchTest, DemonstrationSwitchReadsTheEnvironmentAtEveryCall) {
  struct Row {
    const char* ukazka;  // nullptr: unset
    const char* scena;
    const char* answer;
  };
  const Row rows[] = {
      {"1", "uvod", R"({"ok":[true,"uvod"]})"}, {"true", nullptr, R"({"ok":[false,""]})"},
      {"01", "", R"({"ok":[false,""]})"},       {" 1", "x", R"({"ok":[false,"x"]})"},
      {nullptr, "\xff", R"({"ok":[false,""]})"},
  };
  for (const auto& r : rows) {
    r.ukazka ? setenv("TARVION_UKAZKA", r.ukazka, 1) : unsetenv("TARVION_UKAZKA");
    r.scena ? setenv("TARVION_SCENA", r.scena, 1) : unsetenv("TARVION_SCENA");
    EXPECT_EQ(answer_text(call(app, "ukazka_spustenie", "{}")), r.answer) << (r.ukazka ? r.ukazka : "(unset)");
  }
  unsetenv("TARVION_UKAZKA");
  unsetenv("TARVION_SCENA");
}

TEST_F(DispatchTest, StartProbeAnswersNullAndTellsOnlyWhenAskedAndOnlyOnce) {
  unsetenv("TARVION_START_PROBE");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(answer_text(call(app, "zoznam_vykresleny", "{}")), R"({"ok":null})");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  setenv("TARVION_START_PROBE", "1", 1);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(answer_text(call(app, "zoznam_vykresleny",
                             R"({"odZaciatku":412,"fazy":{"skript":120,"riadky":180,"moduly":150,)"
                             R"("x\nY":1,"zoznam":290}})")),
            R"({"ok":null})");
  EXPECT_EQ(answer_text(call(app, "zoznam_vykresleny", "{}")), R"({"ok":null})");
  // The page's own share: the time from its navigation start, as its clock measured it; its
  // phases on the way on a line of their own, in the order they happened. A name that is not
  // a plain word is left out, so nothing the page says writes another line.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "tarvion: prvý zoznam vykreslený, stránka 412 ms\n"
            "tarvion: fázy stránky: skript 120, moduly 150, riadky 180, zoznam 290\n");
  unsetenv("TARVION_START_PROBE");
}

TEST_F(DispatchTest, PluginCommandsPassThePermissionTable) {
  EXPECT_EQ(call(app, "plugin:fs|read_file", "{}").error(),
            failure_from(ErrorId::CommandNotAllowed, "plugin:fs|read_file"));
  EXPECT_EQ(call(app, "plugin:shell|execute", "{}").error(),
            failure_from(ErrorId::CommandNotAllowed, "plugin:shell|execute"));
  EXPECT_EQ(call(app, "plugin:opener|open_url", R"({"url":"file:///etc/passwd"})").error(),
            failure_from(ErrorId::UrlNotAllowed, "Not allowed to open url file:///etc/passwd"));
  Answer path = call(app, "plugin:opener|open_path", R"({"path":"/etc/passwd"})");
  EXPECT_EQ(path.error().text, "tento súbor sa z Tarvionu otvoriť nedá — otvárať sa dajú len súbory v priečinku Stiahnuté (\u201e/etc/passwd\u201c)");
  EXPECT_EQ(error_kind_wire(path.error().kind), "cesta_nepovolena");
  EXPECT_EQ(answer_text(call(app, "plugin:notification|is_permission_granted", "{}")), R"({"ok":true})");
  // Granted and registered; a download needs a check first.
  EXPECT_EQ(call(app, "plugin:updater|download_and_install", R"({"rid":99})").error().text,
            "Aktualizácia sa nenašla — skontroluj znova.");
}

// Each text argument is held to what it can be before a command reads it; the refusal
// names the argument and never echoes its value.
TEST_F(DispatchTest, TextArgumentsAreBoundedAndFreeOfControls) {
  testing::TempDir tmp("bounds");
  ASSERT_TRUE(setup_app(app, tmp.path()));
  const std::string huge(1 << 20, 'a');
  struct Row {
    std::string cmd;
    Json args;
    std::string error;
  };
  const Row rows[] = {
      {"guess_servers", Json{{"email", huge + "@priklad.sk"}},
       error_kind_explained(ErrorId::BadArgument,
                            "argument „email“ príkazu „guess_servers“ je príliš dlhý (najviac 320 bajtov)")},
      {"empty_folder", Json{{"accountId", "a"}, {"folder", std::string("INBOX\0x", 7)}, {"permanent", false}},
       error_kind_explained(ErrorId::BadArgument, "argument „folder“ príkazu „empty_folder“ obsahuje riadiaci znak")},
      {"set_flagged", Json{{"accountId", "a"}, {"folder", std::string("INBOX\0zzz", 9)}, {"uid", 1}, {"flagged", true}},
       error_kind_explained(ErrorId::BadArgument, "argument „folder“ príkazu „set_flagged“ obsahuje riadiaci znak")},
      {"sync_folder", Json{{"accountId", "a\nb"}, {"folder", "INBOX"}},
       error_kind_explained(ErrorId::BadArgument, "argument „accountId“ príkazu „sync_folder“ obsahuje riadiaci znak")},
      {"move_message", Json{{"accountId", "a"}, {"folder", "INBOX"}, {"uid", 1}, {"target", "Trash\x01"}},
       error_kind_explained(ErrorId::BadArgument, "argument „target“ príkazu „move_message“ obsahuje riadiaci znak")},
      {"bulk",
       Json{{"refs", Json::array({Json{{"accountId", "a"}, {"folder", std::string("INBOX\0", 6)}, {"uid", 1}}})},
            {"action", "seen"},
            {"targets", Json::object()}},
       error_kind_explained(ErrorId::BadArgument, "argument „refs“ príkazu „bulk“ obsahuje riadiaci znak")},
      {"delete_account", Json{{"id", std::string(1025, 'x')}},
       error_kind_explained(ErrorId::BadArgument,
                            "argument „id“ príkazu „delete_account“ je príliš dlhý (najviac 1024 bajtov)")},
      {"search_contacts", Json{{"q", huge}},
       error_kind_explained(ErrorId::BadArgument,
                            "argument „q“ príkazu „search_contacts“ je príliš dlhý (najviac 1024 bajtov)")},
      {"test_account", Json{{"input", Json{{"email", std::string("a\0@b", 5)}}}},
       error_kind_explained(ErrorId::BadArgument, "argument „input“ príkazu „test_account“ obsahuje riadiaci znak")},
      {"set_profile", Json{{"profile", Json{{"signatures", std::string("x\0", 2)}}}},
       error_kind_explained(ErrorId::BadArgument, "argument „profile“ príkazu „set_profile“ obsahuje riadiaci znak")},
      {"probe", Json{{std::string("k\0", 2), 1}, {"flaggedOnly", true}},
       error_kind_explained(ErrorId::BadArgument, "názov argumentu príkazu „probe“ je neplatný")},
  };
  for (const auto& r : rows) {
    auto a = call(app, r.cmd, json_text(r.args));
    ASSERT_FALSE(a) << r.cmd;
    EXPECT_EQ(a.error().text, r.error) << r.cmd;
  }
  // What a folder name, a body or a search really holds still passes.
  EXPECT_EQ(answer_text(call(app, "probe", R"({"flaggedOnly":true,"name":"riadok\nďalší\tstĺpec"})")),
            R"({"ok":[200,true,0,"riadok\nďalší\tstĺpec"]})");
  auto guess = call(app, "guess_servers", R"({"email":"jana@priklad.sk"})");
  EXPECT_TRUE(guess) << guess.error().text;
  EXPECT_EQ(answer_text(call(app, "authserv_default", R"({"imapHost":"imap.gmail.com","email":"jana@priklad.sk"})")),
            R"({"ok":"gmail.com, mx.google.com"})");
  EXPECT_EQ(answer_text(call(app, "posud_odkazu", R"({"host":"x.github.io","tvrdi":"github.io"})")),
            R"({"ok":{"podozrive":false,"unicode":"x.github.io","ina_stranka":true}})");
}

// An id that names nothing is an error, never "ok": the front end would report a change
// that did not happen.
TEST_F(DispatchTest, UnknownIdsAreRefused) {
  testing::TempDir tmp("ids");
  ASSERT_TRUE(setup_app(app, tmp.path()));
  const std::string account_gone = error_kind_text(ErrorId::AccountMissing);
  const std::string not_queued = error_kind_text(ErrorId::OutboxEntryMissing);
  struct Row {
    const char* cmd;
    const char* args;
    std::string error;
  };
  const Row rows[] = {
      {"delete_account", R"({"id":"neznamy"})", account_gone},
      {"dav_remove", R"({"id":"dav-1"})", account_gone},
      {"dav_toggle", R"({"id":"dav-1","kind":"carddav","href":"https://h/a/","enabled":true})", account_gone},
      {"dav_toggle", R"({"id":"dav-1","kind":"x","href":"https://h/a/","enabled":true})",
       error_kind_text(ErrorId::DavUnknownKind)},
      {"outbox_cancel", R"({"id":999})", not_queued},
      {"outbox_cancel", R"({"id":-1})", not_queued},
      {"haptika", R"({"druh":-1})",
       error_kind_explained(ErrorId::BadArgument,
                            "argument „druh“ príkazu „haptika“ má byť jedna z hodnôt 0, 1, nie „-1“")},
      {"haptika", R"({"druh":2})",
       error_kind_explained(ErrorId::BadArgument,
                            "argument „druh“ príkazu „haptika“ má byť jedna z hodnôt 0, 1, nie „2“")},
  };
  for (const auto& r : rows) {
    auto a = call(app, r.cmd, r.args);
    ASSERT_FALSE(a) << r.cmd << " " << r.args;
    EXPECT_EQ(a.error().text, r.error) << r.cmd << " " << r.args;
  }
  EXPECT_EQ(answer_text(call(app, "haptika", R"({"druh":1})")), R"({"ok":null})");
}

// A fault of the program's own (a call the window should never have made) is written to stderr
// with the command it came to, whichever road answered it; a failure the user meets is not.
TEST_F(DispatchTest, AFaultOfTheProgramsOwnIsWrittenToStderr) {
  testing::TempDir tmp("faults");
  ASSERT_TRUE(setup_app(app, tmp.path()));
  struct Row {
    const char* cmd;
    const char* args;
    const char* line;  // the start of what stderr holds, or "" for nothing
  };
  const Row rows[] = {
      {"neznamy_prikaz", "{}", "tarvion: chyba programu v príkaze „neznamy_prikaz“ (prikaz_neznamy): okno zavolalo"},
      {"haptika", R"({"druh":2})", "tarvion: chyba programu v príkaze „haptika“ (zly_argument): okno poslalo"},
      {"delete_account", R"({"id":"neznamy"})", ""},
      {"haptika", R"({"druh":1})", ""},
  };
  for (const auto& r : rows) {
    ::testing::internal::CaptureStderr();
    (void)call(app, r.cmd, r.args);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(said.starts_with(r.line) && (*r.line == 0) == said.empty()) << r.cmd << ": " << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), *r.line ? 1 : 0) << r.cmd;
  }
}

// The reader refuses what is not Unicode text before any command sees it.
TEST(Envelope, RefusesInvalidUtf8AndLoneSurrogates) {
  for (std::string bad : {std::string("{\"cmd\":\"get_message\",\"args\":{\"folder\":\"INBOX\xff\"}}"),
                          std::string("{\"cmd\":\"get_message\",\"args\":{\"fol\xc3\":\"INBOX\"}}"),
                          std::string(R"({"cmd":"get_message","args":{"folder":"INBOX\ud800"}})"),
                          std::string(R"({"cmd":"get_message","args":{"folder":"\udc00INBOX"}})"),
                          std::string(R"({"cmd":"get_message","args":{"folder":"\ud800\u0041"}})"),
                          std::string("{\"cmd\":\"get_message\",\"args\":{\"folder\":\"\xed\xa0\x80\"}}")}) {
    auto e = read_envelope(bad);
    EXPECT_FALSE(e) << bad;
  }
  auto ok = read_envelope(R"({"cmd":"get_message","args":{"folder":"Odoslan\u00e9 \ud83d\ude00"}})");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->second["folder"], "Odoslané \xf0\x9f\x98\x80");
}

TEST(Envelope, ReadsCommandAndArguments) {
  auto e = read_envelope(R"({"cmd":"haptika","args":{"druh":1}})");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->first, "haptika");
  EXPECT_EQ(e->second["druh"], 1);
  auto no_args = read_envelope(R"({"cmd":"app_version"})");
  ASSERT_TRUE(no_args);
  EXPECT_TRUE(no_args->second.is_object());
  EXPECT_FALSE(read_envelope("[]"));
  EXPECT_FALSE(read_envelope(R"({"cmd":1})"));
  EXPECT_FALSE(read_envelope("{"));
}

// A malformed call is refused as any refused argument is: the row's sentence, what was wrong
// in Tarvion's words (the call's member named in quotes), then the row's step.
TEST(Envelope, MalformedCallsAreToldByTheBadArgumentRow) {
  const std::pair<const char*, const char*> cases[] = {
      {"{", "volanie nie je platný JSON ("},
      {"[]", "volanie má byť objekt JSON"},
      {R"({"cmd":1})", "volaniu chýba názov príkazu „cmd“"},
      {R"({"args":{}})", "volaniu chýba názov príkazu „cmd“"},
  };
  const std::string lead = std::string(error_kind_sentence(ErrorId::BadArgument)) + ": ";
  for (auto [text, why] : cases) {
    auto e = read_envelope(text);
    ASSERT_FALSE(e) << text;
    EXPECT_EQ(e.error().kind, ErrorId::BadArgument) << text;
    EXPECT_TRUE(e.error().text.starts_with(lead + why)) << e.error().text;
    EXPECT_TRUE(e.error().text.ends_with(error_kind_row(ErrorId::BadArgument).step)) << e.error().text;
  }
}

TEST(Events, ScriptForTheNativeWindow) {
  EXPECT_EQ(event_script("tarvion://planovac", "null"),
            R"(window.__tarvion_event&&window.__tarvion_event("tarvion://planovac",null))");
  EXPECT_EQ(event_script("x\")+(", R"({"a":"\u2028"})"),
            R"(window.__tarvion_event&&window.__tarvion_event("x\")+(",{"a":"\u2028"}))");
}

TEST(Events, NamesAreCheckedAndPayloadsSerialised) {
  EventBus bus;
  std::vector<std::string> seen;
  bus.add_sink([&](const std::string& n, const std::string& p) { seen.push_back(n + " " + p); });
  EXPECT_TRUE(bus.emit("tarvion://planovac", nullptr));
  EXPECT_TRUE(bus.emit("tarvion://odoslane-neskor", Json{{"ok", false}, {"subject", "a\"b</script>"}}));
  // A name of its own is always one of the program's constants: a bad one is a fault of ours.
  for (const char* bad : {"tarvion://zlé meno", "a);alert(1", ""}) {
    auto refused = bus.emit(bad, nullptr);
    ASSERT_FALSE(refused) << bad;
    EXPECT_EQ(refused.error().id, ErrorId::ProgramState) << refused.error().text;
  }
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], "tarvion://planovac null");
  EXPECT_EQ(seen[1], R"(tarvion://odoslane-neskor {"ok":false,"subject":"a\"b</script>"})");
}

}  // namespace
}  // namespace tarvion::app

namespace tarvion::app {
namespace {

MessageSummary header(const char* folder, uint32_t uid, const char* date, bool flagged) {
  MessageSummary m;
  m.folder = folder;
  m.uid = uid;
  m.subject = std::string("s") + std::to_string(uid);
  m.date = date;
  m.flagged = flagged;
  return m;
}

TEST_F(DispatchTest, CachedAllReadsTheStoreAfterSetup) {
  testing::TempDir tmp("cached");
  // Before the store is there every command answers the row of a program still starting.
  EXPECT_EQ(call(app, "cached_all", R"({"flaggedOnly":false})").error().text, failure_from(ErrorId::NotReady).text);
  ASSERT_TRUE(setup_app(app, tmp.path()));
  auto store = *app.store();
  std::vector<MessageSummary> inbox{header("INBOX", 1, "2026-01-01T10:00:00+00:00", false),
                                    header("INBOX", 2, "2026-01-03T10:00:00+00:00", true)};
  std::vector<MessageSummary> archive{header("Archív", 7, "2026-01-02T10:00:00+00:00", true)};
  ASSERT_TRUE(upsert_headers(store, "a1", "INBOX", inbox));
  ASSERT_TRUE(upsert_headers(store, "a1", "Archív", archive));

  auto uids = [&](const char* args) {
    auto a = call(app, "cached_all", args);
    std::vector<uint32_t> out;
    if (a)
      for (const auto& m : *a) out.push_back(m["uid"].get<uint32_t>());
    return out;
  };
  EXPECT_EQ(uids(R"({"flaggedOnly":false})"), (std::vector<uint32_t>{2, 1}));
  EXPECT_EQ(uids(R"({"limit":null,"flaggedOnly":true})"), (std::vector<uint32_t>{2, 7}));
  EXPECT_EQ(uids(R"({"limit":1,"flaggedOnly":false})"), (std::vector<uint32_t>{2}));
  EXPECT_EQ(call(app, "cached_all", R"({"limit":5})").error().text,
            Args::bad_argument("chýba argument „flaggedOnly“ príkazu „cached_all“").text);

  // The inboxes' page below a row, above one and the oldest: the row is named whole, and the
  // starred list has no pages.
  EXPECT_EQ(uids(R"({"flaggedOnly":false,"afterDate":"2026-01-03T10:00:00+00:00","afterAccount":"a1","afterUid":2})"),
            (std::vector<uint32_t>{1}));
  EXPECT_EQ(
      uids(R"({"flaggedOnly":false,"beforeDate":"2026-01-01T10:00:00+00:00","beforeAccount":"a1","beforeUid":1})"),
      (std::vector<uint32_t>{2}));
  EXPECT_EQ(uids(R"({"limit":1,"flaggedOnly":false,"oldest":true})"), (std::vector<uint32_t>{1}));
  const std::pair<const char*, const char*> refused[] = {
      {R"({"flaggedOnly":false,"afterDate":"2026-01-03T10:00:00+00:00","afterUid":2})",
       "chýba argument „afterAccount“ príkazu „cached_all“: „afterAccount“ patrí k „afterDate“ a „afterUid“"},
      {R"({"flaggedOnly":false,"afterAccount":"a1"})",
       "chýba argument „afterDate“ príkazu „cached_all“: „afterAccount“ patrí k „afterDate“ a „afterUid“"},
      {R"({"flaggedOnly":true,"afterDate":"2026-01-03T10:00:00+00:00","afterAccount":"a1","afterUid":2})",
       "hviezdičkové správy („flaggedOnly“) príkazu „cached_all“ sa nestránkujú, no prišli „afterDate“, „afterAccount“ "
       "a „afterUid“"},
      {R"({"flaggedOnly":false,"beforeDate":"2026-01-03T10:00:00+00:00","beforeUid":2})",
       "chýba argument „beforeAccount“ príkazu „cached_all“: „beforeAccount“ patrí k „beforeDate“ a „beforeUid“"},
      {R"({"flaggedOnly":true,"beforeDate":"2026-01-03T10:00:00+00:00","beforeAccount":"a1","beforeUid":2})",
       "hviezdičkové správy („flaggedOnly“) príkazu „cached_all“ sa nestránkujú, no prišli „beforeDate“, "
       "„beforeAccount“ a „beforeUid“"},
      {R"({"flaggedOnly":true,"oldest":true})",
       "hviezdičkové správy („flaggedOnly“) príkazu „cached_all“ sa nestránkujú, no prišlo „oldest“"},
      {R"({"flaggedOnly":false,"afterDate":"","afterAccount":"a1","afterUid":2,"oldest":true})",
       "argumenty „afterDate“ a „oldest“ príkazu „cached_all“ sa vylučujú: stránka sa číta od jedného miesta"},
  };
  for (auto [args, why] : refused)
    EXPECT_EQ(call(app, "cached_all", args).error().text, Args::bad_argument(why).text) << args;
}

// What runs on the main thread (in the window, its event loop) is only what touches neither
// the store nor the network: a command that reads the store there would stop the window for
// as long as a write or a long list holds it.
TEST_F(DispatchTest, OnlyCommandsOffTheStoreAndTheNetworkRunOnTheMainThread) {
  const std::set<std::string> inline_ones = {
      "haptika",          "ai_apple_info",   "ai_ram_gb",         "app_version",    "aktualizacie_z_aplikacie",
      "ukazka_spustenie", "mailto_cakajuce", "zoznam_vykresleny", "stav_spustenia", "nahlad_prilohy",
      "guess_servers",    "probe",           "probe_throws_sync", "posud_odkazu",   "authserv_default"};
  for (const auto& name : app.commands.names())
    EXPECT_EQ(app.commands.find(name)->run == Run::Sync, inline_ones.contains(name)) << name;
}

// A call answers without waiting for another call's work: a folder page that waits for the
// lists' connection (held here by another thread, as a long list would hold it) still lets
// the settings be answered, and is answered itself once the connection is free.
TEST_F(DispatchTest, ATrivialCallIsAnsweredWhileALongOneIsInFlight) {
  testing::TempDir tmp("in-flight");
  ASSERT_TRUE(setup_app(app, tmp.path()));
  std::promise<void> held, free;
  std::thread lister([&, store = *app.store(), done = free.get_future()] {
    auto lk = store.list_lock();
    held.set_value();
    done.wait_for(std::chrono::seconds(10));  // only so a failure ends instead of hanging
  });
  held.get_future().wait();
  std::vector<std::string> answered;
  std::optional<Answer> page, profile;
  dispatch(app, Call{"cached_headers", Json{{"accountId", "a1"}, {"folder", "INBOX"}}, nullptr, [&](const Answer& a) {
                       answered.push_back("cached_headers");
                       page = a;
                     }});
  dispatch(app, Call{"get_profile", Json::object(), nullptr, [&](const Answer& a) {
                       answered.push_back("get_profile");
                       profile = a;
                       free.set_value();
                     }});
  while (!page || !profile) g_main_context_iteration(nullptr, TRUE);
  lister.join();
  EXPECT_EQ(answered, (std::vector<std::string>{"get_profile", "cached_headers"}));
  ASSERT_TRUE(*profile);
  EXPECT_EQ(answer_text(*page), R"({"ok":[]})");
}

// A short read waits for no write: with the writer's connection held on another thread (as a
// sync's batch or the index filler holds it), the settings, the accounts and the device's
// settings are still answered, each as the last committed write left it.
TEST_F(DispatchTest, ShortReadsAreAnsweredWhileTheWriterIsHeld) {
  testing::TempDir tmp("writer-held");
  ASSERT_TRUE(setup_app(app, tmp.path()));
  Json args{{"profile", *call(app, "get_profile", "{}")}};
  args["profile"]["default_account"] = "ucet-7";
  ASSERT_TRUE(call(app, "set_profile", json_text(args)));
  ASSERT_TRUE(device_setting_set(*app.store(), "google_kontakty_dovod", "odvolany"));
  ASSERT_TRUE(upsert_headers(*app.store(), "a1", "INBOX",
                             std::vector<MessageSummary>{header("INBOX", 1, "2026-01-01T10:00:00+00:00", false),
                                                         header("INBOX", 2, "2026-01-02T10:00:00+00:00", false)}));
  struct Row {
    const char* cmd;
    Json args;
    std::function<void(const Json&)> check;  // what the committed writes left
  };
  const Json none = Json::object();
  const Json inbox{{"accountId", "a1"}, {"folder", "INBOX"}};
  const Row rows[] = {
      {"get_profile", none, [](const Json& a) { EXPECT_EQ(a["default_account"], "ucet-7"); }},
      {"list_accounts", none, [](const Json& a) { EXPECT_EQ(a, Json::array()); }},
      {"contacts_counts", none, [](const Json& a) { EXPECT_NE(a.dump().find("odvolany"), std::string::npos) << a; }},
      {"sync_status", none, [](const Json& a) { EXPECT_EQ(a, Json(nullptr)); }},
      {"cached_count", inbox,
       [](const Json& a) {
         EXPECT_EQ(a, (Json{{"count", 2}}));
       }},
  };
  std::promise<void> held, free;
  std::thread writer([&, store = *app.store(), done = free.get_future()] {
    auto lk = store.lock();
    held.set_value();
    done.wait_for(std::chrono::seconds(30));  // only so a failure ends instead of hanging
  });
  held.get_future().wait();
  std::vector<std::optional<Answer>> answers(std::size(rows));
  for (size_t i = 0; i < std::size(rows); ++i)
    dispatch(app, Call{rows[i].cmd, rows[i].args, nullptr, [&answers, i](const Answer& a) { answers[i] = a; }});
  // Generous, for a busy machine: a read behind the writer would wait until it is let go.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  const auto all_in = [&] { return std::ranges::all_of(answers, [](const auto& a) { return a.has_value(); }); };
  while (!all_in() && std::chrono::steady_clock::now() < until) g_main_context_iteration(nullptr, FALSE);
  std::vector<std::string> behind_the_writer;
  for (size_t i = 0; i < std::size(rows); ++i)
    if (!answers[i]) behind_the_writer.push_back(rows[i].cmd);
  free.set_value();
  writer.join();
  while (!all_in()) g_main_context_iteration(nullptr, TRUE);
  EXPECT_EQ(behind_the_writer, std::vector<std::string>{});
  for (size_t i = 0; i < std::size(rows); ++i) {
    ASSERT_TRUE(*answers[i]) << rows[i].cmd << ": " << answers[i]->error().text;
    rows[i].check(**answers[i]);
  }
}

// The heap goes back after a second with nothing in flight, never while a call or the work
// left for after an answer runs: the trim holds each arena's lock while it walks it, so in
// the middle of a long call (a second without any answer) it held every thread that
// allocated meanwhile, a settings read among them, for as long as it took.
TEST_F(DispatchTest, TheHeapGoesBackOnlyWhenNothingIsInFlight) {
  int given_back = 0;
  app.heap.give_back = [&] { ++given_back; };
  const auto turn = [](std::chrono::milliseconds span) {
    const auto until = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < until)
      if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  };
  // Past the quiet second of the heap's return, with room for a busy machine.
  constexpr auto kPastQuiet = std::chrono::milliseconds(1600);
  struct Case {
    const char* command;
    bool after_the_answer;  // the long work is the call's follow-up, not the call itself
  };
  for (const Case& c : {Case{"probe_long_call", false}, Case{"probe_long_follow_up", true}}) {
    given_back = 0;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    auto ended = std::make_shared<std::atomic<bool>>(false);
    app.commands.add(c.command, Run::Async, [released, ended, c](Invocation& inv) -> Answer {
      auto work = [released, ended] {
        released.wait_for(std::chrono::seconds(10));  // only so a failure ends instead of hanging
        *ended = true;
      };
      if (c.after_the_answer) {
        inv.after = work;
      } else {
        work();
      }
      return 1;
    });
    std::optional<Answer> answered;
    dispatch(app, Call{c.command, Json::object(), nullptr, [&](const Answer& a) { answered = a; }});
    if (c.after_the_answer)
      while (!answered) g_main_context_iteration(nullptr, TRUE);
    ASSERT_TRUE(call(app, "probe_async", R"({"n":1})"));  // a short call answered meanwhile
    turn(kPastQuiet);
    EXPECT_EQ(given_back, 0) << c.command << ": given back while it ran";
    const int before = given_back;
    release.set_value();
    while (!*ended || !answered) g_main_context_iteration(nullptr, FALSE);
    turn(kPastQuiet);
    EXPECT_EQ(given_back, before + 1) << c.command << ": not given back once everything ended";
  }
}

// The store's connections share no lock on their allocations: with SQLite counting its memory,
// every allocation of every connection takes one process-wide mutex, and a long list's reads
// kept the settings' statement waiting there for a tenth of a second on each try.
TEST_F(DispatchTest, ConnectionsAllocateWithoutAProcessWideCount) {
  testing::TempDir tmp("no-count");
  ASSERT_TRUE(setup_app(app, tmp.path()));
  ASSERT_TRUE(call(app, "get_profile", "{}"));
  EXPECT_EQ(sqlite3_memory_used(), 0);
}

// A folder's page below the list's last row, above its first row or at its oldest end, and
// how many rows its pages hold; a row's date and UID come together or not at all, and a page
// starts at one place only.
TEST_F(DispatchTest, CachedHeadersAnswersThePageTheCursorNames) {
  testing::TempDir tmp("pages");
  ASSERT_TRUE(setup_app(app, tmp.path()));
  ASSERT_TRUE(upsert_headers(*app.store(), "a1", "INBOX",
                             std::vector<MessageSummary>{header("INBOX", 1, "2026-01-01T10:00:00+00:00", false),
                                                         header("INBOX", 2, "2026-01-02T10:00:00+00:00", false),
                                                         header("INBOX", 3, "2026-01-02T10:00:00+00:00", false),
                                                         header("INBOX", 4, "2026-01-03T10:00:00+00:00", false)}));
  struct Row {
    const char* args;
    const char* answer;  // the UIDs, or the error text
  };
  const Row rows[] = {
      {R"({"limit":2})", "[4,3]"},
      {R"({"limit":2,"afterDate":"2026-01-02T10:00:00+00:00","afterUid":3})", "[2,1]"},
      {R"({"afterDate":"2026-01-02T10:00:00+00:00","afterUid":2})", "[1]"},
      {R"({"afterDate":"","afterUid":9})", "[]"},
      {R"({"afterDate":null,"afterUid":null})", "[4,3,2,1]"},
      {R"({"afterUid":3})",
       "chýba argument „afterDate“ príkazu „cached_headers“: „afterDate“ a „afterUid“ patria k sebe"},
      {R"({"afterDate":"2026-01-02T10:00:00+00:00"})",
       "chýba argument „afterUid“ príkazu „cached_headers“: „afterDate“ a „afterUid“ patria k sebe"},
      {R"({"limit":1,"beforeDate":"2026-01-02T10:00:00+00:00","beforeUid":2})", "[3]"},
      {R"({"beforeDate":"2026-01-02T10:00:00+00:00","beforeUid":3})", "[4]"},
      {R"({"beforeDate":"2026-01-03T10:00:00+00:00","beforeUid":4})", "[]"},
      {R"({"limit":3,"oldest":true})", "[3,2,1]"},
      {R"({"oldest":true})", "[4,3,2,1]"},
      {R"({"limit":1,"oldest":false})", "[4]"},
      {R"({"limit":1,"oldest":null,"beforeDate":null,"beforeUid":null})", "[4]"},
      {R"({"beforeUid":3})",
       "chýba argument „beforeDate“ príkazu „cached_headers“: „beforeDate“ a „beforeUid“ patria k sebe"},
      {R"({"beforeDate":"2026-01-02T10:00:00+00:00","oldest":true})",
       "chýba argument „beforeUid“ príkazu „cached_headers“: „beforeDate“ a „beforeUid“ patria k sebe"},
      {R"({"afterDate":"2026-01-02T10:00:00+00:00","beforeDate":"2026-01-02T10:00:00+00:00","beforeUid":3})",
       "chýba argument „afterUid“ príkazu „cached_headers“: „afterDate“ a „afterUid“ patria k sebe"},
      {R"({"afterDate":"","afterUid":1,"beforeDate":"","beforeUid":2})",
       "argumenty „afterDate“ a „beforeDate“ príkazu „cached_headers“ sa vylučujú: stránka sa číta od jedného "
       "miesta"},
      {R"({"afterDate":"","afterUid":1,"oldest":true})",
       "argumenty „afterDate“ a „oldest“ príkazu „cached_headers“ sa vylučujú: stránka sa číta od jedného miesta"},
      {R"({"beforeDate":"","beforeUid":2,"oldest":true})",
       "argumenty „beforeDate“ a „oldest“ príkazu „cached_headers“ sa vylučujú: stránka sa číta od jedného miesta"},
      {R"({"afterDate":"","afterUid":1,"beforeDate":"","beforeUid":2,"oldest":true})",
       "argumenty „afterDate“, „beforeDate“ a „oldest“ príkazu „cached_headers“ sa vylučujú: stránka sa číta od "
       "jedného miesta"},
  };
  for (const Row& r : rows) {
    Json args = Json::parse(r.args);
    args["accountId"] = "a1";
    args["folder"] = "INBOX";
    auto a = call(app, "cached_headers", args.dump());
    if (!a) {
      EXPECT_EQ(a.error(), Args::bad_argument(r.answer)) << r.args;
      continue;
    }
    const Json answer = Json::parse(answer_text(a));  // held: the loop would range over a dead temporary's member
    std::vector<uint32_t> uids;
    for (const auto& m : answer["ok"]) uids.push_back(m["uid"].get<uint32_t>());
    EXPECT_EQ(Json(uids).dump(), r.answer) << r.args;
  }
  for (auto [folder, count] : {std::pair("INBOX", 4), std::pair("Archív", 0)}) {
    auto a = call(app, "cached_count", Json{{"accountId", "a1"}, {"folder", folder}}.dump());
    ASSERT_TRUE(a) << a.error().text;
    EXPECT_EQ(*a, (Json{{"count", count}})) << folder;
  }
  EXPECT_EQ(call(app, "cached_count", R"({"accountId":"a1"})").error().text,
            Args::bad_argument("chýba argument „folder“ príkazu „cached_count“").text);
}

// Asked with threads, each row of any page carries its thread's facts in the folder; asked
// without, the rows are as they were.
TEST_F(DispatchTest, CachedHeadersWithThreadsTellEachRowsThread) {
  testing::TempDir tmp("threads");
  ASSERT_TRUE(setup_app(app, tmp.path()));
  std::vector<MessageSummary> rows;
  for (uint32_t uid = 1; uid <= 4; ++uid) {
    rows.push_back(header("INBOX", uid, uid < 3 ? "2026-01-01T10:00:00+00:00" : "2026-01-02T10:00:00+00:00", false));
    rows.back().thread_id = uid % 2 ? "t-odd" : "t-even";
    rows.back().seen = uid != 1;
  }
  ASSERT_TRUE(upsert_headers(*app.store(), "a1", "INBOX", rows));
  struct Row {
    const char* args;
    const char* answer;  // per row: uid, newest, count, unseen
  };
  const Row cases[] = {
      {R"({"threads":true})", R"([[4,true,2,false],[3,true,2,true],[2,false,0,false],[1,false,0,false]])"},
      {R"({"threads":true,"limit":1,"afterDate":"2026-01-02T10:00:00+00:00","afterUid":3})", R"([[2,false,0,false]])"},
      {R"({"threads":true,"limit":1,"oldest":true})", R"([[1,false,0,false]])"},
      {R"({"threads":false,"limit":1})", R"([[4,null,null,null]])"},
      {R"({"limit":1})", R"([[4,null,null,null]])"},
  };
  for (const Row& r : cases) {
    Json args = Json::parse(r.args);
    args["accountId"] = "a1";
    args["folder"] = "INBOX";
    auto a = call(app, "cached_headers", args.dump());
    ASSERT_TRUE(a) << r.args << ": " << a.error().text;
    const Json answer = Json::parse(answer_text(a));
    Json got = Json::array();
    for (const auto& m : answer["ok"])
      got.push_back({m["uid"], m.value("thread_newest", Json()), m.value("thread_count", Json()),
                     m.value("thread_unseen", Json())});
    EXPECT_EQ(got.dump(), r.answer) << r.args;
  }
  EXPECT_FALSE(call(app, "cached_headers", R"({"accountId":"a1","folder":"INBOX","threads":"áno"})"));
}

TEST_F(DispatchTest, ThreadMembersAreTheThreadsRowsInTheFolder) {
  testing::TempDir tmp("members");
  ASSERT_TRUE(setup_app(app, tmp.path()));
  std::vector<MessageSummary> rows;
  for (uint32_t uid = 1; uid <= 5; ++uid) {
    rows.push_back(header("INBOX", uid, uid < 3 ? "2026-01-01T10:00:00+00:00" : "2026-01-02T10:00:00+00:00", false));
    rows.back().thread_id = uid % 2 ? "t-odd" : "t-even";
  }
  ASSERT_TRUE(upsert_headers(*app.store(), "a1", "INBOX", rows));
  // The same thread in another folder is not this folder's thread row's.
  std::vector<MessageSummary> sent{header("Sent", 9, "2026-01-03T10:00:00+00:00", false)};
  sent.back().thread_id = "t-odd";
  ASSERT_TRUE(upsert_headers(*app.store(), "a1", "Sent", sent));
  struct Row {
    const char* thread;
    const char* uids;  // newest first, as the list orders them
  };
  const Row cases[] = {{"t-odd", "[5,3,1]"}, {"t-even", "[4,2]"}, {"t-none", "[]"}};
  for (const Row& r : cases) {
    Json args{{"accountId", "a1"}, {"folder", "INBOX"}, {"threadId", r.thread}};
    auto a = call(app, "thread_members", args.dump());
    ASSERT_TRUE(a) << r.thread << ": " << a.error().text;
    Json got = Json::array();
    const Json answer = Json::parse(answer_text(a));
    for (const auto& m : answer["ok"]) {
      EXPECT_EQ(m["folder"], "INBOX");
      got.push_back(m["uid"]);
    }
    EXPECT_EQ(got.dump(), r.uids) << r.thread;
  }
  EXPECT_FALSE(call(app, "thread_members", R"({"accountId":"a1","folder":"INBOX","threadId":""})"));
  EXPECT_FALSE(call(app, "thread_members", R"({"accountId":"a1","folder":"INBOX"})"));
}

TEST_F(DispatchTest, ProfileCommands) {
  testing::TempDir tmp("profile");
  ASSERT_TRUE(setup_app(app, tmp.path()));
  auto p = call(app, "get_profile", "{}");
  ASSERT_TRUE(p);
  EXPECT_TRUE(p->contains("version"));
  EXPECT_EQ(call(app, "set_profile", R"({"profile":{}})").error().text,
            Args::bad_argument("chýba argument „profile.version“ príkazu „set_profile“").text);
  EXPECT_EQ(call(app, "set_profile", "{}").error().text,
            Args::bad_argument("chýba argument „profile“ príkazu „set_profile“").text);
  EXPECT_EQ(
      call(app, "set_profile", R"({"profile":[1,{},[],[],"",[],[],{},[],[],{},{},{},[],{},{},"",0]})").error().text,
      Args::bad_argument("argument „profile“ príkazu „set_profile“: počet prvkov zoznamu je 18, najviac môže byť 17")
          .text);
  EXPECT_EQ(
      answer_text(call(app, "set_profile", R"({"profile":{}})")),
      R"x({"error":"okno poslalo príkaz s neplatnou hodnotou: chýba argument „profile.version“ príkazu „set_profile“ — obnov okno (F5); ak sa to opakuje, nahlás to aj s textom nižšie","kind":"chyba_programu","text_id":"zly_argument"})x");
  EXPECT_EQ(*call(app, "get_profile", "{}"), *p);  // a refused save stores nothing
  Json args{{"profile", *p}};
  args["profile"]["default_account"] = "ucet-1";
  auto saved = call(app, "set_profile", json_text(args));
  ASSERT_TRUE(saved) << saved.error().text;
  EXPECT_EQ((*saved)["default_account"], "ucet-1");
  EXPECT_EQ((*call(app, "get_profile", "{}"))["default_account"], "ucet-1");
}

// The answers built from the core's records carry every member, whatever its value.
TEST_F(DispatchTest, RecordAnswersCarryEveryMember) {
  testing::TempDir tmp("members");
  ASSERT_TRUE(setup_app(app, tmp.path()));
  const std::vector<std::string> document{"version", "kabrix", "dav", "account_order", "default_account",
                                          "signatures", "rules", "appearance", "devices", "groups",
                                          "account_groups", "sync", "ai", "snoozes", "spam", "odpoved_na",
                                          "updated_at"};
  auto keys = [](const Answer& a) {
    std::vector<std::string> out;
    if (a && a->is_object())
      for (const auto& [k, v] : a->items()) out.push_back(k);
    return out;
  };
  ASSERT_TRUE(call(app, "get_profile", "{}"));
  Json saved{{"profile", *call(app, "get_profile", "{}")}};
  struct Row {
    const char* cmd;
    std::string args;
    std::vector<std::string> members;
  };
  const Row rows[] = {
      {"get_profile", "{}", document},
      {"set_profile", json_text(saved), document},
      {"sync_status", "{}", {"url", "email", "device", "last_sync", "last_result", "last_failed"}},
  };
  for (const auto& r : rows) {
    // Sync is configured only after the saves, which would otherwise run an exchange.
    if (std::string_view(r.cmd) == "sync_status") {
      ASSERT_TRUE(device_setting_set(*app.store(), "sync", R"({"url":"https://s.sk","email":"ja@x.sk"})"));
    }
    EXPECT_EQ(keys(call(app, r.cmd, r.args)), r.members) << r.cmd;
  }
}

TEST_F(DispatchTest, SyncCommandsWithSyncOff) {
  testing::TempDir tmp("sync");
  ASSERT_TRUE(setup_app(app, tmp.path()));
  for (const char* name : {"sync_status", "sync_setup", "sync_now", "sync_off", "sync_delete"})
    EXPECT_EQ(app.commands.find(name)->run, Run::Async) << name;
  struct Row {
    const char* cmd;
    const char* args;
    std::string answer;
  };
  const Row rows[] = {
      {"sync_status", "{}", R"({"ok":null})"},
      {"sync_now", "{}",
       R"({"error":"synchronizácia nie je zapnutá","kind":"ine","text_id":"synchronizacia_vypnuta"})"},
      {"sync_setup", R"({"email":"bez zavináča","password":"dlhé heslo","url":null,"device":null})",
       R"({"error":"zadaj e-mail, pod ktorým sa profil ukladá","kind":"ine","text_id":"sync_bez_emailu"})"},
      {"sync_setup", R"({"email":"ja@x.sk","password":"dlhé heslo","url":"http://sync.example.sk","device":null})",
       R"({"error":")" + error_kind_text(ErrorId::SyncBadUrl) + R"(","kind":"ine","text_id":"sync_zla_adresa"})"},
      {"sync_setup", R"({"email":"ja@x.sk"})",
       R"x({"error":"okno poslalo príkaz s neplatnou hodnotou: chýba argument „password“ príkazu „sync_setup“ — obnov okno (F5); ak sa to opakuje, nahlás to aj s textom nižšie","kind":"chyba_programu","text_id":"zly_argument"})x"},
      {"sync_off", "{}", R"({"ok":null})"},
      {"sync_delete", "{}", R"({"ok":null})"},
  };
  for (const auto& r : rows) EXPECT_EQ(answer_text(call(app, r.cmd, r.args)), r.answer) << r.cmd << " " << r.args;
}

}  // namespace
}  // namespace tarvion::app

// The program as a user starts it: the native window under a virtual X server, and
// start-up failures with their exit code and text.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/close_flush.hpp"
#include "store/store.hpp"
#include "served_program.hpp"
#include "support/temp_dir.hpp"

namespace tarvion::testing {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  int exit_code = -1;
  std::string out, err;
};

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs `command` through the shell with its output captured in `dir`.
Outcome run(const std::string& command, const fs::path& dir) {
  std::string full = command + " >'" + (dir / "out").string() + "' 2>'" + (dir / "err").string() + "' </dev/null";
  int status = std::system(full.c_str());
  Outcome o;
  o.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  o.out = slurp(dir / "out");
  o.err = slurp(dir / "err");
  return o;
}

bool have(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// xvfb-run -a counts up from -n; a start number of its own keeps parallel runs apart.
std::string xvfb() { return "xvfb-run -a -n " + std::to_string(100 + ::getpid() % 800) + " "; }

TEST(Start, NativeWindowShowsThePageAndEndsWithZeroWhenClosed) {
  if (!have("xvfb-run")) GTEST_SKIP() << "xvfb-run is missing";
  TempDir tmp("window");
  std::string env = "env XDG_DATA_HOME='" + (tmp / "data").string() + "' XDG_CACHE_HOME='" +
                    (tmp / "cache").string() + "' TARVION_TEST_CLOSE_AFTER_COMMAND='*' ";
  // The page calls a command once it runs; the seam closes the window after the answer.
  Outcome o = run("timeout 280 " + xvfb() + env + "'" + kProgram + "'", tmp.path());
  EXPECT_EQ(o.exit_code, 0) << o.err;
  EXPECT_TRUE(fs::exists(tmp / "data" / "sk.tarvion.mail" / "tarvion.sqlite"));
  EXPECT_TRUE(fs::is_directory(tmp / "data" / "sk.tarvion.mail" / "webview"));
}

// Without a usable Secret Service the window still comes up and closes normally: no bus
// at all, a stale bus address whose socket is gone, and a bus with no keyring daemon.
TEST(Start, WindowStartsWithoutASecretService) {
  if (!have("xvfb-run")) GTEST_SKIP() << "xvfb-run is missing";
  struct Case {
    const char* name;
    std::string prefix;
  };
  for (const auto& c : std::initializer_list<Case>{
           {"nobus", "env -u DBUS_SESSION_BUS_ADDRESS "},
           {"deadbus", "env DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tarvion-bus "},
           {"nokeyring", have("dbus-run-session") ? "dbus-run-session -- " : ""}}) {
    if (c.prefix.empty()) continue;
    SCOPED_TRACE(c.name);
    TempDir tmp(c.name);
    std::string env = "env XDG_DATA_HOME='" + (tmp / "data").string() + "' XDG_CACHE_HOME='" +
                      (tmp / "cache").string() + "' TARVION_TEST_CLOSE_AFTER_COMMAND='*' ";
    Outcome o = run("timeout 280 " + c.prefix + xvfb() + env + "'" + kProgram + "'", tmp.path());
    EXPECT_EQ(o.exit_code, 0) << o.err;
    EXPECT_TRUE(fs::exists(tmp / "data" / "sk.tarvion.mail" / "tarvion.sqlite"));
  }
}

// ---- a database that cannot be opened keeps the window and says why ---------------------

const fs::path kDbInData = fs::path("sk.tarvion.mail") / "tarvion.sqlite";

// A small file system of this test's own under `dir`, in a private mount namespace: a full
// disk and a read-only folder as a user meets them. Needs root; false when it cannot be had.
class OwnDisk {
 public:
  OwnDisk(const fs::path& dir, const char* size) : dir_(dir) {
    static const bool private_mounts =
        ::unshare(CLONE_NEWNS) == 0 && ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    fs::create_directories(dir);
    ok_ = private_mounts && ::mount("tarvion-test", dir.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) == 0;
  }
  ~OwnDisk() {
    if (ok_) ::umount2(dir_.c_str(), MNT_DETACH);
  }
  bool ok() const { return ok_; }
  bool read_only() { return ::mount(nullptr, dir_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0; }
  // Writes a filler file until the disk has no room left.
  void fill() {
    std::ofstream out(dir_ / "filler", std::ios::binary);
    std::string block(4096, 'f');
    while (out.write(block.data(), block.size())) out.flush();
  }

 private:
  fs::path dir_;
  bool ok_ = false;
};

// A database of this program with one cached header, closed again.
void make_store_with_a_header(const fs::path& db) {
  auto s = open_store(db);
  ASSERT_TRUE(s) << core_error_display(s.error());
  {
    auto lk = s->lock();
    ASSERT_TRUE(lk->execute("INSERT INTO messages (account_id, folder, uid, subject, date) VALUES "
                            "('a1', 'INBOX', 7, 'uložená správa', '2026-01-02T10:00:00+00:00')"));
  }
  s->close();
}

struct StartSeen {
  json::Value state;      // stav_spustenia's answer
  std::string other;      // another command's error
  int exit_code = -1;     // after SIGTERM
};

StartSeen start_served(const fs::path& data, const fs::path& log) {
  StartSeen seen;
  Program p({{"XDG_DATA_HOME", data.string()}}, log);
  EXPECT_TRUE(p.ok()) << "no address: " << slurp(log);
  if (!p.ok()) return seen;
  seen.state = p.must("stav_spustenia", json::Value::object());
  seen.other = p.call("list_accounts", json::Value::object()).error;
  seen.exit_code = p.stop();
  return seen;
}

// Starts on tmp/data: the start names `kind` and the end is 101.
void expect_start_named(const fs::path& tmp, const char* kind) {
  StartSeen seen = start_served(tmp / "data", tmp / "log");
  EXPECT_EQ(seen.state["chyba"]["kind"], kind) << seen.state.dump();
  EXPECT_EQ(seen.exit_code, 101);
}

// Every kind of database that cannot be opened: the page is served, the start says what
// happened and where the file is, other commands answer that text, the file is left as it
// was and the end is 101.
TEST(Start, ADatabaseThatCannotBeOpenedKeepsThePageAndSaysWhy) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& data)> make;
    const char* kind;
  };
  const Case cases[] = {
      {"garbage", [](const fs::path& d) {
         fs::create_directories((d / kDbInData).parent_path());
         std::ofstream(d / kDbInData, std::ios::binary) << std::string(8192, 'x');
       }, "databaza_poskodena"},
      {"truncated", [](const fs::path& d) {
         make_store_with_a_header(d / kDbInData);
         std::string b = slurp(d / kDbInData);
         std::ofstream(d / kDbInData, std::ios::binary | std::ios::trunc) << b.substr(0, b.size() / 3);
       }, "databaza_poskodena"},
      {"foreign schema", [](const fs::path& d) {
         fs::create_directories((d / kDbInData).parent_path());
         auto c = db::Connection::open((d / kDbInData).string());
         ASSERT_TRUE(c && c->exec_batch("CREATE TABLE messages (id INTEGER PRIMARY KEY, body TEXT)"));
       }, "databaza_cudzia"},
      {"directory in place of the file", [](const fs::path& d) { fs::create_directories(d / kDbInData); },
       "databaza_neotvoritelna"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tmp("baddb");
    c.make(tmp / "data");
    std::string before = fs::is_regular_file(tmp / "data" / kDbInData) ? slurp(tmp / "data" / kDbInData) : "";
    StartSeen seen = start_served(tmp / "data", tmp / "log");
    const json::Value& f = seen.state["chyba"];
    ASSERT_TRUE(f.is_object()) << seen.state.dump();
    EXPECT_EQ(f["kind"], c.kind);
    EXPECT_EQ(f["subor"], (tmp / "data" / kDbInData).string());
    EXPECT_FALSE(f["co"].get<std::string>().empty());
    EXPECT_FALSE(f["krok"].get<std::string>().empty());
    EXPECT_TRUE(seen.other.starts_with("Tarvion sa nespustil: ")) << seen.other;
    EXPECT_NE(seen.other.find((tmp / "data" / kDbInData).string()), std::string::npos) << seen.other;
    EXPECT_EQ(seen.exit_code, 101);
    if (!before.empty()) {
      EXPECT_EQ(slurp(tmp / "data" / kDbInData), before);
    }
    EXPECT_NE(slurp(tmp / "log").find("databáza sa nedá otvoriť: "), std::string::npos);
  }
}

TEST(Start, ADataFolderThatCannotBeMadeIsNamed) {
  TempDir tmp("nodir");
  std::ofstream(tmp / "data") << "a file where the data folder should be";
  expect_start_named(tmp.path(), "priecinok_dat");
}

// Another program holds the file for itself: the page says to close it.
TEST(Start, ADatabaseHeldByAnotherProgramIsNamed) {
  TempDir tmp("held");
  make_store_with_a_header(tmp / "data" / kDbInData);
  auto other = db::Connection::open((tmp / "data" / kDbInData).string());
  ASSERT_TRUE(other);
  ASSERT_TRUE(other->exec_batch("PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; DELETE FROM outbox; COMMIT"));
  expect_start_named(tmp.path(), "databaza_zamknuta");
}

// A read-only folder whose database needs a change (an older cache): named, left alone.
TEST(Start, AReadOnlyFolderIsNamed) {
  TempDir tmp("rofolder");
  OwnDisk disk(tmp / "data", "8m");
  if (!disk.ok()) GTEST_SKIP() << "no private mounts (needs root)";
  fs::create_directories((tmp / "data" / kDbInData).parent_path());
  {
    auto c = db::Connection::open((tmp / "data" / kDbInData).string());
    ASSERT_TRUE(c && c->exec_batch("CREATE TABLE profile (id INTEGER PRIMARY KEY CHECK (id = 1), json TEXT NOT NULL)"));
  }
  ASSERT_TRUE(disk.read_only());
  expect_start_named(tmp.path(), "databaza_len_citanie");
}

// A sync filled the disk: the next start opens the cache without writing, the cached mail
// reads, the start says the disk is full, and a write says it too.
TEST(Start, AFullDiskStillOpensTheCacheAndSaysSo) {
  TempDir tmp("fulldisk");
  OwnDisk disk(tmp / "data", "8m");
  if (!disk.ok()) GTEST_SKIP() << "no private mounts (needs root)";
  make_store_with_a_header(tmp / "data" / kDbInData);
  disk.fill();
  Program p({{"XDG_DATA_HOME", (tmp / "data").string()}}, tmp / "log");
  ASSERT_TRUE(p.ok()) << slurp(tmp / "log");
  json::Value state = p.must("stav_spustenia", json::Value::object());
  EXPECT_TRUE(state["chyba"].is_null()) << state.dump();
  EXPECT_EQ(state["upozornenie"]["kind"], "disk_plny") << state.dump();
  json::Value rows = p.must("cached_headers", json::Value{{"accountId", "a1"}, {"folder", "INBOX"}});
  ASSERT_EQ(rows.size(), 1u) << rows.dump();
  EXPECT_EQ(rows[0]["subject"], "uložená správa");
  Reply write = p.call("sync_off", json::Value::object());
  EXPECT_NE(write.error.find("disk je plný"), std::string::npos) << write.error;
  EXPECT_EQ(p.stop(), 0);
}

// The native window stays open on a damaged database: its page asks how the start went (the
// seam closes the window once that is answered) and the end is 101.
TEST(Start, NativeWindowStaysOpenOnADamagedDatabase) {
  if (!have("xvfb-run")) GTEST_SKIP() << "xvfb-run is missing";
  TempDir tmp("window-baddb");
  fs::create_directories((tmp / "data" / kDbInData).parent_path());
  std::ofstream(tmp / "data" / kDbInData, std::ios::binary) << std::string(8192, 'x');
  std::string env = "env XDG_DATA_HOME='" + (tmp / "data").string() + "' XDG_CACHE_HOME='" + (tmp / "cache").string() +
                    "' TARVION_TEST_CLOSE_AFTER_COMMAND=stav_spustenia ";
  Outcome o = run("timeout 280 " + xvfb() + env + "'" + kProgram + "'", tmp.path());
  EXPECT_EQ(o.exit_code, 101) << o.err;
  EXPECT_NE(o.err.find("databáza sa nedá otvoriť: "), std::string::npos) << o.err;
  EXPECT_EQ(slurp(tmp / "data" / kDbInData), std::string(8192, 'x'));
}

TEST(Start, BrowserModePrintsItsAddress) {
  TempDir tmp("serve");
  // SIGTERM ends the browser mode normally once it has announced itself.
  std::ofstream(tmp / "run.sh") << "'" << kProgram << "' --serve --port 0 & p=$!\n"
                                << "for i in $(seq 100); do [ -s '" << (tmp / "out").string()
                                << "' ] && break; sleep 0.1; done\nkill -TERM $p; wait $p\n";
  Outcome o = run("env XDG_DATA_HOME='" + (tmp / "data").string() + "' sh '" + (tmp / "run.sh").string() + "'",
                  tmp.path());
  EXPECT_EQ(o.exit_code, 0) << o.err;
  EXPECT_TRUE(o.out.starts_with("http://127.0.0.1:")) << o.out;
  auto token = o.out.find("/#token=");
  ASSERT_NE(token, std::string::npos);
  EXPECT_EQ(o.out.size() - token - 8, 65u);  // 64 hex digits and the line end
}

// One process per data directory: a second start on it says so, with the running one's
// address, and ends without opening the store; once the first has ended a start works.
TEST(Start, ASecondStartOnTheSameDataSaysTarvionRuns) {
  TempDir tmp("twice");
  const std::string data = (tmp / "data").string();
  auto first = std::make_unique<Program>(std::map<std::string, std::string>{{"XDG_DATA_HOME", data}}, tmp / "log");
  ASSERT_TRUE(first->ok()) << slurp(tmp / "log");
  Outcome second = run("timeout 60 env XDG_DATA_HOME='" + data + "' '" + kProgram + "' --serve --port 0", tmp.path());
  EXPECT_EQ(second.exit_code, 1) << second.out << second.err;
  EXPECT_NE(second.err.find("Tarvion už beží"), std::string::npos) << second.err;
  EXPECT_NE(second.err.find(first->base() + "/"), std::string::npos) << second.err;
  EXPECT_EQ(second.err.find("token"), std::string::npos) << second.err;
  // The file that tells the address is not the lock: without it the folder stays held.
  fs::remove(tmp / "data" / kDbInData.parent_path() / "tarvion.lock");
  Outcome third = run("timeout 60 env XDG_DATA_HOME='" + data + "' '" + kProgram + "' --serve --port 0", tmp.path());
  EXPECT_EQ(third.exit_code, 1) << third.out << third.err;
  EXPECT_NE(third.err.find("Tarvion už beží"), std::string::npos) << third.err;
  EXPECT_EQ(first->stop(), 0);
  first.reset();
  Program again({{"XDG_DATA_HOME", data}}, tmp / "log");
  EXPECT_TRUE(again.ok()) << slurp(tmp / "log");
}

// ---- closing the window lets the page send what it holds --------------------------------

// What one window close saw: the page's command answered, and the window gone.
struct CloseRun {
  GtkWidget* window = nullptr;
  bool page_sent = false;
  bool sent_before_destroy = false;
  bool destroyed = false;
  int kept = 0;  // 1 once the page refused a close while the window stayed
};

// A page with `script`: its flush hook sends one command ("archive") through a script-message
// handler, as the front end's pending undo does; a page that kept the window posts "kept",
// on which the window is closed once more (a close that comes while the shell still reads the
// page's answer is one the shell ignores, so the page posts again until it is asked again).
void close_window_with_page(CloseRun& run, const std::string& script) {
  WebKitUserContentManager* ucm = webkit_user_content_manager_new();
  g_signal_connect(ucm, "script-message-with-reply-received::t",
                   G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                  gpointer d) -> gboolean {
                     auto* r = static_cast<CloseRun*>(d);
                     char* text = jsc_value_to_string(value);
                     if (std::string(text) == "kept") {
                       if (!r->destroyed) r->kept = 1;
                       gtk_window_close(GTK_WINDOW(r->window));
                     } else {
                       r->page_sent = true;
                     }
                     g_free(text);
                     JSCValue* v = jsc_value_new_boolean(jsc_value_get_context(value), TRUE);
                     webkit_script_message_reply_return_value(reply, v);
                     g_object_unref(v);
                     return TRUE;
                   }),
                   &run);
  webkit_user_content_manager_register_script_message_handler_with_reply(ucm, "t", nullptr);
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", ucm, nullptr));
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  run.window = window;
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer d) {
                     auto* r = static_cast<CloseRun*>(d);
                     r->destroyed = true;
                     r->sent_before_destroy = r->page_sent;
                     gtk_main_quit();
                   }),
                   &run);
  shell::install_close_flush(window, view);
  gtk_widget_show_all(window);
  std::string html = "<!doctype html><title>t</title><script>" + script + "</script>";
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent e, gpointer w) {
                     if (e == WEBKIT_LOAD_FINISHED) gtk_window_close(GTK_WINDOW(w));
                   }),
                   window);
  webkit_web_view_load_html(view, html.c_str(), "about:blank");
  // A guard for a window that never closes, not a measure: a busy machine takes its time.
  guint guard = g_timeout_add_seconds(90, +[](gpointer) -> gboolean {
    gtk_main_quit();
    return G_SOURCE_REMOVE;
  }, nullptr);
  gtk_main();
  if (run.destroyed) g_source_remove(guard);
  g_object_unref(ucm);
}

// The native part runs in a child of this test binary under a virtual X server.
TEST(Start, ClosingTheWindowWaitsForThePageToSendWhatItHolds) {
  if (!std::getenv("TARVION_CLOSE_FLUSH_CHILD")) {
    if (!have("xvfb-run")) GTEST_SKIP() << "xvfb-run is missing";
    TempDir tmp("closeflush");
    std::string self = fs::read_symlink("/proc/self/exe").string();
    Outcome o = run("timeout 280 " + xvfb() + "env TARVION_CLOSE_FLUSH_CHILD=1 XDG_CACHE_HOME='" + (tmp / "cache").string() +
                        "' XDG_DATA_HOME='" + (tmp / "data").string() + "' '" + self +
                        "' --gtest_filter=Start.ClosingTheWindowWaitsForThePageToSendWhatItHolds",
                    tmp.path());
    EXPECT_EQ(o.exit_code, 0) << o.out << o.err;
    return;
  }
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  const std::string flush =
      "window.__tarvionFlush = async () => { await new Promise((r) => setTimeout(r, 300));"
      " try { await window.webkit.messageHandlers.t.postMessage('archive') } catch (e) {} };";
  // The user keeps the window at the first question and lets it go at the second.
  const std::string keep_once =
      "let asked = 0; window.__tarvionMayClose = async () => { if (++asked > 1) return true;"
      " const again = async () => { await window.webkit.messageHandlers.t.postMessage('kept');"
      " if (asked < 2) setTimeout(again, 10); }; setTimeout(again, 0); return false; };";
  struct Case {
    const char* name;
    std::string script;
    bool sent;
    int kept;
  };
  for (const Case& c : {Case{"hook answered", flush, true, 0}, Case{"no hook", "", false, 0},
                        Case{"hook never answers", "window.__tarvionFlush = () => new Promise(() => {});", false, 0},
                        Case{"kept once, then closed", keep_once + flush, true, 1},
                        Case{"a question that is no function", "window.__tarvionMayClose = 1;" + flush, true, 0}}) {
    SCOPED_TRACE(c.name);
    CloseRun r;
    close_window_with_page(r, c.script);
    EXPECT_TRUE(r.destroyed);
    EXPECT_EQ(r.sent_before_destroy, c.sent);
    EXPECT_EQ(r.kept, c.kept);
  }
}

}  // namespace
}  // namespace tarvion::testing

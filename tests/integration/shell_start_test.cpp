// The program as a user starts it: the native window under a virtual X server, and
// start-up failures with their exit code and text.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/close_flush.hpp"
#include "support/temp_dir.hpp"

namespace tarvion::testing {
namespace {

namespace fs = std::filesystem;

const std::string kProgram = std::string(TARVION_BINARY_DIR) + "/tarvion";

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
  Outcome o = run("timeout 90 " + xvfb() + env + "'" + kProgram + "'", tmp.path());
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
    Outcome o = run("timeout 90 " + c.prefix + xvfb() + env + "'" + kProgram + "'", tmp.path());
    EXPECT_EQ(o.exit_code, 0) << o.err;
    EXPECT_TRUE(fs::exists(tmp / "data" / "sk.tarvion.mail" / "tarvion.sqlite"));
  }
}

TEST(Start, DirectoryInPlaceOfTheDatabaseEndsWith101) {
  TempDir tmp("nodb");
  fs::create_directories(tmp / "data" / "sk.tarvion.mail" / "tarvion.sqlite");
  std::string env = "env XDG_DATA_HOME='" + (tmp / "data").string() + "' ";
  Outcome served = run("timeout 30 " + env + "'" + kProgram + "' --serve", tmp.path());
  EXPECT_EQ(served.exit_code, 101);
  EXPECT_TRUE(served.err.starts_with("databáza sa nedá otvoriť: Db(")) << served.err;
  EXPECT_EQ(served.out, "");  // no address: nothing was served

  if (!have("xvfb-run")) return;
  Outcome windowed = run("timeout 60 " + xvfb() + env + "'" + kProgram + "'", tmp.path());
  EXPECT_EQ(windowed.exit_code, 101);
  EXPECT_NE(windowed.err.find("databáza sa nedá otvoriť: Db("), std::string::npos) << windowed.err;
}

TEST(Start, DataDirectoryThatCannotBeCreatedEndsWith101) {
  TempDir tmp("nodir");
  std::ofstream(tmp / "data") << "a file where the data folder should be";
  Outcome o = run("timeout 30 env XDG_DATA_HOME='" + (tmp / "data").string() + "' '" + kProgram + "' --serve",
                  tmp.path());
  EXPECT_EQ(o.exit_code, 101);
  EXPECT_TRUE(o.err.starts_with("databáza sa nedá otvoriť: ")) << o.err;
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

// ---- closing the window lets the page send what it holds --------------------------------

// What one window close saw: the page's command answered, and the window gone.
struct CloseRun {
  bool page_sent = false;
  bool sent_before_destroy = false;
  bool destroyed = false;
};

// A page whose flush hook sends one command through a script-message handler and resolves
// only when that command has been answered, as the front end's pending undo does; `hook`
// false gives a page without one, `answer` false a hook that never resolves.
void close_window_with_page(CloseRun& run, bool hook, bool answer) {
  WebKitUserContentManager* ucm = webkit_user_content_manager_new();
  g_signal_connect(ucm, "script-message-with-reply-received::t",
                   G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                  gpointer d) -> gboolean {
                     static_cast<CloseRun*>(d)->page_sent = true;
                     JSCValue* v = jsc_value_new_boolean(jsc_value_get_context(value), TRUE);
                     webkit_script_message_reply_return_value(reply, v);
                     g_object_unref(v);
                     return TRUE;
                   }),
                   &run);
  webkit_user_content_manager_register_script_message_handler_with_reply(ucm, "t", nullptr);
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", ucm, nullptr));
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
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
  std::string script = !hook ? "" : answer
      ? "window.__tarvionFlush = async () => { await new Promise((r) => setTimeout(r, 300));"
        " try { await window.webkit.messageHandlers.t.postMessage('archive') } catch (e) {} };"
      : "window.__tarvionFlush = () => new Promise(() => {});";
  std::string html = "<!doctype html><title>t</title><script>" + script + "</script>";
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent e, gpointer w) {
                     if (e == WEBKIT_LOAD_FINISHED) gtk_window_close(GTK_WINDOW(w));
                   }),
                   window);
  webkit_web_view_load_html(view, html.c_str(), "about:blank");
  guint guard = g_timeout_add_seconds(30, +[](gpointer) -> gboolean {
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
    Outcome o = run("timeout 90 " + xvfb() + "env TARVION_CLOSE_FLUSH_CHILD=1 XDG_CACHE_HOME='" + (tmp / "cache").string() +
                        "' XDG_DATA_HOME='" + (tmp / "data").string() + "' '" + self +
                        "' --gtest_filter=Start.ClosingTheWindowWaitsForThePageToSendWhatItHolds",
                    tmp.path());
    EXPECT_EQ(o.exit_code, 0) << o.out << o.err;
    return;
  }
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  struct Case {
    const char* name;
    bool hook, answer, sent;
  };
  for (const Case& c : {Case{"hook answered", true, true, true}, Case{"no hook", false, false, false},
                        Case{"hook never answers", true, false, false}}) {
    SCOPED_TRACE(c.name);
    CloseRun r;
    close_window_with_page(r, c.hook, c.answer);
    EXPECT_TRUE(r.destroyed);
    EXPECT_EQ(r.sent_before_destroy, c.sent);
  }
}

}  // namespace
}  // namespace tarvion::testing

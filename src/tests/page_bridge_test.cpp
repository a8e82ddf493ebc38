#include <gtest/gtest.h>
#include <jsc/jsc.h>

#include <string>

#include "base/json_read.hpp"
#include "shell/user_scripts.hpp"

namespace tarvion::shell {
namespace {

// A window as the scripts meet it: events dispatched at once to their listeners, a posted
// message run only when the test runs the page's queued tasks, and a handler that keeps what
// it is given and answers when the test says.
constexpr const char* kWindow = R"JS(
var window = globalThis;
window.top = window;
window.location = { origin: 'tarvion://localhost' };
var listeners = {};
window.addEventListener = (type, fn, options) => {
  const once = !!(options && typeof options === 'object' && options.once);
  (listeners[type] = listeners[type] || []).push({ fn, once });
};
window.dispatchEvent = (e) => {
  let stopped = false;
  e.stopImmediatePropagation = () => (stopped = true);
  for (const l of [...(listeners[e.type] || [])]) {
    if (l.once) listeners[e.type] = listeners[e.type].filter((x) => x !== l);
    l.fn(e);
    if (stopped) break;
  }
  return true;
};
class CustomEvent { constructor(type, init) { this.type = type; this.detail = init ? init.detail : null; } }
var tasks = [];
window.postMessage = (data, _to, source) =>
  tasks.push(() => window.dispatchEvent({ type: 'message', data, source: source || window, origin: window.location.origin }));
function run_tasks() { while (tasks.length) tasks.shift()(); }
var given = [], replies = [];
window.webkit = { messageHandlers: { tarvion: { postMessage(body) {
  given.push(body);
  return new Promise((r) => replies.push(r));
} } } };
)JS";

struct Page {
  JSCContext* context = jsc_context_new();
  ~Page() { g_object_unref(context); }
  std::string run(const std::string& code) {
    JSCValue* v = jsc_context_evaluate(context, code.c_str(), static_cast<gssize>(code.size()));
    JSCException* e = jsc_context_get_exception(context);
    std::string out = e ? std::string("exception: ") + jsc_exception_get_message(e) : "";
    if (!e && !jsc_value_is_undefined(v)) {
      char* s = jsc_value_to_string(v);
      out = s;
      g_free(s);
    }
    if (e) jsc_context_clear_exception(context);
    g_object_unref(v);
    return out;
  }
};

// The page's call reaches the shell while the script that made it still runs, and the answer
// resolves the page's promise as it comes: neither waits for the page's other work to end, as
// a posted message waits for the task that posted it (at the start, the whole first render).
// A call posted to the window, the way a frame can reach it, is refused and never handed on.
TEST(PageBridge, ACallAndItsAnswerWaitForNoOtherTaskOfThePage) {
  Page page;
  ASSERT_EQ(page.run(std::string(kWindow) + "undefined;"), "");  // its last statement has a value
  ASSERT_EQ(page.run(bridge_relay_script()), "");
  ASSERT_EQ(page.run(kPageBridgeScript), "");
  ASSERT_EQ(
      page.run(R"JS(
    var got = [];
    const h = window.webkit.messageHandlers.tarvion;
    h.postMessage('{"cmd":"list_accounts","args":{}}').then((t) => got.push(t));
    h.postMessage({ cmd: 'plugin:notification|notify', args: { title: 'a b' } }).then((t) => got.push(t));
    JSON.stringify(given))JS"),
      R"(["{\"cmd\":\"list_accounts\",\"args\":{}}","{\"cmd\":\"plugin:notification|notify\",\"args\":{\"title\":\"a b\"}}"])");
  // The answers come in another order than asked; the page's promises settle at once, with no
  // queued task of the page run.
  ASSERT_EQ(page.run("replies[1]('{\"ok\":2}'); replies[0]('{\"ok\":1}');"), "");
  EXPECT_EQ(page.run("JSON.stringify(got)"), R"(["{\"ok\":2}","{\"ok\":1}"])");

  // A frame's post, and one that names the window itself as its source: both refused.
  ASSERT_EQ(page.run(R"JS(
    var frame_got = [];
    const frame = { postMessage: (m) => frame_got.push(m) };
    window.postMessage({ tarvion: 'call', id: 7, body: '{"cmd":"app_version","args":{}}' }, '*', frame);
    window.postMessage({ tarvion: 'call', id: 8, body: '{"cmd":"app_version","args":{}}' }, '*');
    window.addEventListener('message', (e) => e.data.tarvion === 'answer' && frame_got.push(e.data));
    run_tasks();
    JSON.stringify([given.length, frame_got.map((m) => [m.id, m.text])]))JS"),
            "[2,[[7," + json::Value(foreign_page_answer()).dump() + "],[8," +
                json::Value(foreign_page_answer()).dump() + "]]]");
}

}  // namespace
}  // namespace tarvion::shell

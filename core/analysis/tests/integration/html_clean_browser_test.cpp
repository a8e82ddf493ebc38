// The cleaner's output re-parsed by a real browser engine: no script element, no
// event-handler attribute, no script URL survives, and nothing runs when the output is
// put into a live page.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include <nlohmann/json.hpp>

#include "analysis/tests/xss_vectors.hpp"
#include "support/temp_dir.hpp"
#include "analysis/html_clean.hpp"

namespace tarvion {
namespace {

// alert is replaced before any markup is inserted, so a handler that runs leaves a trace in fired.
// Each output is examined in an inert document first and then put into the live page. The verdict
// waits 1500 ms because handlers such as onerror fire later. Writing it over the body's text also
// removes this script, whose source contains both markers and would otherwise be found in the
// dump.
constexpr const char* kCheckScript = R"JS(
const fired = [];
window.alert = (x) => fired.push(String(x));
const outs = JSON.parse(document.getElementById('d').textContent);
const bad = [];
outs.forEach((html, i) => {
  const doc = new DOMParser().parseFromString('<!doctype html><body>' + html, 'text/html');
  for (const el of doc.querySelectorAll('*')) {
    if (el.localName === 'script') bad.push(i + ': script');
    if (el.namespaceURI !== 'http://www.w3.org/1999/xhtml') bad.push(i + ': foreign ' + el.localName);
    for (const a of el.attributes) {
      if (/^on/i.test(a.name)) bad.push(i + ': ' + a.name);
      if (/^(href|src|action|formaction|xlink:href|data|srcset|srcdoc)$/i.test(a.name)) {
        let proto = '';
        try { proto = new URL(a.value, 'https://zaklad.invalid/').protocol; } catch (e) {}
        if (proto === 'javascript:' || proto === 'vbscript:') bad.push(i + ': script url');
        if (proto === 'data:' && el.localName !== 'img') bad.push(i + ': data url');
      }
    }
  }
  const live = document.createElement('div');
  live.innerHTML = html;
  document.getElementById('live').appendChild(live);
});
setTimeout(() => {
  document.body.textContent = 'VYSLEDOK' + JSON.stringify({bad, fired}) + 'KONIEC';
}, 1500);
)JS";

// The exit status is dropped and a failed popen gives an empty string, so callers can judge a
// command only by what it printed.
std::string run(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  pclose(p);
  return out;
}

// Loads the check page over the outputs (a JSON array text) and answers its verdict.
nlohmann::json browser_verdict(const std::string& outputs_json) {
  tarvion::testing::TempDir dir("xss");
  std::string escaped;
  // Without this a </script> in an output would end the data element early. In JSON a '<' occurs
  // only inside strings, where JSON.parse turns the escape back.
  for (char c : outputs_json) escaped += c == '<' ? std::string("\\u003c") : std::string(1, c);
  {
    // The enclosing block closes the stream, so the page is complete on disk before the browser
    // opens it.
    std::ofstream page(dir / "page.html");
    page << "<!doctype html><html><body><div id=live></div>"
         << "<script type=\"application/json\" id=d>" << escaped << "</script><script>"
         << kCheckScript << "</script></body></html>";
  }
  // The virtual time budget must exceed the script's 1500 ms timer, or the DOM would be dumped
  // before the verdict is in it.
  std::string cmd = "chromium --headless --no-sandbox --disable-gpu --disable-quic "
                    "--no-first-run --disable-background-networking --disable-component-update "
                    "--disable-sync --virtual-time-budget=5000 --user-data-dir='" +
                    (dir / "profil").string() + "' --dump-dom 'file://" +
                    (dir / "page.html").string() + "' 2>/dev/null";
  std::string dom = run(cmd);
  size_t a = dom.find("VYSLEDOK"), b = dom.find("KONIEC");
  if (a == std::string::npos || b == std::string::npos) {
    ADD_FAILURE() << "no verdict from the browser: " << dom.substr(0, 2000);
    return nullptr;
  }
  // 8 is the length of VYSLEDOK; the JSON runs from there up to KONIEC.
  return nlohmann::json::parse(dom.substr(a + 8, b - a - 8));
}

TEST(HtmlCleanBrowser, NothingDangerousSurvivesAReparse) {
  if (run("command -v chromium").empty()) GTEST_SKIP() << "chromium is not installed";
  nlohmann::ordered_json outs = nlohmann::ordered_json::array();
  for (const char* v : tarvion::testing::kXssVectors) {
    // Two entries per vector, so a reported index of 5 is vector 2 cleaned by
    // sanitize_imported_html.
    outs.push_back(sanitize_html(v));
    outs.push_back(sanitize_imported_html(v));
  }
  auto result = browser_verdict(outs.dump());
  // Stops on the null of a missing verdict, whose two keys would otherwise read as empty and look
  // like a pass.
  ASSERT_TRUE(result.is_object());
  EXPECT_TRUE(result["bad"].empty()) << result["bad"].dump();
  EXPECT_TRUE(result["fired"].empty()) << result["fired"].dump();
}

// Control: the same check does catch a raw payload, so a pass above means something.
TEST(HtmlCleanBrowser, CheckSeesRawPayloads) {
  if (run("command -v chromium").empty()) GTEST_SKIP() << "chromium is not installed";
  // The image x cannot load, so onerror calls alert: the attribute lands in bad and the call in
  // fired.
  auto result = browser_verdict(R"(["<img src=x onerror=alert(1)>"])");
  ASSERT_TRUE(result.is_object());
  EXPECT_FALSE(result["bad"].empty());
  EXPECT_FALSE(result["fired"].empty());
}

}  // namespace
}  // namespace tarvion

// The chat client, the runtime discovery and start and the provider choice against the
// stand-in runtime: over loopback http, with a stand-in "ollama" executable on a
// temporary PATH that serves after a delay once started with "serve".
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ai/ollama_chat.hpp"
#include "ai/provider.hpp"
#include "ai/runtime.hpp"
#include "support/ollama_stub.hpp"
#include "support/refusing_port.hpp"
#include "support/temp_dir.hpp"

namespace tarvion {
namespace {

// The runtime's failures as the user reads them: Slovak, then the runtime's own words.
const std::string kNoAnswer = "Ollama neodpovedá — spusti ju alebo skontroluj jej adresu v Nastavenia → AI";
const std::string kRuntimeFailed = "Ollama ohlásila chybu — skontroluj model v Nastavenia → AI alebo Ollamu reštartuj";
const std::string kUnreadable = "odpoveď Ollamy sa nedá prečítať — skús to znova; ak sa to opakuje, aktualizuj Ollamu";

using testing::OllamaStub;
using testing::OllamaStubOptions;
using testing::StubReply;
using Json = nlohmann::json;
using Names = std::vector<std::string>;

// Folds a result into one string, "ok" or the error's text, so a single comparison covers success
// and the exact failure. The value itself is dropped.
template <class T>
std::string shown(const Result<T>& r) {
  return r ? std::string("ok") : r.error().text;
}

// A loopback port that nothing listens on, held for the whole test process.
int closed_port() {
  // One static object serves every caller, so all tests in the process share the same port.
  static const testing::RefusingPort refusing;
  return refusing.port();
}

// Runs `f` with PATH set to `path` alone (the peers' scripts, started and stopped
// outside, keep the usual one). Skips where a real runtime is installed at one of the
// fixed paths, since the "not installed" outcomes cannot be seen there.
class WithPath : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& f : ollama_candidates(std::nullopt))
      if (std::filesystem::exists(f)) GTEST_SKIP() << "a runtime is installed at " << f;
  }
  template <class F>
  static auto on_path(const std::string& path, F f) {
    // Copied into a string before the change, since setenv may invalidate what getenv points to.
    std::string old = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", path.c_str(), 1);
    // The result is kept by value so that PATH can be put back before returning; whatever depends
    // on PATH has to happen inside `f`.
    auto out = f();
    ::setenv("PATH", old.c_str(), 1);
    return out;
  }
  std::string nothing() const { return empty_.path().string(); }
  // A directory with an "ollama" that is present but not executable.
  std::string unstartable() const {
    // Placed in a subdirectory, so that nothing() still names a directory without an "ollama" in
    // it.
    auto bin = empty_.path() / "bin";
    std::filesystem::create_directories(bin);
    // A file created through a stream gets no execute permission, which is what makes the start
    // fail with "Permission denied".
    std::ofstream(bin / "ollama") << "#!/bin/sh\n";
    return bin.string();
  }

  testing::TempDir empty_{"no-ollama"};
};

// ---- chat --------------------------------------------------------------------------

class ChatAgainstStub : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so no test goes on against a stub
  // that did not come up.
  void SetUp() override { ASSERT_TRUE(stub_.ok()); }
  OllamaStub stub_{{.models = {"gemma3:4b"}}};
};

// One answer carries three things to clean: reasoning that ends in "</think>" without an opening
// tag, the blank lines after it and the quotes around the whole. The slashes added to the address
// must not reach the path, and the single recorded request shows that no model list is asked for
// first.
TEST_F(ChatAgainstStub, PostsOneRequestAndCleansTheAnswer) {
  stub_.answer("Najprv rozmýšľam…</think>\n\n\"Dobrý deň, Jana.\"");
  auto got = ollama_chat(stub_.url() + "///", "gemma3:4b", "systém", "používateľ");
  ASSERT_TRUE(got) << shown(got);
  EXPECT_EQ(*got, "Dobrý deň, Jana.");
  auto rq = stub_.requests();
  ASSERT_EQ(rq.size(), 1u);
  EXPECT_EQ(rq[0].method, "POST");
  EXPECT_EQ(rq[0].path, "/api/chat");
  EXPECT_EQ(rq[0].headers["content-type"], "application/json");
  EXPECT_FALSE(rq[0].has("user-agent"));
  auto body = Json::parse(rq[0].body);
  EXPECT_EQ(body["model"], "gemma3:4b");
  EXPECT_EQ(body["messages"][0]["content"], "systém");
  EXPECT_EQ(body["messages"][1]["content"], "používateľ");
}

// Rows with a reply set it for one request only; the first row sets none and names a model the
// stub does not have.
TEST_F(ChatAgainstStub, ErrorTable) {
  struct Row {
    const char* what;
    std::optional<StubReply> reply;
    std::string model;
    std::string expect;  // the whole text, or its beginning when it ends in "…"
  };
  auto chat = [](int status, std::optional<Json> body, std::optional<std::string> raw = std::nullopt) {
    return StubReply{.method = "POST", .path = "/api/chat", .status = status, .body = body, .raw = raw, .times = 1};
  };
  // An "error" member wins over a usable message even under status 200. An object with neither
  // member is a success with an empty answer, while a message lacking its content is an unreadable
  // one. Reasoning ends at the first "</think>", so a second one stays in the text.
  std::vector<Row> rows = {
      {"unknown model", std::nullopt, "qwen3:8b",
       "model „qwen3:8b“ v Ollame nie je — stiahni ho: ollama pull qwen3:8b"},
      {"error status", chat(500, Json{{"error", "x"}}), "gemma3:4b", kRuntimeFailed + " („HTTP 500“)"},
      {"error member wins", chat(200, Json{{"error", "model failed to load"}, {"message", {{"content", "a"}}}}),
       "gemma3:4b", kRuntimeFailed + " („model failed to load“)"},
      {"neither member", chat(200, Json::object()), "gemma3:4b", ""},
      {"not JSON", chat(200, std::nullopt, "<html>"), "gemma3:4b", kUnreadable + " („…"},
      {"message without content", chat(200, Json{{"message", {{"role", "assistant"}}}}), "gemma3:4b",
       kUnreadable + " („chýba pole \"message.content\"…"},
      {"think twice", chat(200, Json{{"message", {{"content", "a</think>b</think> c"}}}}), "gemma3:4b", "b</think> c"},
  };
  for (const auto& r : rows) {
    if (r.reply) stub_.reply(*r.reply);
    auto got = ollama_chat(stub_.url(), r.model, "s", "u");
    std::string text = got ? *got : got.error().text;
    if (r.expect.ends_with("…")) {
      EXPECT_FALSE(got) << r.what;
      // The ellipsis is three bytes in UTF-8, hence the 3: what precedes it must be the beginning
      // of the actual text.
      EXPECT_TRUE(text.starts_with(r.expect.substr(0, r.expect.size() - 3))) << r.what << ": " << text;
    } else {
      EXPECT_EQ(text, r.expect) << r.what;
      // Whether the call should succeed is read off the expected text: a failure names the runtime
      // ("Ollam" covers its Slovak case endings) or begins with the model's name. A new row whose
      // good answer holds either piece would be judged a failure.
      EXPECT_EQ(bool(got), r.expect.find("Ollam") == std::string::npos && r.expect.find("model „") == std::string::npos)
          << r.what;
    }
  }
  // Without any HTTP answer the text is the "does not answer" one, not the one for a runtime that
  // reported an error.
  auto refused = ollama_chat("http://127.0.0.1:" + std::to_string(closed_port()), "m", "s", "u");
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().text.starts_with(kNoAnswer + " („")) << refused.error().text;
}

TEST_F(ChatAgainstStub, NoRedirectToAnotherHost) {
  // localhost is the same stub but another host: the mail text must not follow.
  stub_.reply({.method = "POST", .path = "/api/chat", .status = 307,
               .headers = {{"Location", "http://localhost:" + std::to_string(stub_.port()) + "/api/chat2"}},
               .times = 1});
  auto got = ollama_chat(stub_.url(), "gemma3:4b", "s", "tajný text");
  ASSERT_FALSE(got);
  EXPECT_TRUE(got.error().text.starts_with(kNoAnswer + " („")) << got.error().text;
  // A followed redirect would show as a second request, since localhost leads to the same stub.
  EXPECT_EQ(stub_.requests().size(), 1u);

  // A relative Location stays on the same host and is followed. Status 307 keeps the method and
  // body, and the second reply is set for POST alone, so the answer "tu" shows that the request
  // was repeated as a POST.
  stub_.reply({.method = "POST", .path = "/api/chat", .status = 307, .headers = {{"Location", "/api/chat2"}},
               .times = 1});
  stub_.reply({.method = "POST", .path = "/api/chat2", .body = Json{{"message", {{"content", "tu"}}}}, .times = 1});
  got = ollama_chat(stub_.url(), "gemma3:4b", "s", "u");
  EXPECT_EQ(shown(got), "ok");
  EXPECT_EQ(got.value_or(""), "tu");
}

// ---- model list --------------------------------------------------------------------

TEST_F(ChatAgainstStub, ModelNamesTable) {
  // Order and duplicates come back as the runtime lists them, and slashes at the end of the
  // address do no harm.
  stub_.set_models({"b:1", "a:2", "b:1"});
  auto names = runtime_model_names(stub_.url() + "///");
  ASSERT_TRUE(names) << shown(names);
  EXPECT_EQ(*names, (Names{"b:1", "a:2", "b:1"}));
  EXPECT_EQ(stub_.requests().back().path, "/api/tags");

  auto tags = [](int status, std::optional<Json> body, std::optional<std::string> raw = std::nullopt) {
    return StubReply{.method = "GET", .path = "/api/tags", .status = status, .body = body, .raw = raw, .times = 1};
  };
  stub_.reply(tags(200, Json::object()));
  // The fallback {"x"} tells an error from an empty list: a missing "models" member has to be a
  // success with no names.
  EXPECT_EQ(runtime_model_names(stub_.url()).value_or(Names{"x"}), Names{});
  stub_.reply(tags(200, Json{{"models", Json::array()}}));
  EXPECT_EQ(runtime_model_names(stub_.url()).value_or(Names{"x"}), Names{});
  // One entry without a name fails the whole list, and the error gives its index and field.
  stub_.reply(tags(200, Json{{"models", {{{"model", "bez-mena"}}}}}));
  EXPECT_TRUE(shown(runtime_model_names(stub_.url())).starts_with(kUnreadable + " („chýba pole \"models[0].name\""));
  stub_.reply(tags(503, Json::object()));
  EXPECT_EQ(shown(runtime_model_names(stub_.url())), kRuntimeFailed + " („HTTP 503“)");
  auto refused = runtime_model_names("http://127.0.0.1:" + std::to_string(closed_port()));
  EXPECT_TRUE(shown(refused).starts_with(kNoAnswer + " („")) << shown(refused);
}

// ---- start -------------------------------------------------------------------------

class StartAgainstStub : public WithPath {};

TEST_F(StartAgainstStub, AnsweringRuntimeIsNotStarted) {
  OllamaStub running{{.models = {"gemma3:4b"}}};
  ASSERT_TRUE(running.ok());
  // No executable on PATH needed.
  EXPECT_EQ(on_path(nothing(), [&] { return shown(ensure_runtime_running(running.url())); }), "ok");
}

TEST_F(StartAgainstStub, StartsTheExecutableAndWaitsUntilItListens) {
  // The stub listens only 1.2 seconds after its start, so the first asks go unanswered and the
  // call has to keep polling. The model list read afterwards shows that "ok" meant a runtime that
  // answers.
  OllamaStub exe{{.models = {"gemma3:4b"}, .as_executable = true, .delay = 1.2}};
  ASSERT_TRUE(exe.ok());
  EXPECT_EQ(on_path(exe.bin_dir(), [&] { return shown(ensure_runtime_running(exe.url())); }), "ok");
  EXPECT_EQ(runtime_model_names(exe.url()).value_or(Names{}), Names{"gemma3:4b"});
}

TEST_F(StartAgainstStub, FailureTexts) {
  // Nothing answers at this address, so the call must get past its first check and try to start
  // something. The two paths then part the cases: no executable at all, and one that the system
  // refuses to run.
  std::string silent = "http://127.0.0.1:" + std::to_string(closed_port());
  auto start = [&] { return shown(ensure_runtime_running(silent)); };
  EXPECT_EQ(on_path(nothing(), start), "Ollama nie je nainštalovaná");
  EXPECT_EQ(on_path(unstartable(), start),
            "ollama serve sa nespustil: chyba systému („Permission denied (os error 13)“)");
}

TEST_F(StartAgainstStub, StartedButNeverAnswering) {
  OllamaStub slow{{.as_executable = true, .delay = 60}};
  ASSERT_TRUE(slow.ok());
  // Three quick asks stand for the real twelve half a second apart: the outcome is the same.
  const StartPolling quick{.polls = 3, .pause = std::chrono::milliseconds(50)};
  EXPECT_EQ(on_path(slow.bin_dir(), [&] { return shown(ensure_runtime_running(slow.url(), quick)); }),
            "Ollama sa spustila, ale neodpovedá");
}

// ---- provider ----------------------------------------------------------------------

class ProviderAgainstStub : public WithPath {
 protected:
  // Only the address is set; the rest keeps its defaults. Autostart is on among them, which the
  // tests that expect a start rely on.
  static AiNastavenie at(const std::string& url) {
    AiNastavenie s;
    s.ollama_url = url;
    return s;
  }
  // Also checks on each use that a choice is whole: provider and model are both set or both empty,
  // and a reason is given exactly when they are empty.
  static std::string outcome(const ProviderChoice& c) {
    EXPECT_EQ(c.provider.empty(), !c.reason.empty());
    EXPECT_EQ(c.provider.empty(), c.model.empty());
    return c.available() ? c.provider + " " + c.model : c.reason;
  }
  std::string outcome_on(const std::string& path, const AiNastavenie& s) {
    return on_path(path, [&] { return outcome(resolve_ai_provider(s)); });
  }
};

TEST_F(ProviderAgainstStub, RefusedBeforeAnyRequest) {
  AiNastavenie s = at("http://127.0.0.1:1");
  s.provider = "apple";
  EXPECT_EQ(outcome_on(nothing(), s), "len na Macu s čipom M, iPhone a iPade");
  for (auto [url, host] : {std::pair{"http://192.168.1.50:11434", "192.168.1.50"}, {"http://WWW.Gpu.example/", "gpu.example"},
                           {"http://127.evil.example:11434", "127.evil.example"}}) {
    EXPECT_EQ(outcome_on(nothing(), at(url)),
              "Ollama na " + std::string(host) +
                  " je mimo tohto zariadenia — text e-mailov by odchádzal na iný počítač. Povoľ to v Nastavenia → AI, "
                  "alebo použi AI v zariadení.");
  }
}

TEST_F(ProviderAgainstStub, ResolutionTable) {
  OllamaStub running{{.models = {"gemma3:12b", "qwen3:8b"}}};
  ASSERT_TRUE(running.ok());
  std::string silent = "http://127.0.0.1:" + std::to_string(closed_port());

  AiNastavenie s = at(running.url());
  s.provider = "Apple";  // not the exact word: goes on to the runtime
  s.ollama_model = "gemma3:4b";
  EXPECT_EQ(outcome_on(nothing(), s), "ollama gemma3:12b");  // configured model missing: the first
  // With the configured model present it is chosen although it stands last, so the order of the
  // list matters only as a fallback.
  running.set_models({"gemma3:12b", "qwen3:8b", "gemma3:4b"});
  EXPECT_EQ(outcome_on(nothing(), s), "ollama gemma3:4b");
  running.set_models({});
  EXPECT_EQ(outcome_on(nothing(), s), "Ollama beží, ale nemá žiadny model — v Nastavenia → AI stiahni odporúčaný");

  // With nothing to start, the reason is the missing installation and not the failed connection.
  EXPECT_EQ(outcome_on(nothing(), at(silent)),
            "Ollama nie je nainštalovaná (ollama.com) — zadarmo, beží v zariadení");
  // A runtime that answers with a broken list is there: its answer is the reason.
  running.reply({.method = "GET", .path = "/api/tags", .status = 200, .raw = "<html>", .times = 1});
  EXPECT_TRUE(outcome_on(nothing(), s).starts_with(kUnreadable + " („")) << outcome_on(nothing(), s);

  // From here an executable is on PATH, so "not installed" is ruled out and only the setting or
  // the kind of address holds back a start.
  OllamaStub exe{{.models = {"qwen3:8b"}, .as_executable = true, .delay = 30}};
  ASSERT_TRUE(exe.ok());
  AiNastavenie off = at(silent);
  off.ollama_autostart = false;
  EXPECT_EQ(outcome_on(exe.bin_dir(), off), "Ollama nebeží (spusti ju alebo zapni automatické spúšťanie)");

  // Consented remote addresses and the bracketed IPv6 loopback are never autostarted.
  AiNastavenie remote = at("http://0.0.0.0:" + std::to_string(closed_port()));
  remote.suhlas_mimo_zariadenia = true;
  EXPECT_EQ(outcome_on(exe.bin_dir(), remote),
            "Ollama na " + remote.ollama_url +
                " neodpovedá (na tom počítači ju spusti s OLLAMA_HOST=0.0.0.0 a skontroluj sieť)");
  // No consent is set here: the IPv6 loopback passes as on the device, yet when silent it gets the
  // same text as a remote address.
  AiNastavenie v6 = at("http://[::1]:" + std::to_string(closed_port()));
  EXPECT_EQ(outcome_on(exe.bin_dir(), v6),
            "Ollama na " + v6.ollama_url +
                " neodpovedá (na tom počítači ju spusti s OLLAMA_HOST=0.0.0.0 a skontroluj sieť)");
}

TEST_F(ProviderAgainstStub, AutostartedRuntimeAnswersTheFirstTime) {
  // The stub listens a second after its start, so the one call has to start it, wait and read the
  // models before it chooses; the first one listed wins.
  OllamaStub exe{{.models = {"qwen3:8b", "gemma3:4b"}, .as_executable = true, .delay = 1}};
  ASSERT_TRUE(exe.ok());
  EXPECT_EQ(outcome_on(exe.bin_dir(), at(exe.url())), "ollama qwen3:8b");
}

// The address uses the name localhost, which needs no consent and may be autostarted. The text of
// the failed start reaches the user unchanged as the reason, the same as ensure_runtime_running
// gives.
TEST_F(ProviderAgainstStub, FailedStartIsTheReason) {
  EXPECT_EQ(outcome_on(unstartable(), at("http://localhost:" + std::to_string(closed_port()))),
            "ollama serve sa nespustil: chyba systému („Permission denied (os error 13)“)");
}

}  // namespace
}  // namespace tarvion

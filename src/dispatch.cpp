#include "dispatch.hpp"

#include <exception>

#include "app.hpp"
#include "argument_bounds.hpp"
#include "main_thread.hpp"
#include "profile_event.hpp"

namespace tarvion::app {

Failure failure_of(const CoreError& e) { return Failure(core_error_display(e), error_kind_wire(e.id)); }

// The reader's text stays as the command argument rules word it; the front end says it in
// Slovak by the kind.
Failure Args::bad_argument(std::string text) { return Failure(std::move(text), error_kind_wire(ErrorId::BadArgument)); }

const Json& Args::object() const {
  static const Json kEmpty = Json::object();
  return object_.is_object() ? object_ : kEmpty;
}

void CommandTable::add(std::string name, Run run, Handler handler) {
  if (name.size() > kMaxLength) std::abort();  // a programming error in a registration function
  by_length_[name.size()].push_back({std::move(name), run, std::move(handler)});
}

const Command* CommandTable::find(std::string_view name) const {
  if (name.size() > kMaxLength) return nullptr;
  for (const auto& c : by_length_[name.size()])
    if (c.name == name) return &c;
  return nullptr;
}

std::vector<std::string> CommandTable::names() const {
  std::vector<std::string> out;
  for (const auto& bucket : by_length_)
    for (const auto& c : bucket) out.push_back(c.name);
  return out;
}

namespace {

// A call's arguments and window, kept alive for as long as its task runs.
struct Pending {
  App& app;
  Call call;
};

Answer run_guarded(const Command& cmd, Pending& p) {
  if (auto refused = argument_refusal(p.call.cmd, p.call.args)) return std::unexpected(std::move(*refused));
  try {
    Args args(p.call.cmd, p.call.args);
    Invocation inv{p.app, args, p.call.window};
    return cmd.handler(inv);
  } catch (const std::exception& e) {
    return std::unexpected("úloha príkazu " + p.call.cmd + " skončila neočakávane: " + e.what());
  } catch (...) {
    return std::unexpected("úloha príkazu " + p.call.cmd + " skončila neočakávane");
  }
}

void run_command(App& app, const Command& cmd, Call call) {
  if (cmd.run == Run::Sync) {
    Pending p{app, std::move(call)};
    Answer a = run_guarded(cmd, p);
    tell_profile_saves(app);
    p.call.respond(a);
    return;
  }
  auto p = std::make_shared<Pending>(Pending{app, std::move(call)});
  const Command* c = &cmd;  // tables live as long as the App
  bool started = app.pool.submit([p, c] {
    Answer a = run_guarded(*c, *p);
    tell_profile_saves(p->app);
    post_to_main([p, a = std::move(a)] {
      p->call.respond(a);
      p->app.heap.after_answer();
    });
  });
  if (!started) p->call.respond(std::unexpected("úlohu príkazu " + p->call.cmd + " sa nepodarilo spustiť"));
}

}  // namespace

void dispatch(App& app, Call call) {
  if (call.cmd.starts_with("plugin:")) {
    if (!shell::find_grant(app.config, call.cmd)) {
      call.respond(std::unexpected("Command " + call.cmd + " not allowed by ACL"));
      return;
    }
    if (const Command* c = app.plugins.find(call.cmd)) return run_command(app, *c, std::move(call));
    call.respond(std::unexpected("Command " + call.cmd + " not found"));
    return;
  }
  if (const Command* c = app.commands.find(call.cmd)) return run_command(app, *c, std::move(call));
  call.respond(std::unexpected("Command " + call.cmd + " not found"));
}

std::expected<std::pair<std::string, Json>, std::string> read_envelope(std::string_view text) {
  auto parsed = json::parse_value(text);
  if (!parsed) return std::unexpected("neplatné volanie: " + json::error_text(parsed.error()));
  const Json& j = *parsed;
  if (!j.is_object()) return std::unexpected("neplatné volanie: očakáva sa objekt JSON");
  const Json* cmd = json::find_arg(j, "cmd");
  if (!cmd || !cmd->is_string()) return std::unexpected("neplatné volanie: chýba názov príkazu");
  const Json* args = json::find_arg(j, "args");
  Json a = !args || args->is_null() ? Json::object() : *args;
  return std::make_pair(cmd->get<std::string>(), std::move(a));
}

std::string answer_text(const Answer& answer) {
  // The envelope is written around the value's own text, the bytes {"ok": value} would
  // give: putting the value into an envelope object first copied all of it (a synced
  // folder's page of rows), on the main thread.
  if (answer) return "{\"ok\":" + json_text(*answer) + "}";
  const Failure& f = answer.error();
  std::string out = "{\"error\":" + json_text(Json(static_cast<const std::string&>(f)));
  if (!f.kind.empty()) out += ",\"kind\":" + json_text(Json(std::string(f.kind)));
  return out + "}";
}

}  // namespace tarvion::app

#include "dispatch.hpp"

#include <cstdio>
#include <exception>
#include <ostream>

#include "app.hpp"
#include "argument_bounds.hpp"
#include "main_thread.hpp"
#include "profile_event.hpp"
#include "tls/tls_failure.hpp"

namespace tarvion::app {

Failure failure_of(const CoreError& e) {
  ShownError shown = shown_error(e);
  return Failure{shown.id, std::move(shown.text)};
}

Failure failure_from(ErrorId kind, std::string_view outside) { return Failure{kind, error_kind_text(kind, outside)}; }

void PrintTo(const Failure& f, std::ostream* os) { *os << error_kind_wire(f.kind) << ": " << f.text; }

// The reader's words are Tarvion's own (what and where), so they belong to the sentence,
// not to a quote of someone else's.
Failure Args::bad_argument(std::string text) {
  return Failure{ErrorId::BadArgument, error_kind_explained(ErrorId::BadArgument, text)};
}

std::string Args::owner() const { return "príkazu „" + outside_words(command_) + "“"; }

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

// A fault of the program's own is kept where it can be read.
void tell_program_fault(std::string_view cmd, const Answer& a) {
  if (!a)
    if (std::string line = program_fault_line(cmd, a.error()); !line.empty()) std::fputs(line.c_str(), stderr);
}

// A call's arguments and window, kept alive for as long as its task runs.
struct Pending {
  App& app;
  Call call;
};

// `after` receives the work the handler left for after its answer.
Answer run_guarded(const Command& cmd, Pending& p, std::function<void()>& after) {
  if (auto refused = argument_refusal(p.call.cmd, p.call.args))
    return std::unexpected(Args::bad_argument(std::move(*refused)));
  try {
    Args args(p.call.cmd, p.call.args);
    Invocation inv{p.app, args, p.call.window};
    Answer a = cmd.handler(inv);
    after = std::move(inv.after);
    return a;
  } catch (const std::exception& e) {
    return refuse_filled(ErrorId::CommandCrashed, {p.call.cmd}, e.what());
  } catch (...) {
    return refuse_filled(ErrorId::CommandCrashed, {p.call.cmd});
  }
}

// The follow-up of an answered call; one that throws ends quietly, as it has no caller
// left to tell. At shutdown the pool refuses it and it is dropped unrun. What it used is
// given back a second after it ends, as after an answer.
void start_after(App& app, std::function<void()> after) {
  if (!after) return;
  app.heap.call_started();
  const bool started = app.pool.submit([&app, alive = app.alive(), after = std::move(after)]() mutable {
    try {
      after();
    } catch (...) {
    }
    after = nullptr;  // what the follow-up holds goes before the heap is given back
    post_to_main([&app, alive] {
      if (!alive.expired()) app.heap.after_answer();
    });
  });
  if (!started) app.heap.after_answer();  // dropped unrun
}

// What an answered call held besides its responder and window (its arguments, its answer:
// a long list's is hundreds of megabytes) is let go on the pool. Freed on the main thread it
// held every other answer, and the window, for as long as the free took. The heap counts
// the call in flight until then. Its follow-up starts only once that is done: allocating
// beside the free (a sync's follow-up), it left its blocks among the freed ones, and 40 MiB
// of a cached 100,000-row sync's answer stayed resident for good.
void let_go(App& app, std::shared_ptr<Pending> p, Answer a, std::string text, std::function<void()> after) {
  const bool started = app.pool.submit([&app, alive = app.alive(), p = std::move(p), a = std::move(a),
                                        text = std::move(text), after = std::move(after)]() mutable {
    a = Json();
    std::string().swap(text);
    p = nullptr;
    post_to_main([&app, alive, after = std::move(after)]() mutable {
      if (alive.expired()) return;
      start_after(app, std::move(after));
      app.heap.after_answer();
    });
  });
  if (!started) app.heap.after_answer();  // at shutdown: let go here, as the task was dropped
}

void run_command(App& app, const Command& cmd, Call call) {
  if (cmd.run == Run::Sync) {
    Pending p{app, std::move(call)};
    std::function<void()> after;
    Answer a = run_guarded(cmd, p, after);
    tell_profile_saves(app);
    p.call.respond(a);
    start_after(app, std::move(after));
    return;
  }
  auto p = std::make_shared<Pending>(Pending{app, std::move(call)});
  const Command* c = &cmd;  // tables live as long as the App
  bool started = app.pool.submit([p, c, alive = app.alive()] {
    std::function<void()> after;
    Answer a = run_guarded(*c, *p, after);
    tell_profile_saves(p->app);
    std::string text;
    if (p->call.respond_text) {
      tell_program_fault(p->call.cmd, a);
      text = answer_text(a);
      a = Json();
    }
    post_to_main([p, alive, a = std::move(a), text = std::move(text), after = std::move(after)]() mutable {
      if (alive.expired()) return;  // nobody is left to answer
      // The responders and the window are the transport's, let go where they were made.
      Responder respond = std::move(p->call.respond);
      TextResponder respond_text = std::move(p->call.respond_text);
      std::shared_ptr<shell::WebWindow> window = std::move(p->call.window);
      if (respond_text) {
        respond_text(text);
      } else {
        respond(a);
      }
      App& app = p->app;
      let_go(app, std::move(p), std::move(a), std::move(text), std::move(after));
    });
  });
  if (started) {
    app.heap.call_started();
  } else {
    p->call.respond(refuse_filled(ErrorId::CommandNotStarted, {p->call.cmd}));
  }
}

}  // namespace

std::string program_fault_line(std::string_view cmd, const Failure& f) {
  if (error_kind_of(f.kind) != ErrorKind::ProgramFault) return {};
  return "tarvion: chyba programu v príkaze „" + outside_words(cmd) + "“ (" + std::string(error_kind_wire(f.kind)) +
         "): " + f.text + "\n";
}

void dispatch(App& app, Call call) {
  // Answered on the main thread (a refusal, a synchronous command), the text is written here.
  if (call.respond_text && !call.respond)
    call.respond = [send = call.respond_text](const Answer& a) {
      std::string text = answer_text(a);
      send(text);
    };
  // Whichever road answers the call, a fault of the program's own is kept where it can be read.
  call.respond = [respond = std::move(call.respond), cmd = call.cmd](const Answer& a) {
    tell_program_fault(cmd, a);
    respond(a);
  };
  if (call.cmd.starts_with("plugin:")) {
    if (!shell::find_grant(app.config, call.cmd)) {
      call.respond(std::unexpected(failure_from(ErrorId::CommandNotAllowed, call.cmd)));
      return;
    }
    if (const Command* c = app.plugins.find(call.cmd)) return run_command(app, *c, std::move(call));
    call.respond(std::unexpected(failure_from(ErrorId::UnknownCommand, call.cmd)));
    return;
  }
  if (const Command* c = app.commands.find(call.cmd)) return run_command(app, *c, std::move(call));
  call.respond(std::unexpected(failure_from(ErrorId::UnknownCommand, call.cmd)));
}

std::expected<std::pair<std::string, Json>, Failure> read_envelope(std::string_view text) {
  auto parsed = json::parse_value(text);
  if (!parsed)
    return std::unexpected(Args::bad_argument("volanie nie je platný JSON (" + json::error_text(parsed.error()) + ")"));
  Json& j = *parsed;
  if (!j.is_object()) return std::unexpected(Args::bad_argument("volanie má byť objekt JSON"));
  const Json* cmd = json::find_arg(j, "cmd");
  if (!cmd || !cmd->is_string()) return std::unexpected(Args::bad_argument("volaniu chýba názov príkazu „cmd“"));
  // The arguments are moved out of the parsed call, never copied: a large one (an address
  // the page passes on unchecked) would otherwise be held twice more.
  Json* args = const_cast<Json*>(json::find_arg(j, "args"));  // inside `j`, which is ours
  Json a = !args || args->is_null() ? Json::object() : std::move(*args);
  return std::make_pair(cmd->get<std::string>(), std::move(a));
}

namespace {

// Marks the binary value that holds written JSON text.
constexpr std::uint64_t kWrittenJson = 0x74;

const Json::binary_t* written_bytes(const Json& value) {
  if (!value.is_binary()) return nullptr;
  const auto& b = value.get_binary();
  return b.has_subtype() && b.subtype() == kWrittenJson ? &b : nullptr;
}

}  // namespace

Json written_json(std::vector<std::uint8_t> text) { return Json::binary(std::move(text), kWrittenJson); }

void name_failure(Json& into, ErrorId id) {
  // A kind of None cannot be built on purpose; should one come, the wire still names one.
  if (id == ErrorId::None) id = ErrorId::CommandCrashed;
  into["kind"] = std::string(error_kind_name(error_kind_of(id)));
  into["text_id"] = std::string(error_kind_wire(id));
}

std::string answer_text(const Answer& answer) {
  // The envelope is written around the value's own text, the bytes {"ok": value} would
  // give: putting the value into an envelope object first copied all of it (a synced
  // folder's page of rows), on the main thread.
  if (answer) {
    if (const auto* bytes = written_bytes(*answer)) {
      std::string out;
      out.reserve(bytes->size() + 7);
      out += "{\"ok\":";
      out.append(reinterpret_cast<const char*>(bytes->data()), bytes->size());
      out += '}';
      return out;
    }
    return "{\"ok\":" + json_text(*answer) + "}";
  }
  const Failure& f = answer.error();
  // A kind of None cannot be built on purpose; should one come, the wire still names one.
  Json out{{"error", f.text}};
  name_failure(out, f.kind);
  return json_text(out);
}

}  // namespace tarvion::app

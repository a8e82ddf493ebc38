// Command dispatch: one table from command name to (synchronous or asynchronous,
// handler), independent of the transport. The native window and the browser mode are
// two thin transports that hand every call to `dispatch`.
//
// A call carries a name and one JSON object of named arguments and gets exactly one
// answer: a JSON value, or an error text that the front end shows unchanged.
// Synchronous commands run on the main thread inside `dispatch`, so only those that touch
// neither the store nor the network are: a read of the store there waits for as long as a
// write or a long list holds it, and the window with it. Asynchronous ones run on the
// blocking pool and their answers come back to the main thread. Names beginning
// with "plugin:" belong to the shell's plugins and pass the permission table first.
#pragma once

#include <array>
#include <expected>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/core_error.hpp"
#include "base/json_read.hpp"

namespace tarvion::shell {
class WebWindow;
}

namespace tarvion::app {

class App;

using Json = json::Value;  // nlohmann::ordered_json

// An answer's error: the kind the front end decides on (a row of the table of error kinds,
// base/error_kinds.def) and the text it shows unchanged. A text alone does not make one, so
// every place that fails names its kind and none can be dropped on the way to the wire.
struct Failure {
  ErrorId kind = ErrorId::CommandCrashed;
  std::string text;
  friend bool operator==(const Failure&, const Failure&) = default;
};

// A failure as gtest prints it: its row's id and its text.
void PrintTo(const Failure& f, std::ostream* os);

// The row's own sentence and step, with the outside words quoted after them.
Failure failure_from(ErrorId kind, std::string_view outside = {});
// The row's sentence with its "{}" filled in order (error_kind_filled), the outside words
// quoted after its step.
inline std::unexpected<Failure> refuse_filled(ErrorId kind, std::initializer_list<std::string_view> fill = {},
                                              std::string_view outside = {}) {
  return std::unexpected(Failure{kind, error_kind_filled(kind, fill, outside)});
}

// A core error as the command answers it: its display text and its kind.
Failure failure_of(const CoreError& e);
inline std::unexpected<Failure> failed(const CoreError& e) { return std::unexpected(failure_of(e)); }

// A value, or the error answered to the front end.
using Answer = std::expected<Json, Failure>;

// The named arguments of one call, read by the strict JSON rules with the dispatch's
// texts (the row's sentence, then "argument „{key}“ príkazu „{command}“ má byť …"). Commands
// read them in the
// order of their table row; the first failing argument ends the call.
class Args {
 public:
  Args(std::string_view command, const Json& object) : command_(command), object_(object) {}

  // T is any type the JSON reader knows (texts, integers, bool, lists, maps, records).
  // A failure is of the kind "zly_argument".
  template <class T>
  std::expected<T, Failure> required(std::string_view key) const {
    auto r = json::arg<T>(object(), command_, key);
    if (!r) return std::unexpected(bad_argument(std::move(r.error())));
    return std::move(*r);
  }

  // A missing key or null gives nullopt.
  template <class T>
  std::expected<std::optional<T>, Failure> optional(std::string_view key) const {
    auto r = json::arg<std::optional<T>>(object(), command_, key);
    if (!r) return std::unexpected(bad_argument(std::move(r.error())));
    return std::move(*r);
  }

  // The argument as it came, unread (nullptr when missing), for values whose shape the
  // command checks itself.
  const Json* raw(std::string_view key) const { return json::find_arg(object(), key); }

  std::string_view command() const { return command_; }
  // "príkazu „name“", as the reader's texts name the command a refused argument belongs to.
  std::string owner() const;
  // `text` is the reader's own Slovak phrase of what and where (json::invalid_args).
  static Failure bad_argument(std::string text);
  // Every call's arguments as one object; anything else reads as no arguments.
  const Json& object() const;

 private:
  std::string_view command_;
  const Json& object_;
};

// What a running command has at hand.
struct Invocation {
  App& app;
  const Args& args;
  // The web-view window the call came from; empty for a browser page.
  std::shared_ptr<shell::WebWindow> window;
  // Work the handler leaves for after its answer: started on the blocking pool once the
  // answer has been handed to the transport, so whatever it tells the page comes later.
  std::function<void()> after;
};

enum class Run { Sync, Async };
using Handler = std::function<Answer(Invocation&)>;

struct Command {
  std::string name;
  Run run;
  Handler handler;
};

// Names are found by exact, case-sensitive comparison of whole byte strings, only
// among the names of the same length; the lookup allocates nothing.
class CommandTable {
 public:
  void add(std::string name, Run run, Handler handler);
  const Command* find(std::string_view name) const;
  std::vector<std::string> names() const;

 private:
  static constexpr size_t kMaxLength = 64;
  std::array<std::vector<Command>, kMaxLength + 1> by_length_;
};

using Responder = std::function<void(const Answer&)>;
// Gets the answer's wire text (answer_text); it may take the text.
using TextResponder = std::function<void(std::string&)>;

struct Call {
  std::string cmd;
  Json args;  // an object; anything else reads as no arguments
  std::shared_ptr<shell::WebWindow> window;
  Responder respond;
  // Set instead of `respond` by a transport that sends the text: an asynchronous command's
  // text is written on the thread that ran it, and the text and the value are freed off the
  // main thread, which only hands the text on (a long list's is hundreds of megabytes).
  TextResponder respond_text;
};

// Main thread only. Answers the call exactly once, also when a handler throws. A failure
// that is Tarvion's own (ErrorKind::ProgramFault) is also written to stderr
// (program_fault_line), where a report of it finds the command it came from.
void dispatch(App& app, Call call);

// "tarvion: chyba programu v príkaze „CMD“ (ID): TEXT" for a failure of the program's own
// kind; empty for every other failure.
std::string program_fault_line(std::string_view cmd, const Failure& f);

// The request envelope {"cmd": NAME, "args": {...}} of both transports, parsed by the
// strict syntax rules (a repeated argument key stays visible to the record readers).
std::expected<std::pair<std::string, Json>, Failure> read_envelope(std::string_view text);

// A value already written as JSON text (a long list written row by row, with no document
// in between); answer_text puts its bytes into the envelope as they stand. Only an answer
// carries one.
Json written_json(std::vector<std::uint8_t> text);

// {"ok":VALUE} or {"error":TEXT,"kind":KIND,"text_id":ID}: KIND one of the few a caller branches
// on (error_kind_of), ID the row of the catalogue the text was made from.
std::string answer_text(const Answer& answer);
// The kind and the row's id of a failure, named as a failed answer names them, for a failure
// listed inside an answer's value: {"kind": KIND, "text_id": ID} added to `into`.
void name_failure(Json& into, ErrorId id);

}  // namespace tarvion::app

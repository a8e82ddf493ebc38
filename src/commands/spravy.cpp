// Message commands: the seen and flagged marks and the move of one message, the bulk
// action over many, and emptying a folder.
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "app.hpp"
#include "commands/commands.hpp"
#include "commands/mailbox_answer.hpp"
#include "commands/mailbox_instance.hpp"
#include "mail/akcie.hpp"

namespace tarvion::json {

// Reads the arguments of the message commands, hands them to the mail actions together with the
// store and the mailbox server, and answers null or a count. The marks and the move take their
// account, folder and UID through one_message, while bulk gets a list of MessageRef values, which
// this record lets the argument reader build from JSON. Arguments are read one after another and
// the first that fails ends the call, so no action starts on a partly read call.
template <>
struct Record<MessageRef> {
  static constexpr std::string_view name = "Ref";
  static constexpr auto members = std::tuple{req("account_id", &MessageRef::account_id),
                                             req("folder", &MessageRef::folder), req("uid", &MessageRef::uid)};
};

}  // namespace tarvion::json

namespace tarvion::app {

namespace {

Answer null_or_error(const Status& st) {
  if (!st) return failed(st.error());
  return Json(nullptr);
}

// A count of 0 is an answer and not an error: the test asks whether the result holds a value, not
// what the value is.
Answer count_or_error(const Result<uint32_t>& n) {
  if (!n) return failed(n.error());
  return Json(*n);
}

// The store and the `accountId`, `folder` and `uid` arguments of a one-message command.
struct OneMessage {
  FolderArgs at;
  uint32_t uid = 0;
};
// The folder arguments are read before the UID, so a call that lacks both is told about the folder
// arguments.
std::expected<OneMessage, Failure> one_message(Invocation& inv) {
  auto at = folder_args(inv);
  if (!at) return std::unexpected(at.error());
  auto uid = inv.args.required<uint32_t>("uid");
  if (!uid) return std::unexpected(uid.error());
  return OneMessage{std::move(*at), *uid};
}

// set_seen and set_flagged: one message and one truth value under `key`.
using MarkAction = Status (*)(const Store&, MailServer&, std::string_view, std::string_view, uint32_t, bool);
void add_mark_command(CommandTable& t, std::string name, std::string key, MarkAction act) {
  // The handler owns its copy of `key`, as it runs long after add_mark_command has returned.
  t.add(std::move(name), Run::Async, [key = std::move(key), act](Invocation& inv) -> Answer {
    auto m = one_message(inv);
    if (!m) return std::unexpected(m.error());
    auto on = inv.args.required<bool>(key);
    if (!on) return std::unexpected(on.error());
    return null_or_error(act(m->at.store, real_mailbox_ops().server, m->at.id, m->at.folder, m->uid, *on));
  });
}

}  // namespace

void register_message_commands(CommandTable& t) {
  add_mark_command(t, "set_seen", "seen", set_seen);
  add_mark_command(t, "set_flagged", "flagged", set_flagged);
  t.add("move_message", Run::Async, [](Invocation& inv) -> Answer {
    auto m = one_message(inv);
    if (!m) return std::unexpected(m.error());
    auto target = inv.args.required<std::string>("target");
    if (!target) return std::unexpected(target.error());
    return null_or_error(move_message(m->at.store, real_mailbox_ops().server, m->at.id, m->at.folder, m->uid, *target));
  });
  t.add("bulk", Run::Async, with_store([](Invocation& inv, const Store& store) -> Answer {
    auto refs = inv.args.required<std::vector<MessageRef>>("refs");
    if (!refs) return std::unexpected(refs.error());
    auto action = inv.args.required<std::string>("action");
    if (!action) return std::unexpected(action.error());
    // Required whatever the action is: a call without the map is refused before bulk runs.
    auto targets = inv.args.required<std::map<std::string, std::string>>("targets");
    if (!targets) return std::unexpected(targets.error());
    return count_or_error(bulk(store, real_mailbox_ops().server, *refs, *action, *targets));
  }));
  t.add("empty_folder", Run::Async, [](Invocation& inv) -> Answer {
    auto at = folder_args(inv);
    if (!at) return std::unexpected(at.error());
    auto permanent = inv.args.required<bool>("permanent");
    if (!permanent) return std::unexpected(permanent.error());
    // The test stops only a failed read; what was read goes on to empty_folder as it is.
    auto trash = inv.args.optional<std::string>("trash");
    if (!trash) return std::unexpected(trash.error());
    return count_or_error(empty_folder(at->store, real_mailbox_ops().server, at->id, at->folder, *permanent, *trash));
  });
}

}  // namespace tarvion::app

// The outbox commands: send_later, outbox_list, outbox_cancel, outbox_message, outbox_send_now and
// outbox_keep_sent; the work is mail/outbox_queue's.
#include "app.hpp"
#include "commands/commands.hpp"
#include "commands/send.hpp"
#include "commands/store_command.hpp"
#include "mail/outbox_queue.hpp"
#include "mail/outgoing_json.hpp"

namespace tarvion::app {

void register_outbox_commands(CommandTable& t) {
  t.add("send_later", Run::Async, with_store([](Invocation& inv, const Store& store) -> Answer {
    // The arguments are read one after another and the first that fails is the answer, so
    // send_later runs only once all four have been read.
    auto id = inv.args.required<std::string>("accountId");
    if (!id) return std::unexpected(id.error());
    auto message = inv.args.required<Outgoing>("message");
    if (!message) return std::unexpected(message.error());
    // The test that follows catches a sentFolder that could not be read; an absent one passes it
    // and reaches send_later as an empty optional.
    auto folder = inv.args.optional<std::string>("sentFolder");
    if (!folder) return std::unexpected(folder.error());
    auto at = inv.args.required<std::string>("sendAt");
    if (!at) return std::unexpected(at.error());
    auto entry = send_later(store, *id, *message, *folder, *at);
    if (!entry) return failed(entry.error());
    return Json(*entry);
  }));
  t.add("outbox_list", Run::Async, with_store([](Invocation&, const Store& store) -> Answer {
    return value_answer(outbox_list(store));
  }));
  // The message of an entry, or null when it does not read.
  auto message_answer = [](const Result<std::optional<Outgoing>>& message) -> Answer {
    // The outer result must be tested before the optional inside it is touched: a failure becomes
    // the error answer, a success without a message becomes null.
    if (!message) return failed(message.error());
    if (!*message) return Json(nullptr);
    // serialize_outgoing yields text, while the answer is a JSON value, so the text is parsed
    // back.
    return json::Value::parse(serialize_outgoing(**message));
  };
  // message_answer is captured by copy, because the handler stays in the table after this function
  // and its locals are gone.
  t.add("outbox_cancel", Run::Async, with_store([message_answer](Invocation& inv, const Store& store) -> Answer {
    auto id = inv.args.required<int64_t>("id");
    if (!id) return std::unexpected(id.error());
    return message_answer(outbox_cancel(store, *id));
  }));
  t.add("outbox_message", Run::Async, with_store([message_answer](Invocation& inv, const Store& store) -> Answer {
    auto id = inv.args.required<int64_t>("id");
    if (!id) return std::unexpected(id.error());
    return message_answer(outbox_message(store, *id));
  }));
  t.add("outbox_send_now", Run::Async, with_store([](Invocation& inv, const Store& store) -> Answer {
    auto id = inv.args.required<int64_t>("id");
    if (!id) return std::unexpected(id.error());
    // The services record is built for each call. A success need not mean that all went well:
    // sent_answer turns a notice or an uncertain delivery into an object, and anything else into
    // null.
    auto sent = outbox_send_now(store, *id, real_outbox_services());
    if (!sent) return failed(sent.error());
    return sent_answer(*sent);
  }));
  t.add("outbox_keep_sent", Run::Async, with_store([](Invocation& inv, const Store& store) -> Answer {
    auto id = inv.args.required<int64_t>("id");
    if (!id) return std::unexpected(id.error());
    // Takes the same services and gives the same shape of answer as outbox_send_now, so a caller
    // can read both alike.
    auto kept = outbox_keep_sent(store, *id, real_outbox_services());
    if (!kept) return failed(kept.error());
    return sent_answer(*kept);
  }));
}

}  // namespace tarvion::app

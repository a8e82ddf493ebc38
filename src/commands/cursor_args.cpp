#include "commands/cursor_args.hpp"

#include <string>

namespace tarvion::app {

std::expected<std::optional<ListCursor>, Failure> cursor_args(const Args& args) {
  auto date = args.optional<std::string>("afterDate");
  if (!date) return std::unexpected(date.error());
  auto uid = args.optional<uint32_t>("afterUid");
  if (!uid) return std::unexpected(uid.error());
  if (date->has_value() != uid->has_value())
    return refuse(ErrorId::BadArgument, "afterDate a afterUid patria k sebe: chýba " +
                                            std::string(date->has_value() ? "afterUid" : "afterDate"));
  if (!*date) return std::optional<ListCursor>();
  return std::optional<ListCursor>(ListCursor{std::move(**date), **uid});
}

std::expected<std::optional<InboxCursor>, Failure> inbox_cursor_args(const Args& args) {
  auto row = cursor_args(args);
  if (!row) return std::unexpected(row.error());
  auto account = args.optional<std::string>("afterAccount");
  if (!account) return std::unexpected(account.error());
  if (row->has_value() != account->has_value())
    return refuse(ErrorId::BadArgument, "afterAccount patrí k afterDate a afterUid: chýba " +
                                            std::string(account->has_value() ? "afterDate" : "afterAccount"));
  if (!*row) return std::optional<InboxCursor>();
  return std::optional<InboxCursor>(InboxCursor{std::move((*row)->date), std::move(**account), (*row)->uid});
}

}  // namespace tarvion::app

#include "commands/cursor_args.hpp"

#include <string>

namespace tarvion::app {

namespace {

// A cursor's part without the others, worded as the reader words a missing argument.
std::string missing_partner(const Args& args, std::string_view missing, std::string_view why) {
  return "chýba argument „" + std::string(missing) + "“ " + args.owner() + ": " + std::string(why);
}

}  // namespace

std::expected<std::optional<ListCursor>, Failure> cursor_args(const Args& args) {
  auto date = args.optional<std::string>("afterDate");
  if (!date) return std::unexpected(date.error());
  auto uid = args.optional<uint32_t>("afterUid");
  if (!uid) return std::unexpected(uid.error());
  if (date->has_value() != uid->has_value())
    return std::unexpected(Args::bad_argument(
        missing_partner(args, date->has_value() ? "afterUid" : "afterDate", "„afterDate“ a „afterUid“ patria k sebe")));
  if (!*date) return std::optional<ListCursor>();
  return std::optional<ListCursor>(ListCursor{std::move(**date), **uid});
}

std::expected<std::optional<InboxCursor>, Failure> inbox_cursor_args(const Args& args) {
  auto row = cursor_args(args);
  if (!row) return std::unexpected(row.error());
  auto account = args.optional<std::string>("afterAccount");
  if (!account) return std::unexpected(account.error());
  if (row->has_value() != account->has_value())
    return std::unexpected(Args::bad_argument(missing_partner(args, account->has_value() ? "afterDate" : "afterAccount",
                                                              "„afterAccount“ patrí k „afterDate“ a „afterUid“")));
  if (!*row) return std::optional<InboxCursor>();
  return std::optional<InboxCursor>(InboxCursor{std::move((*row)->date), std::move(**account), (*row)->uid});
}

}  // namespace tarvion::app

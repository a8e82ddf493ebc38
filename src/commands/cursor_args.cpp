/*
 * Turns the loose paging arguments of a command into typed cursors, refusing combinations that
 * name no single place. row_args reads a date and UID as a pair, inbox_row_args adds the account
 * to it, and page_of applies either reader to both sides of a page and picks the direction. Absent
 * arguments are no error: they come back as an empty optional, apart from the failure that a bad
 * or half-given cursor yields.
 */
#include "commands/cursor_args.hpp"

#include <string>
#include <utility>
#include <vector>

namespace tarvion::app {

namespace {

// A cursor's part without the others, worded as the reader words a missing argument.
std::string missing_partner(const Args& args, std::string_view missing, std::string_view why) {
  return "chýba argument „" + std::string(missing) + "“ " + args.owner() + ": " + std::string(why);
}

std::string in_quotes(std::string_view key) { return "„" + std::string(key) + "“"; }

// The row on one side of a page (`side` "after" or "before"): its Date with its Uid, or
// neither.
std::expected<std::optional<ListCursor>, Failure> row_args(const Args& args, std::string_view side) {
  // The side is the prefix of the argument names: "after" reads afterDate and afterUid, "top"
  // reads topDate and topUid.
  const std::string date_key = std::string(side) + "Date", uid_key = std::string(side) + "Uid";
  auto date = args.optional<std::string>(date_key);
  if (!date) return std::unexpected(date.error());
  auto uid = args.optional<uint32_t>(uid_key);
  if (!uid) return std::unexpected(uid.error());
  // Both or neither: with afterDate given and afterUid absent, the refusal names afterUid as the
  // missing one, and the other way round.
  if (date->has_value() != uid->has_value())
    return std::unexpected(
        Args::bad_argument(missing_partner(args, date->has_value() ? uid_key : date_key,
                                           in_quotes(date_key) + " a " + in_quotes(uid_key) + " patria k sebe")));
  if (!*date) return std::optional<ListCursor>();
  return std::optional<ListCursor>(ListCursor{std::move(**date), **uid});
}

// The same with its Account as well, since a UID names a message of one account only.
std::expected<std::optional<InboxCursor>, Failure> inbox_row_args(const Args& args, std::string_view side) {
  auto row = row_args(args, side);
  if (!row) return std::unexpected(row.error());
  const std::string date_key = std::string(side) + "Date", account_key = std::string(side) + "Account";
  auto account = args.optional<std::string>(account_key);
  if (!account) return std::unexpected(account.error());
  // row_args has already made sure that the date and UID come together, so comparing the account
  // with the row covers all three. An account without a row is told that its Date is missing.
  if (row->has_value() != account->has_value())
    return std::unexpected(Args::bad_argument(missing_partner(
        args, account->has_value() ? date_key : account_key,
        in_quotes(account_key) + " patrí k " + in_quotes(date_key) + " a " + in_quotes(std::string(side) + "Uid"))));
  if (!*row) return std::optional<InboxCursor>();
  return std::optional<InboxCursor>(InboxCursor{std::move((*row)->date), std::move(**account), (*row)->uid});
}

// A page starts at one place: the row above it, the row below it or the list's oldest end.
template <class Cursor, class ReadRow>
std::expected<ListPage<Cursor>, Failure> page_of(const Args& args, ReadRow read_row) {
  auto after = read_row(args, "after");
  if (!after) return std::unexpected(after.error());
  auto before = read_row(args, "before");
  if (!before) return std::unexpected(before.error());
  auto oldest = args.optional<bool>("oldest");
  if (!oldest) return std::unexpected(oldest.error());
  // An explicit oldest: false counts the same as leaving it out, so it does not clash with a
  // cursor.
  const bool from_oldest = oldest->value_or(false);
  std::vector<std::string> given;
  if (*after) given.push_back(in_quotes("afterDate"));
  if (*before) given.push_back(in_quotes("beforeDate"));
  if (from_oldest) given.push_back(in_quotes("oldest"));
  // The names are joined with commas and a final " a ": all three given read „afterDate“,
  // „beforeDate“ a „oldest“, and two read „afterDate“ a „oldest“.
  if (given.size() > 1) {
    std::string names = given[0];
    for (size_t i = 1; i < given.size(); ++i) names += (i + 1 == given.size() ? " a " : ", ") + given[i];
    return std::unexpected(Args::bad_argument("argumenty " + names + " " + args.owner() +
                                              " sa vylučujú: stránka sa číta od jedného miesta"));
  }
  // At most one place is left by now. Towards::newer with a row means the page above it, and
  // without a row the list's oldest end.
  if (*before) return ListPage<Cursor>{Towards::newer, std::move(*before)};
  if (from_oldest) return ListPage<Cursor>{Towards::newer, std::nullopt};
  // With nothing given, after is empty, and Towards::older without a row is the first page.
  return ListPage<Cursor>{Towards::older, std::move(*after)};
}

}  // namespace

std::expected<std::optional<ListCursor>, Failure> cursor_args(const Args& args) { return row_args(args, "after"); }

std::expected<std::optional<BandEnds>, Failure> band_args(const Args& args) {
  auto top = row_args(args, "top");
  if (!top) return std::unexpected(top.error());
  auto low = row_args(args, "low");
  if (!low) return std::unexpected(low.error());
  // Each end is already a whole date and UID pair or absent, so only a band with one end can fail
  // here; topDate and topUid alone are refused with lowDate named as missing.
  if (top->has_value() != low->has_value())
    return std::unexpected(Args::bad_argument(
        missing_partner(args, top->has_value() ? "lowDate" : "topDate", "prvý a posledný riadok pásu patria k sebe")));
  if (!*top) return std::optional<BandEnds>();
  return std::optional<BandEnds>(BandEnds{std::move(**top), std::move(**low)});
}

std::expected<ListPage<ListCursor>, Failure> page_args(const Args& args) { return page_of<ListCursor>(args, row_args); }

std::expected<ListPage<InboxCursor>, Failure> inbox_page_args(const Args& args) {
  return page_of<InboxCursor>(args, inbox_row_args);
}

}  // namespace tarvion::app

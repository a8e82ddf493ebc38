// Small pieces shared by the mailbox command families: the store of the call with its
// folder arguments.
#pragma once

#include <expected>
#include <string>
#include <utility>

#include "app.hpp"
#include "dispatch.hpp"
#include "commands/store_command.hpp"
#include "store/store.hpp"

namespace tarvion::app {

// The store and the `accountId` and `folder` arguments, read in that order.
struct FolderArgs {
  Store store;
  std::string id;
  std::string folder;
};
inline std::expected<FolderArgs, Failure> folder_args(Invocation& inv) {
  auto store = inv.app.store();
  if (!store) return std::unexpected(store.error());
  auto id = inv.args.required<std::string>("accountId");
  if (!id) return std::unexpected(id.error());
  auto folder = inv.args.required<std::string>("folder");
  if (!folder) return std::unexpected(folder.error());
  return FolderArgs{*store, *id, *folder};
}

}  // namespace tarvion::app

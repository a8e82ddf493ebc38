#include "mail/akcie.hpp"

#include <algorithm>
#include <cstdio>
#include <tuple>

#include "base/ascii.hpp"
#include "mail/imap_client_folders.hpp"
#include "store/accounts.hpp"
#include "store/store_messages.hpp"

namespace tarvion {

namespace {

constexpr std::string_view kInbox = "INBOX";
constexpr std::string_view kTrash = "Trash";

std::optional<std::string> target_of(const std::map<std::string, std::string>& targets, const Account& a,
                                     std::string_view role) {
  if (targets.empty()) return std::nullopt;
  auto it = targets.find(a.id + ":" + std::string(role));
  if (it == targets.end()) return std::nullopt;
  return it->second;
}

// Where a moving action sends the group's messages, and whether a target equal to the
// group's own folder means there is nothing to do.
struct MoveTarget {
  std::string folder;
  bool skip_same = false;
};

Result<MoveTarget> move_target(MailServer& server, const Account& a, std::string_view action,
                               const std::map<std::string, std::string>& targets) {
  if (action == "junk") {
    if (auto t = target_of(targets, a, "Junk")) return MoveTarget{*t, true};
    auto found = find_junk_folder(server, a);
    if (!found) return fail(found.error());
    return MoveTarget{*found, true};
  }
  if (action == "trash") {
    if (auto t = target_of(targets, a, "Trash")) return MoveTarget{*t, false};
    auto made = server.create_folder(a, kTrash);
    if (!made) return fail(made.error());
    return MoveTarget{*made, false};
  }
  if (action == "archive") {
    if (auto t = target_of(targets, a, "Archive")) return MoveTarget{*t, false};
    return fail(filled_error(CoreErrorKind::Other, ErrorId::NoArchive, {a.email}));
  }
  return MoveTarget{std::string(kInbox), true};
}

// The cache's step after the server's: a cache that cannot be written (a full disk) does
// not make what the server did a failure. What it still lists wrongly the folder's next
// sync mends: it drops the rows the server no longer lists and brings every flag.
Status cache_follows(const Status& written) {
  if (!written)
    std::fprintf(stderr, "cache sa nezapísala, opraví ju ďalšia synchronizácia: %s\n", written.error().text.c_str());
  return {};
}

struct FlagAction {
  std::string_view word;
  std::string_view imap_flag;
  std::string_view column;
  bool on;
};
constexpr FlagAction kFlagActions[] = {
    {"seen", "\\Seen", "seen", true},
    {"unseen", "\\Seen", "seen", false},
    {"flag", "\\Flagged", "flagged", true},
    {"unflag", "\\Flagged", "flagged", false},
};

bool is_move_action(std::string_view action) {
  return action == "junk" || action == "trash" || action == "archive" || action == "inbox";
}

Status bulk_group(const Store& store, MailServer& server, const Account& a, const RefGroup& g,
                  std::string_view action, const std::map<std::string, std::string>& targets) {
  for (const FlagAction& f : kFlagActions) {
    if (f.word != action) continue;
    if (auto st = server.store_flag(a, g.folder, g.uids, f.imap_flag, f.on); !st) return st;
    return cache_follows(set_flag_for_uids(store, a.id, g.folder, g.uids, f.column, f.on));
  }
  if (action == "delete") {
    if (auto st = server.delete_messages(a, g.folder, g.uids); !st) return st;
    return cache_follows(delete_uids(store, a.id, g.folder, g.uids));
  }
  if (!is_move_action(action)) return fail(filled_error(CoreErrorKind::Other, ErrorId::UnknownAction));
  auto target = move_target(server, a, action, targets);
  if (!target) return fail(target.error());
  if (target->skip_same && target->folder == g.folder) return {};
  if (auto st = server.move_messages(a, g.folder, g.uids, target->folder); !st) return st;
  return cache_follows(delete_uids(store, a.id, g.folder, g.uids));
}

// Whether two names reach one folder on the server: the same raw name (a typed name is
// encoded first), or INBOX, whose name is case-insensitive, in any letter case.
bool same_folder(std::string_view a, std::string_view b) {
  if (a.size() == kInbox.size() && equals_ci(a, kInbox) && equals_ci(b, kInbox)) return true;
  return folder_name_for_server(a) == folder_name_for_server(b);
}

}  // namespace

Status set_seen(const Store& store, MailServer& server, std::string_view account_id, std::string_view folder,
                uint32_t uid, bool seen) {
  auto a = account_get_existing(store, account_id);
  if (!a) return fail(a.error());
  if (auto st = server.set_seen(*a, folder, uid, seen); !st) return st;
  return cache_follows(set_seen_local(store, account_id, folder, uid, seen));
}

Status set_flagged(const Store& store, MailServer& server, std::string_view account_id, std::string_view folder,
                   uint32_t uid, bool flagged) {
  auto a = account_get_existing(store, account_id);
  if (!a) return fail(a.error());
  return server.set_flagged(*a, folder, uid, flagged);
}

Status move_message(const Store& store, MailServer& server, std::string_view account_id, std::string_view folder,
                    uint32_t uid, std::string_view target) {
  auto a = account_get_existing(store, account_id);
  if (!a) return fail(a.error());
  if (auto st = server.move_message(*a, folder, uid, target); !st) return st;
  // Left in the cache, the row would stay in the old folder's list until its next sync,
  // and opening it there would fail.
  return cache_follows(delete_uids(store, account_id, folder, std::span(&uid, 1)));
}

std::vector<RefGroup> group_refs(std::span<const MessageRef> refs) {
  std::map<std::pair<std::string, std::string>, std::vector<uint32_t>> by_place;
  for (const MessageRef& r : refs) by_place[{r.account_id, r.folder}].push_back(r.uid);
  std::vector<RefGroup> out;
  out.reserve(by_place.size());
  for (auto& [place, uids] : by_place) out.push_back(RefGroup{place.first, place.second, std::move(uids)});
  return out;
}

Result<uint32_t> bulk(const Store& store, MailServer& server, std::span<const MessageRef> refs,
                      std::string_view action, const std::map<std::string, std::string>& targets) {
  uint32_t count = 0;
  for (const RefGroup& g : group_refs(refs)) {
    auto a = account_get_existing(store, g.account_id);
    if (!a) return fail(a.error());
    if (auto st = bulk_group(store, server, *a, g, action, targets); !st) return fail(st.error());
    count += static_cast<uint32_t>(g.uids.size());
  }
  return count;
}

Result<uint32_t> empty_folder(const Store& store, MailServer& server, std::string_view account_id,
                              std::string_view folder, bool permanent, const std::optional<std::string>& trash) {
  auto a = account_get_existing(store, account_id);
  if (!a) return fail(a.error());
  std::optional<std::string> target;
  if (!permanent) {
    std::string wanted = trash ? *trash : std::string(kTrash);
    // The messages would be moved onto themselves and, the long way, copied and expunged
    // in the one folder: refused before the server is asked anything.
    if (same_folder(wanted, folder))
      return fail(filled_error(CoreErrorKind::Other, ErrorId::EmptyIntoItself,
                                       {decode_folder_name(folder_name_for_server(folder))}));
    if (trash) {
      target = *trash;
    } else {
      auto made = server.create_folder(*a, kTrash);
      if (!made) return fail(made.error());
      target = *made;
    }
  }
  auto count = server.empty_folder(*a, folder, target);
  if (!count) return count;
  if (auto st = cache_follows(delete_folder_local(store, account_id, folder)); !st) return fail(st.error());
  return count;
}

}  // namespace tarvion

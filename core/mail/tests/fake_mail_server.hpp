// A scripted MailServer for the pass and rule decisions: a folder list, messages to hand
// out, a failure to answer per operation, and a log of every call in order.
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "mail/mail_server.hpp"

namespace tarvion::testing {

// Only the name, display text and role are set; the other FolderInfo fields keep their defaults.
inline FolderInfo folder(std::string name, std::string display, std::string role) {
  FolderInfo f;
  f.name = std::move(name);
  f.display = std::move(display);
  f.role = std::move(role);
  return f;
}

// The scripted operations share one shape: write a line to `calls`, look in `failures`, then
// answer from the fields. A refused call therefore still shows in the log. Nothing resets the
// state between calls, so a test that wants a fresh log clears `calls` itself.
class FakeMailServer : public MailServer {
 public:
  std::vector<FolderInfo> folders;
  std::map<uint32_t, MessageDetail> details;  // what fetch_details hands out, by UID
  // What recipient_headers answers, whichever folder is asked for.
  std::vector<std::string> sent_blocks;
  std::vector<MessageSummary> headers;  // what sync_headers answers
  MessageDetail body;                   // what fetch_body answers, with the asked UID
  std::vector<FetchedAttachment> attachments;  // the message's attachments, for both attachment fetches
  std::map<std::string, std::vector<MessageSummary>> search_rows;  // what search_account answers, by account id
  std::set<std::string> without_charset;  // account ids whose server refused CHARSET UTF-8
  // operation name -> error text (Imap); "sync " + e-mail fails one account's sync only
  std::map<std::string, std::string> failures;
  std::vector<std::string> calls;
  bool made_anew = false;  // resync_headers says the cached rows name other messages
  // resync_headers answers the rows the cache held by their flags only, as an IMAP server's
  // resync does.
  bool flags_of_cached = false;
  // Runs once, when the next resync_headers has its answer and before the sync writes it (what
  // happens meanwhile); it may set the next one.
  std::function<void()> after_fetch;

  // The base class builds the window first, and this override only reshapes its answer.
  // `made_anew` is overwritten even when the switch is false, so the test alone decides it.
  Result<FolderWindow> resync_headers(const Account& a, std::string_view folder, uint32_t cap, uint32_t days,
                                      const CachedFolder& cached, const FreshRowsSink* sink) override {
    auto window = MailServer::resync_headers(a, folder, cap, days, cached, sink);
    if (window) window->made_anew = made_anew;
    // The predicate also does the moving: a row whose UID the cache holds is noted in `known` with
    // its two flags and dropped from `fresh`. With UIDs 1 and 2 cached and 1, 2 and 7 fetched,
    // `known` gets 1 and 2 and `fresh` keeps 7.
    if (window && flags_of_cached)
      std::erase_if(window->fresh, [&](const MessageSummary& m) {
        if (!cached.uids.contains(m.uid)) return false;
        window->known.push_back(CachedFlags{m.uid, m.seen, m.flagged});
        return true;
      });
    // The exchange empties the member before the hook runs. Clearing it afterwards would wipe a
    // hook that the running one had just set for the next resync. It runs after a failed fetch
    // too.
    if (auto meanwhile = std::exchange(after_fetch, nullptr)) meanwhile();
    return window;
  }

  Result<std::vector<FolderInfo>> list_folders(const Account&) override {
    calls.push_back("list");
    if (auto f = failing("list")) return fail(*f);
    return folders;
  }
  // The new folder joins `folders` with no role, so a later list_folders shows it. A scripted
  // failure leaves the list as it was, and creating the same name twice adds two entries.
  Result<std::string> create_folder(const Account&, std::string_view name) override {
    calls.push_back("create " + std::string(name));
    if (auto f = failing("create")) return fail(*f);
    folders.push_back(folder(std::string(name), std::string(name), ""));
    return std::string(name);
  }
  Result<std::vector<MessageDetail>> fetch_details(const Account&, std::string_view folder,
                                                   std::span<const uint32_t> uids, uint32_t limit) override {
    // The limit is only logged, as in "fetch INBOX 3,5 10"; it does not shorten the answer.
    calls.push_back("fetch " + std::string(folder) + " " + join(uids) + " " + std::to_string(limit));
    if (auto f = failing("fetch")) return fail(*f);
    std::vector<MessageDetail> out;
    // Answers follow the order of the asked UIDs, and a UID without an entry in `details` is left
    // out without an error.
    for (uint32_t u : uids)
      if (auto it = details.find(u); it != details.end()) out.push_back(it->second);
    return out;
  }
  // Only the log tells of the move: `details`, `headers` and `folders` stay as they were, so a
  // later fetch still finds the message.
  Status move_messages(const Account&, std::string_view folder, std::span<const uint32_t> uids,
                       std::string_view target) override {
    calls.push_back("move " + std::string(folder) + " " + join(uids) + " -> " + std::string(target));
    if (auto f = failing("move")) return fail(*f);
    return {};
  }
  // Goes through move_messages with a list of one, so it is logged as "move" and fails under the
  // "move" key.
  Status move_message(const Account& a, std::string_view folder, uint32_t uid, std::string_view target) override {
    const uint32_t one[] = {uid};
    return move_messages(a, folder, one, target);
  }
  Status set_flagged(const Account&, std::string_view folder, uint32_t uid, bool on) override {
    calls.push_back("flag " + std::string(folder) + " " + std::to_string(uid) + (on ? " on" : " off"));
    if (auto f = failing("flag")) return fail(*f);
    return {};
  }
  Status set_seen(const Account&, std::string_view folder, uint32_t uid, bool on) override {
    calls.push_back("seen " + std::string(folder) + " " + std::to_string(uid) + (on ? " on" : " off"));
    if (auto f = failing("seen")) return fail(*f);
    return {};
  }
  Result<std::vector<std::string>> recipient_headers(const Account&, std::string_view folder) override {
    calls.push_back("recipients " + std::string(folder));
    if (auto f = failing("recipients")) return fail(*f);
    return sent_blocks;
  }

  // Two failure keys are tried: "sync" fails every account, while "sync a@x" fails just the
  // account with that e-mail. The same `headers` go to each account and folder, and cap and days
  // are logged without being applied.
  Result<std::vector<MessageSummary>> sync_headers(const Account& a, std::string_view folder, uint32_t cap,
                                                   uint32_t days) override {
    calls.push_back("sync " + std::string(folder) + " " + std::to_string(cap) + " " + std::to_string(days));
    if (auto f = failing("sync")) return fail(*f);
    if (auto f = failing("sync " + a.email)) return fail(*f);
    return headers;
  }
  // The rows of `headers` below the UID, the highest `count` of them, under the first
  // record's UIDVALIDITY (`older_validity` when set).
  std::optional<uint32_t> older_validity;
  Result<OlderHeaders> older_headers(const Account&, std::string_view folder, uint32_t below_uid,
                                     uint32_t count) override {
    calls.push_back("older " + std::string(folder) + " " + std::to_string(below_uid) + " " + std::to_string(count));
    if (auto f = failing("older")) return fail(*f);
    OlderHeaders out;
    // The override wins; otherwise the first header's value is used, or 0 when there are no
    // headers.
    out.uid_validity = older_validity.value_or(headers.empty() ? 0 : headers.front().uid_validity);
    for (const MessageSummary& m : headers)
      if (m.uid < below_uid) out.rows.push_back(m);
    // Sorting must come before the cut, or the rows kept would depend on the order of `headers`.
    // With UIDs 1 to 6, below 5 and a count of 2, the candidates become 4, 3, 2, 1 and the answer
    // is 4, 3.
    std::sort(out.rows.begin(), out.rows.end(), [](const auto& x, const auto& y) { return x.uid > y.uid; });
    if (out.rows.size() > count) out.rows.resize(count);
    return out;
  }
  Result<MessageDetail> fetch_body(const Account&, std::string_view folder, uint32_t uid, bool peek) override {
    calls.push_back("body " + std::string(folder) + " " + std::to_string(uid) + (peek ? " peek" : ""));
    if (auto f = failing("body")) return fail(*f);
    // The UID is set on a copy, so the scripted `body` can answer for any number of messages.
    MessageDetail d = body;
    d.uid = uid;
    return d;
  }

  Result<FetchedAttachment> fetch_attachment(const Account&, std::string_view folder, uint32_t uid,
                                             std::size_t index) override {
    calls.push_back("attachment " + std::string(folder) + " " + std::to_string(uid) + " " + std::to_string(index));
    if (auto f = failing("attachment")) return fail(*f);
    // The index counts from zero: with three attachments, 2 is the last one and 3 gets this error.
    if (index >= attachments.size()) return fail(other_error("príloha sa v správe nenašla"));
    return attachments[index];
  }
  Result<std::vector<FetchedAttachment>> fetch_attachments(const Account&, std::string_view folder, uint32_t uid,
                                                           std::size_t limit) override {
    calls.push_back("attachments " + std::string(folder) + " " + std::to_string(uid) + " " + std::to_string(limit));
    if (auto f = failing("attachments")) return fail(*f);
    // The smaller of the two numbers keeps the end iterator within the list. A limit of 4 over
    // three attachments gives three and no error, so the caller has to notice the shortfall
    // itself.
    return std::vector<FetchedAttachment>(attachments.begin(),
                                          attachments.begin() + static_cast<std::ptrdiff_t>(std::min(limit, attachments.size())));
  }
  Status store_flag(const Account&, std::string_view folder, std::span<const uint32_t> uids, std::string_view flag,
                    bool add) override {
    // The sign stands directly before the flag, "+" for adding and "-" for removing.
    calls.push_back("store " + std::string(folder) + " " + join(uids) + (add ? " +" : " -") + std::string(flag));
    if (auto f = failing("store")) return fail(*f);
    return {};
  }
  Status delete_messages(const Account&, std::string_view folder, std::span<const uint32_t> uids) override {
    calls.push_back("delete " + std::string(folder) + " " + join(uids));
    if (auto f = failing("delete")) return fail(*f);
    return {};
  }
  uint32_t exists = 0;  // what empty_folder answers
  Result<uint32_t> empty_folder(const Account&, std::string_view folder, const std::optional<std::string>& trash) override {
    // Without a trash folder the line ends in "for good", which lets a test tell deleting from
    // moving to the trash.
    calls.push_back("empty " + std::string(folder) + (trash ? " -> " + *trash : std::string(" for good")));
    if (auto f = failing("empty")) return fail(*f);
    return exists;
  }

  std::map<std::string, uint32_t> snoozed;  // what find_snoozed finds in "Odlozene", by Message-ID
  std::map<std::string, std::vector<uint32_t>> snoozed_copies;  // several copies of one Message-ID
  Result<std::vector<uint32_t>> find_snoozed(const Account&, std::string_view message_id) override {
    calls.push_back("find_snoozed " + std::string(message_id));
    if (auto f = failing("find_snoozed")) return fail(*f);
    // Copies are looked up first, so a Message-ID present in both maps answers with its copies
    // alone.
    if (auto it = snoozed_copies.find(std::string(message_id)); it != snoozed_copies.end()) return it->second;
    if (auto it = snoozed.find(std::string(message_id)); it != snoozed.end()) return std::vector<uint32_t>{it->second};
    return std::vector<uint32_t>();
  }

  Result<AccountSearch> search_account(const Account& a, const SearchCriteria& c) override {
    calls.push_back("search " + a.email + " " + criteria_text(c));
    if (auto f = failing("search " + a.email)) return fail(*f);
    // Indexing the map adds an empty list for an account without scripted rows, so such an account
    // answers with no matches.
    return AccountSearch{search_rows[a.id], without_charset.contains(a.id)};
  }

  // The prefix is compared as plain text: "attachment" also counts lines starting "attachments",
  // while "attachment " with the space does not.
  size_t count(std::string_view prefix) const {
    size_t n = 0;
    for (const auto& c : calls) n += c.starts_with(prefix);
    return n;
  }

 private:
  // The key must match the whole operation name. The stored text is wrapped as an IMAP error, so
  // it displays with "IMAP: " in front.
  std::optional<CoreError> failing(const std::string& op) const {
    auto it = failures.find(op);
    if (it == failures.end()) return std::nullopt;
    return imap_error(it->second);
  }
  // UIDs 3 and 5 give "3,5"; an empty list gives an empty string, which leaves a bare space in the
  // log line.
  static std::string join(std::span<const uint32_t> uids) {
    std::string s;
    for (uint32_t u : uids) s += (s.empty() ? "" : ",") + std::to_string(u);
    return s;
  }
};

}  // namespace tarvion::testing

#include "mail/imap_client_sync.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>

#include "base/ascii.hpp"
#include "mail/imap_client.hpp"
#include "mail/imap_client_messages.hpp"
#include "mail/imap_client_folders.hpp"
#include "analysis/mime_message.hpp"
#include "base/unicode.hpp"
#include "base/utf8.hpp"

namespace tarvion {

namespace {

constexpr std::string_view kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// An unsigned decimal with an optional leading "+".
std::optional<unsigned> small_number(std::string_view s) {
  if (s.starts_with('+')) s.remove_prefix(1);
  unsigned v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

bool has_flag(const imap::FetchRecord& r, imap::ImapFlag::Kind k) {
  return std::any_of(r.flags.begin(), r.flags.end(), [k](const imap::ImapFlag& f) { return f.kind == k; });
}

// The first value of each field the summary needs, raw and unfolded.
struct HeaderValues {
  std::optional<std::string> from, subject, date, content_type, message_id, in_reply_to, references;
};

// Splits a header block into its fields. Reading thousands of blocks per sync, this is
// much cheaper than building a GMime message for each; the values are decoded by GMime.
HeaderValues read_values(std::string_view block) {
  HeaderValues v;
  std::optional<std::string>* current = nullptr;
  for (std::string_view line : split_on(block, '\n')) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) break;  // the end of the header block
    if (line.front() == ' ' || line.front() == '\t') {
      if (current) current->value().append(line);
      continue;
    }
    current = nullptr;
    auto colon = line.find(':');
    if (colon == std::string_view::npos) continue;  // not a field: skipped
    std::string name = ascii_lower(trim_ascii(line.substr(0, colon)));
    std::optional<std::string>* slot = name == "from"           ? &v.from
                                       : name == "subject"      ? &v.subject
                                       : name == "date"         ? &v.date
                                       : name == "content-type" ? &v.content_type
                                       : name == "message-id"   ? &v.message_id
                                       : name == "in-reply-to"  ? &v.in_reply_to
                                       : name == "references"   ? &v.references
                                                                : nullptr;
    if (slot && !*slot) {
      *slot = std::string(line.substr(colon + 1));
      current = slot;
    }
  }
  return v;
}

// Two decimal digits at `at`, or -1.
int two_digits(std::string_view s, std::size_t at) {
  if (at + 2 > s.size() || s[at] < '0' || s[at] > '9' || s[at + 1] < '0' || s[at + 1] > '9') return -1;
  return (s[at] - '0') * 10 + (s[at + 1] - '0');
}

// The form nearly every Date field is written in, "Tue, 5 Mar 2024 10:20:30 +0100" (the
// day name optional), read without GMime: a sync reads thousands of them, and GMime's
// reading was a fifth of the whole header work. Anything else, and any value that is not
// a real day and time, is none, and GMime reads it as before.
std::optional<std::string> plain_date_rfc3339(std::string_view v) {
  static constexpr std::string_view kDays[] = {"Mon, ", "Tue, ", "Wed, ", "Thu, ", "Fri, ", "Sat, ", "Sun, "};
  for (std::string_view d : kDays)
    if (v.starts_with(d)) {
      v.remove_prefix(d.size());
      break;
    }
  std::size_t i = 0;
  int day = 0;
  while (i < v.size() && i < 2 && v[i] >= '0' && v[i] <= '9') day = day * 10 + (v[i++] - '0');
  if (i == 0 || i >= v.size() || v[i] != ' ') return std::nullopt;
  ++i;
  if (i + 4 > v.size() || v[i + 3] != ' ') return std::nullopt;
  unsigned month = 0;
  for (unsigned m = 0; m < 12; ++m)
    if (v.substr(i, 3) == kMonths[m]) month = m + 1;
  if (!month) return std::nullopt;
  i += 4;
  int hi = two_digits(v, i), lo = two_digits(v, i + 2);
  if (hi < 0 || lo < 0 || i + 4 >= v.size() || v[i + 4] != ' ') return std::nullopt;
  const int year = hi * 100 + lo;
  i += 5;
  const int hour = two_digits(v, i), minute = two_digits(v, i + 3), second = two_digits(v, i + 6);
  if (hour < 0 || minute < 0 || second < 0 || i + 9 > v.size() || v[i + 2] != ':' || v[i + 5] != ':' ||
      v[i + 8] != ' ')
    return std::nullopt;
  i += 9;
  if (i + 5 != v.size() || (v[i] != '+' && v[i] != '-')) return std::nullopt;
  const int zone_h = two_digits(v, i + 1), zone_m = two_digits(v, i + 3);
  if (year < 1970 || year > 9998 || hour > 23 || minute > 59 || second > 59 || zone_h < 0 || zone_h > 14 ||
      zone_m < 0 || zone_m > 59)
    return std::nullopt;
  using namespace std::chrono;
  const year_month_day date{std::chrono::year{year}, std::chrono::month{month}, std::chrono::day{static_cast<unsigned>(day)}};
  if (!date.ok()) return std::nullopt;
  const int64_t offset = (zone_h * 3600 + zone_m * 60) * (v[i] == '-' ? -1 : 1);
  const int64_t secs = sys_days(date).time_since_epoch().count() * 86400 + hour * 3600 + minute * 60 + second - offset;
  return rfc3339(UtcTime{secs, 0});
}

// The lowest UID the window lists; none when it lists nothing.
std::optional<uint32_t> lowest_listed(const FolderWindow& w) {
  std::optional<uint32_t> low;
  for (const auto& r : w.fresh) low = std::min(low.value_or(r.uid), r.uid);
  for (const auto& k : w.known) low = std::min(low.value_or(k.uid), k.uid);
  return low;
}

bool in_ranges(std::span<const imap::UidRange> ranges, uint32_t uid) {
  return std::any_of(ranges.begin(), ranges.end(),
                     [uid](const imap::UidRange& r) { return uid >= r.first && uid <= r.last; });
}

// Every VANISHED the session heard while the folder was read, the answer's (EARLIER) and
// news of the moment alike: the cached rows it names go, and what the window listed of
// them before the expunge is not kept.
void apply_vanished(imap::ImapSession& s, const CachedFolder& cached, FolderWindow& window) {
  const std::vector<imap::UidRange> ranges = imap::take_vanished(s.unsolicited());
  if (ranges.empty()) return;
  for (uint32_t uid : cached.uids)
    if (in_ranges(ranges, uid)) window.vanished.push_back(uid);
  std::sort(window.vanished.begin(), window.vanished.end());
  std::erase_if(window.fresh, [&](const MessageSummary& m) { return in_ranges(ranges, m.uid); });
  std::erase_if(window.known, [&](const CachedFlags& k) { return in_ranges(ranges, k.uid); });
}

// The cached UIDs at or above the lowest the date search kept that it did not list: mail
// that arrived before the window yet got a newer UID (filed or moved in later, its arrival
// date kept). They lie in the range the window covers, so they are asked about with it, by
// their flags: else a message the server still has would count as gone. `listed` ascends.
std::vector<uint32_t> cached_older_arrivals(const CachedFolder& cached, std::span<const uint32_t> listed) {
  std::vector<uint32_t> out;
  if (listed.empty()) return out;
  for (uint32_t uid : cached.uids)
    if (uid > listed.front() && !std::binary_search(listed.begin(), listed.end(), uid)) out.push_back(uid);
  return out;
}

// Cached rows older than the window are asked about too, by their flags alone: what the
// server no longer lists there is gone, and what another client marked there shows. The
// coverage then reaches from the lowest cached UID up. With QRESYNC and the mod-sequence
// the cache was brought up to date at, only what changed since comes back: the changed
// flags, and VANISHED (EARLIER) for what was expunged; the coverage is the window's.
Status flags_below_window(imap::ImapSession& s, const CachedFolder& cached, FolderWindow& window,
                          std::optional<uint64_t> since) {
  const auto window_low = lowest_listed(window);
  const uint32_t cached_low = *std::min_element(cached.uids.begin(), cached.uids.end());
  if (window_low && cached_low >= *window_low) {
    window.covered_from = window_low;
    return {};
  }
  // Only a window that lists something says where "below" ends.
  if (!window_low) since.reset();
  const std::string range =
      std::to_string(cached_low) + ":" + (window_low ? std::to_string(*window_low - 1) : std::string("*"));
  const imap::FetchSink below = [&](imap::FetchRecord& r) {
    // "N:*" also names the newest message when N is above it; only cached rows below the
    // window count.
    if (!r.uid || !cached.uids.contains(*r.uid) || (window_low && *r.uid >= *window_low)) return;
    window.known.push_back(
        CachedFlags{*r.uid, has_flag(r, imap::ImapFlag::Kind::Seen), has_flag(r, imap::ImapFlag::Kind::Flagged)});
  };
  if (since) {
    // The VANISHED (EARLIER) of the answer is taken with the rest (apply_vanished).
    auto got = imap::imap_uid_fetch_changed_each(s, range, kFlagFetchItems, *since, below);
    if (got) {
      window.covered_from = window_low;
      return {};
    }
    // A refusal, as for ENABLE, leaves the session usable: every flag below is asked instead.
    if (!imap::server_refused(got.error())) return fail(imap_error_to_core(got.error()));
    window.changedsince_refused = true;
  }
  auto got = imap::imap_uid_fetch_each(s, range, kFlagFetchItems, below);
  if (!got) return fail(imap_error_to_core(got.error()));
  window.covered_from = cached_low;
  return {};
}

}  // namespace

std::string join_uids(std::span<const uint32_t> uids) {
  std::string out;
  for (uint32_t u : uids) {
    if (!out.empty()) out.push_back(',');
    out += std::to_string(u);
  }
  return out;
}

std::vector<std::span<const uint32_t>> uid_chunks(std::span<const uint32_t> uids, std::size_t max_chars) {
  std::vector<std::span<const uint32_t>> out;
  std::size_t start = 0, chars = 0;
  for (std::size_t i = 0; i < uids.size(); ++i) {
    std::size_t n = std::to_string(uids[i]).size();
    if (i > start && chars + 1 + n > max_chars) {
      out.push_back(uids.subspan(start, i - start));
      start = i;
      chars = 0;
    }
    chars += (i > start ? 1 : 0) + n;
  }
  if (start < uids.size()) out.push_back(uids.subspan(start));
  return out;
}

std::vector<std::string> uid_set_chunks(std::span<const uint32_t> uids, std::size_t max_chars) {
  std::vector<std::string> out;
  for (auto piece : uid_chunks(uids, max_chars)) out.push_back(join_uids(piece));
  return out;
}

std::string quote_search_text(std::string_view text) {
  std::string spaced;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t at = i;
    char32_t c = utf8_next(text, i);
    if (c <= 0x1F || (c >= 0x7F && c <= 0x9F)) spaced.push_back(' ');
    else spaced.append(text.substr(at, i - at));
  }
  std::string out = "\"";
  for (char c : spaced) {
    if (c == '\\' || c == '"') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

std::optional<std::string> imap_date_from_iso(std::string_view iso) {
  iso = trim_ascii(iso);
  auto pieces = split_on(iso, '-');
  if (pieces.size() < 3 || pieces[0].size() != 4 || pieces[2].size() < 2) return std::nullopt;
  auto month = small_number(pieces[1]);
  auto day = small_number(pieces[2].substr(0, 2));
  if (!month || *month < 1 || *month > 12 || !day || *day < 1 || *day > 31) return std::nullopt;
  std::string out = (*day < 10 ? "0" : "") + std::to_string(*day);
  out.append("-").append(kMonths[*month - 1]).append("-").append(pieces[0]);
  return out;
}

std::string imap_date_days_before(UtcTime now, uint32_t days) {
  auto stamp = rfc3339(UtcTime{now.seconds - static_cast<int64_t>(days) * 86400, 0});
  return stamp ? imap_date_from_iso(stamp->substr(0, 10)).value_or("01-Jan-1970") : "01-Jan-1970";
}

std::optional<std::string> thread_root_id(std::string_view value) {
  std::size_t i = 0, start = std::string_view::npos;
  while (i < value.size()) {
    std::size_t at = i;
    bool space = is_unicode_white_space(utf8_next(value, i));
    if (!space && start == std::string_view::npos) start = at;
    if (space && start != std::string_view::npos) {
      i = at;
      break;
    }
  }
  if (start == std::string_view::npos) return std::nullopt;
  std::string_view token = value.substr(start, i - start);
  while (!token.empty() && (token.front() == '<' || token.front() == '>')) token.remove_prefix(1);
  while (!token.empty() && (token.back() == '<' || token.back() == '>')) token.remove_suffix(1);
  if (token.empty()) return std::nullopt;
  return std::string(token);
}

std::string bare_message_id(std::string_view value) {
  value = trim_ascii(value);
  while (!value.empty() && (value.front() == '<' || value.front() == '>')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == '<' || value.back() == '>')) value.remove_suffix(1);
  return std::string(value);
}

std::string header_date_rfc3339(std::string_view value) {
  if (auto plain = plain_date_rfc3339(value)) return *plain;
  return mail_date_rfc3339(std::string(value).c_str());
}

std::string internal_date_rfc3339(std::string_view value) {
  // The mail date's day, month and year joined by dashes; the day may lead with a blank.
  std::string s(trim_ascii(value));
  for (size_t k = 0, dashes = 0; k < s.size() && dashes < 2; ++k)
    if (s[k] == '-') {
      s[k] = ' ';
      ++dashes;
    }
  return plain_date_rfc3339(s).value_or("");
}

std::optional<std::string_view> header_section(const imap::FetchRecord& r) {
  for (const imap::FetchItem& i : r.attributes) {
    if (!i.data) continue;
    if (i.kind == imap::ItemKind::Rfc822Header) return i.data;
    if (i.kind == imap::ItemKind::BodySection && i.section && i.section->parts.empty() &&
        i.section->part == imap::SectionPart::Header)
      return i.data;
  }
  return std::nullopt;
}

const FromAddress& SenderMemo::read(std::string_view raw) {
  auto at = seen_.find(raw);
  if (at == seen_.end()) at = seen_.emplace(std::string(raw), parse_from_value(raw)).first;
  return at->second;
}

MessageSummary summary_from_fetch(const imap::FetchRecord& r, std::string_view account_id, std::string_view folder) {
  SenderMemo once;
  return summary_from_fetch(r, account_id, folder, once);
}

MessageSummary summary_from_fetch(const imap::FetchRecord& r, std::string_view account_id, std::string_view folder,
                                  SenderMemo& senders) {
  MessageSummary m;
  m.account_id = account_id;
  m.folder = folder;
  m.uid = r.uid.value_or(0);
  m.seen = has_flag(r, imap::ImapFlag::Kind::Seen);
  m.flagged = has_flag(r, imap::ImapFlag::Kind::Flagged);
  m.size = r.size.value_or(0);
  for (const imap::FetchItem& i : r.attributes)
    if (i.kind == imap::ItemKind::InternalDate && i.data) m.internal_date = internal_date_rfc3339(*i.data);
  auto block = header_section(r);
  if (!block) return m;
  HeaderValues v = read_values(*block);
  if (v.subject) m.subject = decode_header_text(*v.subject);
  if (v.from) {
    const FromAddress& from = senders.read(*v.from);
    m.from_name = from.name;
    m.from_email = from.address;
  }
  if (v.date) m.date = header_date_rfc3339(trim_ascii(*v.date));
  m.has_attachments = v.content_type && starts_with_ci(trim_ascii(*v.content_type), "multipart/mixed");
  if (v.message_id) m.message_id = bare_message_id(*v.message_id);
  std::optional<std::string> root;
  if (v.references) root = thread_root_id(*v.references);
  if (!root && v.in_reply_to) root = thread_root_id(*v.in_reply_to);
  m.thread_id = root.value_or(m.message_id);
  return m;
}

void sort_headers(std::vector<MessageSummary>& records) {
  const auto newer = [](const MessageSummary& a, const MessageSummary& b) {
    return a.date != b.date ? a.date > b.date : a.uid > b.uid;
  };
  // A server lists a folder oldest first, and mail mostly arrives in date order: the
  // records then stand in the exact reverse of the list (no two alike, so reversing is what
  // a stable sort does), or in it already. Each is one pass over neighbours, where the sort
  // below compared dates scattered over the heap, a tenth of a 100,000-header sync.
  if (std::is_sorted(records.begin(), records.end(), newer)) return;
  const auto strictly_older = [&](const MessageSummary& a, const MessageSummary& b) { return newer(b, a); };
  if (std::adjacent_find(records.begin(), records.end(), [&](const MessageSummary& a, const MessageSummary& b) {
        return !strictly_older(a, b);
      }) == records.end()) {
    std::reverse(records.begin(), records.end());
    return;
  }
  // The positions are sorted, not the records: a record is fourteen strings to move.
  std::vector<uint32_t> order(records.size());
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](uint32_t x, uint32_t y) { return newer(records[x], records[y]); });
  std::vector<MessageSummary> sorted;
  sorted.reserve(records.size());
  for (uint32_t i : order) sorted.push_back(std::move(records[i]));
  records = std::move(sorted);
}

std::string newest_sequence_set(uint32_t exists, uint32_t limit) {
  uint32_t first = exists > limit ? exists - limit + 1 : 1;
  return std::to_string(first) + ":" + std::to_string(exists);
}

FolderWindow window_of_fresh(std::vector<MessageSummary> headers) {
  FolderWindow w;
  if (!headers.empty()) w.uid_validity = headers.front().uid_validity;
  w.fresh = std::move(headers);
  return w;
}

Result<std::vector<MessageSummary>> session_sync_headers(imap::ImapSession& s, std::string_view account_id,
                                                         std::string_view folder, uint32_t limit, uint32_t days,
                                                         UtcTime now, const std::function<void()>& fetched) {
  auto window = session_resync_headers(s, account_id, folder, limit, days, now, CachedFolder{}, fetched);
  if (!window) return fail(window.error());
  return std::move(window->fresh);
}

Result<bool> session_enable_qresync(imap::ImapSession& s) {
  // A server that refuses the question (NO, BAD) syncs as one without QRESYNC; a broken
  // connection fails the sync as any command would.
  auto caps = session_capabilities(s);
  if (!caps) return imap::server_refused(caps.error()) ? Result<bool>(false) : fail(imap_error_to_core(caps.error()));
  if (std::none_of(caps->begin(), caps->end(), [](const std::string& c) { return equals_ci(c, "QRESYNC"); }))
    return false;
  auto enabled = imap::session_enable(s, "QRESYNC");
  if (!enabled)
    return imap::server_refused(enabled.error()) ? Result<bool>(false) : fail(imap_error_to_core(enabled.error()));
  return std::any_of(enabled->begin(), enabled->end(), [](const std::string& c) { return equals_ci(c, "QRESYNC"); });
}

Result<FolderWindow> session_resync_headers(imap::ImapSession& s, std::string_view account_id, std::string_view folder,
                                            uint32_t limit, uint32_t days, UtcTime now, const CachedFolder& cached,
                                            const std::function<void()>& fetched, bool qresync,
                                            const FreshRowsSink* sink) {
  auto box = imap::imap_select(s, folder);
  if (!box) return fail(session_select_failure(s, folder, box.error()));
  // Expunges told before this SELECT were of the folder selected then.
  imap::take_vanished(s.unsolicited());
  const ResyncPlan plan = plan_resync(cached, *box, qresync, limit, days, sink != nullptr);
  FolderWindow window;
  window.highest_modseq = plan.keep_modseq;
  if (plan.ask == ResyncPlan::Ask::Nothing) {
    if (plan.whole_folder) window.covered_from = 1;
    return window;
  }
  const uint32_t validity = box->uid_validity.value_or(0);
  window.uid_validity = validity;
  window.made_anew = plan.made_anew;
  const bool trusted = plan.ask == ResyncPlan::Ask::FlagsFirst;
  const bool streaming = plan.stream;
  // Each record becomes a summary as soon as it is in, while the server still sends the
  // rest: reading the headers costs no time of its own after the last one arrives.
  SenderMemo senders;
  std::vector<MessageSummary>& out = window.fresh;
  std::size_t stored = 0;
  Status storing;
  const auto store_read = [&] {
    if (!storing || stored == out.size()) return;
    storing = sink->store(std::span<const MessageSummary>(out).subspan(stored));
    stored = out.size();
  };
  const imap::FetchSink take = [&](imap::FetchRecord& r) {
    if (!r.uid) return;
    out.push_back(summary_from_fetch(r, account_id, folder, senders));
    out.back().uid_validity = validity;
    if (streaming && out.size() - stored >= sink->batch) store_read();
  };
  auto fetch_headers = [&](std::span<const uint32_t> uids) -> Status {
    for (const std::string& set : uid_set_chunks(uids)) {
      auto got = imap::imap_uid_fetch_each(s, set, kHeaderFetchItems, take);
      if (!got) return fail(imap_error_to_core(got.error()));
    }
    return {};
  };
  // The flags of the window, each UID sorted into cached (its flags are all it needs) or
  // new (its header block follows).
  std::vector<uint32_t> missing;
  const imap::FetchSink sort_flags = [&](imap::FetchRecord& r) {
    if (!r.uid) return;
    if (cached.uids.contains(*r.uid))
      window.known.push_back(CachedFlags{*r.uid, has_flag(r, imap::ImapFlag::Kind::Seen),
                                         has_flag(r, imap::ImapFlag::Kind::Flagged)});
    else
      missing.push_back(*r.uid);
  };
  if (!plan.by_date) {
    const std::string newest = newest_sequence_set(box->exists, limit);
    if (!trusted) {
      out.reserve(std::min(limit, box->exists));
      auto got = imap::session_fetch_each(s, newest, kHeaderFetchItems, take);
      if (!got) return fail(imap_error_to_core(got.error()));
    } else {
      auto got = imap::session_fetch_each(s, newest, kFlagFetchItems, sort_flags);
      if (!got) return fail(imap_error_to_core(got.error()));
      std::sort(missing.begin(), missing.end());
      if (auto st = fetch_headers(missing); !st) return fail(st.error());
    }
  } else {
    auto found = imap::session_uid_search(s, "SINCE " + imap_date_days_before(now, days));
    if (!found) return fail(imap_error_to_core(found.error()));
    std::vector<uint32_t> uids(found->begin(), found->end());  // a set: ascending
    if (uids.size() > limit) uids.erase(uids.begin(), uids.end() - limit);
    if (!trusted) {
      out.reserve(uids.size());
      if (auto st = fetch_headers(uids); !st) return fail(st.error());
    } else {
      std::vector<uint32_t> held;
      for (uint32_t uid : uids) (cached.uids.contains(uid) ? held : missing).push_back(uid);
      const auto older = cached_older_arrivals(cached, uids);
      held.insert(held.end(), older.begin(), older.end());
      std::sort(held.begin(), held.end());
      for (const std::string& set : uid_set_chunks(held)) {
        auto got = imap::imap_uid_fetch_each(s, set, kFlagFetchItems, sort_flags);
        if (!got) return fail(imap_error_to_core(got.error()));
      }
      if (auto st = fetch_headers(missing); !st) return fail(st.error());
    }
  }
  if (trusted) {
    if (auto st = flags_below_window(s, cached, window, plan.changed_since); !st) return fail(st.error());
  } else {
    window.covered_from = lowest_listed(window);
  }
  if (plan.whole_folder) window.covered_from = 1;
  apply_vanished(s, cached, window);
  if (fetched) fetched();
  if (streaming) {
    store_read();
    if (!storing) return fail(storing.error());
    window.fresh_stored = true;
  }
  sort_headers(out);
  return window;
}

Result<FolderWindow> lease_resync_headers(SessionLease& lease, std::string_view folder, uint32_t limit, uint32_t days,
                                          const CachedFolder& cached, const FreshRowsSink* sink) {
  SessionKnows& k = lease.knows();
  if (!k.qresync) {
    auto qresync = session_enable_qresync(lease.session());
    if (!qresync) return fail(qresync.error());
    k.qresync = *qresync;
  }
  k.selected.clear();
  auto out = session_resync_headers(lease.session(), lease.account_id(), folder, limit, days, utc_now(), cached, {},
                                    *k.qresync, sink);
  if (!out) return out;
  // The SELECT inside leaves the folder selected; the sizes of what it fetched whole are
  // known for the work on the fresh messages that may follow over this session.
  k.selected = k.sized_folder = folder;
  k.sizes.clear();
  for (const MessageSummary& m : out->fresh) k.sizes.emplace(m.uid, m.size);
  return out;
}

}  // namespace tarvion

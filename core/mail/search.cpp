/*
 * Answers a filter search in two ways, each giving rows and a text on how they were found, empty
 * when the filter matched as given. The local search runs a series of queries through a StepSearch
 * callback and stops at the first that yields rows; the store overload supplies that callback and
 * notes an unfinished index. The server search asks the accounts one after another and merges
 * their rows. Both check the filter's bounds before any query, and finding nothing is an ordinary
 * answer, not an error.
 */
#include "mail/search.hpp"

#include <algorithm>
#include <set>
#include <tuple>

#include "base/sk_count.hpp"
#include "base/unicode_text.hpp"
#include "mail/filter_bounds.hpp"
#include "store/accounts.hpp"
#include "store/store_search.hpp"

namespace tarvion {

namespace {

using Rows = std::vector<MessageSummary>;

constexpr uint16_t kStepRows = 300;
constexpr uint16_t kWordRows = 100;

// Appends the rows whose message is not there yet.
void add_new(Rows& into, const Rows& rows) {
  // A UID identifies a message only within its folder, so the key needs account and folder too. On
  // a duplicate the row already in the target stays.
  std::set<std::tuple<std::string, std::string, uint32_t>> have;
  for (const auto& m : into) have.emplace(m.account_id, m.folder, m.uid);
  for (const auto& m : rows)
    if (have.emplace(m.account_id, m.folder, m.uid).second) into.push_back(m);
}

void newest_first(Rows& rows) {
  // Stable, so rows with equal dates keep the order in which they were merged.
  std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.date > b.date; });
}

bool present_and_not_blank(const std::optional<std::string>& s) { return s && !trim_white(*s).empty(); }

}  // namespace

// Said after the step's text while the search index is still being filled, when a step
// left rows it does not hold yet unread.
constexpr const char* kIndexBeingBuilt = "vyhľadávanie sa ešte pripravuje, staršie správy sa zatiaľ nemusia nájsť";

// Wraps the store in a callback and leaves the steps to the other overload. The flag gathers over
// every step that ran, so an incomplete early step is still reported when a later one finds the
// rows.
Result<SearchAnswer> search_with_filter(const Store& store, const AiFilter& f) {
  bool incomplete = false;
  auto answer = search_with_filter(f, [&](const MessageSearch& q) -> Result<Rows> {
    auto found = find_messages(store, q);
    if (!found) return fail(found.error());
    incomplete = incomplete || found->index_incomplete;
    return std::move(found->rows);
  });
  // An empty explanation is replaced by the note; otherwise the note follows after " · ".
  if (answer && incomplete)
    answer->explanation = answer->explanation.empty() ? kIndexBeingBuilt : answer->explanation + " · " + kIndexBeingBuilt;
  return answer;
}

Result<SearchAnswer> search_with_filter(const AiFilter& f, const StepSearch& search) {
  if (auto bounded = check_filter_bounds(f); !bounded) return fail(bounded.error());
  const auto words = local_query_words(f.slova);
  auto answer = [](Rows rows, const char* text) { return SearchAnswer{std::move(rows), text}; };

  MessageSearch strict{.sender = f.od, .words = words, .date_from = f.od_datumu, .date_to = f.do_datumu,
                       .unread = f.neprecitane, .with_attachments = f.s_prilohou, .limit = kStepRows};
  auto rows = search(strict);
  if (!rows) return fail(rows.error());
  if (!rows->empty()) return answer(std::move(*rows), "");

  // The same query without the two dates.
  rows = search({.sender = f.od, .words = words, .unread = f.neprecitane, .with_attachments = f.s_prilohou,
                 .limit = kStepRows});
  if (!rows) return fail(rows.error());
  if (!rows->empty()) return answer(std::move(*rows), "bez obmedzenia dátumu");

  // Each word is searched separately and the rows are merged, so a message matching two words
  // appears once. Three words ask for up to 3 × 100 rows. The merged rows come grouped by word,
  // hence the sort before answering.
  if (words.size() >= 2) {
    Rows any;
    for (const auto& w : words) {
      auto one = search({.sender = f.od, .words = {w}, .limit = kWordRows});
      if (!one) return fail(one.error());
      add_new(any, *one);
    }
    if (!any.empty()) {
      newest_first(any);
      return answer(std::move(any), "stačilo jedno slovo");
    }
  }

  auto prefixes = word_prefixes(words);
  // Runs only when the prefixes differ from the words themselves.
  if (!prefixes.empty() && prefixes != words) {
    rows = search({.sender = f.od, .words = prefixes, .with_attachments = f.s_prilohou, .limit = kStepRows});
    if (!rows) return fail(rows.error());
    if (!rows->empty()) return answer(std::move(*rows), "podľa začiatku slov");
  }

  // Without a sender this query would have neither a word nor a sender to narrow it.
  if (f.od) {
    rows = search({.sender = f.od, .unread = f.neprecitane, .with_attachments = f.s_prilohou, .limit = kStepRows});
    if (!rows) return fail(rows.error());
    if (!rows->empty()) return answer(std::move(*rows), "len podľa odosielateľa");
  }
  return answer({}, "nič sa nenašlo v stiahnutých správach");
}

Result<SearchAnswer> search_on_servers(const Store& store, MailServer& server, const AiFilter& f,
                                       const std::optional<std::string>& ucet) {
  if (auto bounded = check_filter_bounds(f); !bounded) return fail(bounded.error());
  const auto words = server_query_words(f.slova);
  // Dates or the attachment condition alone do not start a server search; it takes a word, a
  // sender that is not blank, or the unread condition.
  if (words.empty() && !present_and_not_blank(f.od) && !f.neprecitane)
    return SearchAnswer{{}, "na server treba aspoň slovo alebo odosielateľa"};
  auto criteria = server_search_criteria(f.neprecitane, f.od, words, f.od_datumu, f.do_datumu);
  // IMAP ends a command line with a line break, so a criterion holding one is turned down before
  // any server is contacted.
  if (criteria_have_line_break(criteria))
    return SearchAnswer{{}, "hľadaný text nesmie obsahovať zalomenie riadka"};

  auto accounts = account_list(store);
  if (!accounts) return fail(accounts.error());
  // A blank id means all accounts. An id that matches none empties the list and gets the "no
  // account" answer below.
  if (present_and_not_blank(ucet)) {
    std::string_view id = trim_white(*ucet);
    std::erase_if(*accounts, [&](const Account& a) { return a.id != id; });
  }
  if (accounts->empty()) return SearchAnswer{{}, "žiadny poštový účet"};

  Rows all;
  size_t failed = 0;
  // A server that refused CHARSET UTF-8 was searched without it and compares the words
  // by rules of its own: the answer says which accounts that was.
  std::string without_charset;
  for (const auto& a : *accounts) {
    auto found = server.search_account(a, criteria);
    // One account's failure does not stop the others; it is counted and told apart only at the
    // end.
    if (!found) {
      ++failed;
      continue;
    }
    if (found->without_charset) without_charset += (without_charset.empty() ? "" : ", ") + a.email;
    newest_first(found->rows);
    add_new(all, found->rows);
  }
  newest_first(all);
  // The criteria carry no attachment condition, so it is applied here to the returned rows.
  if (f.s_prilohou) std::erase_if(all, [](const MessageSummary& m) { return !m.has_attachments; });
  const std::string charset_note =
      without_charset.empty() ? ""
                              : " · server neprijal hľadanie v UTF-8, hľadané bez určenia znakovej sady (" +
                                    without_charset + ")";

  if (!all.empty()) {
    // Built before the rows are moved out, because it counts them.
    std::string text = "z archívu na serveri · " + sk_count(all.size(), "správa", "správy", "správ") + charset_note;
    return SearchAnswer{std::move(all), std::move(text)};
  }
  // The list is not empty here, so equality means that every account failed. With one failure out
  // of two accounts the answer is that nothing was found.
  if (failed == accounts->size()) return SearchAnswer{{}, "na server sa nepodarilo pripojiť"};
  return SearchAnswer{{}, "v archíve na serveri sa nič nenašlo" + charset_note};
}

}  // namespace tarvion

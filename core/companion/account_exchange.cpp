/*
 * Copies mail accounts between the local store and the Kabrix platform in both directions, and
 * works out beforehand what an import would do. Import, export and plan each start from the
 * settings document, which holds the platform's address. Import and plan pair the two sides by
 * e-mail address, while import alone writes locally: accounts and passwords one by one, then the
 * settings document once at the end. Group membership is kept in that document under lower_full of
 * the address, not in the account, so import and export must build the key the same way.
 */
#include "companion/account_exchange.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "base/ascii.hpp"
#include "base/sk_count.hpp"
#include "base/unicode_text.hpp"
#include "companion/pairing_local.hpp"
#include "kabrix/google_token.hpp"
#include "kabrix/kabrix.hpp"
#include "kabrix/kabrix_ucty_api.hpp"
#include "profile/profile_store.hpp"
#include "vault/vault.hpp"

namespace tarvion {
namespace {

constexpr const char* kDefaultGroupColor = "#1E3A6E";

AccountInput input_from(const KabrixUcet& u) {
  AccountInput in;
  in.name = u.nazov;
  in.email = u.email;
  in.imap_host = u.imap_host;
  in.imap_port = u.imap_port;
  in.imap_security = parse_security(u.imap_security);
  in.smtp_host = u.smtp_host;
  in.smtp_port = u.smtp_port;
  in.smtp_security = parse_security(u.smtp_security);
  // A platform row without a user name signs in with its e-mail address.
  in.username = u.username.empty() ? u.email : u.username;
  in.password = u.heslo;
  in.color = u.farba.empty() ? kDefaultAccountColor : u.farba;
  in.auth = u.auth;
  return in;
}

// Points the account's Google-token cache at the platform it came from; a token cached
// earlier stays. Failures only cost a later sign-in its token.
void point_token_cache(const Account& a, const std::string& base) {
  const std::string key = google_token_key(a.email);
  gtok::Cache cache;
  // A missing or unreadable entry leaves the fresh cache, so the write below then stores little
  // more than the address. A readable one is kept whole and only its url is replaced.
  if (auto stored = vault_get(key)) {
    if (auto read = read_token_cache(*stored)) cache = std::move(*read);
  }
  cache.url = base;
  (void)vault_set(key, write_token_cache(cache));
}

// Matches groups by id and never removes one. Local a, b merged with platform b, c gives a, b, c:
// b keeps its place and takes the platform's name, and c goes to the end. An empty platform colour
// leaves the local colour alone.
void merge_groups(std::vector<Group>& groups, const std::vector<KabrixSkupina>& platform) {
  for (const auto& g : platform) {
    auto it = std::find_if(groups.begin(), groups.end(), [&](const Group& x) { return x.id == g.kluc; });
    if (it == groups.end()) {
      groups.push_back({.id = g.kluc, .name = g.nazov, .color = g.farba.empty() ? kDefaultGroupColor : g.farba});
      continue;
    }
    it->name = g.nazov;
    if (!g.farba.empty()) it->color = g.farba;
  }
}

// The result points into `local`, so that vector must outlive it and must not be changed or moved
// from while it is in use. Null means no account has the address; among several the first wins.
const Account* first_match(const std::vector<Account>& local, std::string_view email) {
  for (const auto& a : local)
    if (same_account_email(a.email, email)) return &a;
  return nullptr;
}

}  // namespace

bool same_account_email(std::string_view a, std::string_view b) { return a.size() == b.size() && starts_with_ci(a, b); }

// Works in three stages: read the platform's and the local accounts, write and test each chosen
// account, then apply groups to the settings document. A failed write ends the import at once;
// accounts written before it stay, but the group stage is not reached. A failed login ends nothing
// and only becomes that account's line.
Result<std::vector<std::string>> import_kabrix_accounts(const Store& store, const std::vector<int64_t>& iba,
                                                        const LoginCheck& check_login) {
  auto p = load_profile(store);
  if (!p) return fail(p.error());
  const std::string url = p->kabrix.url;
  auto accounts = kabrix_accounts(url);
  if (!accounts) return fail(accounts.error());
  std::vector<KabrixUcet> chosen;
  // Ids the platform does not list are passed over without an error.
  for (auto& u : *accounts)
    if (iba.empty() || std::find(iba.begin(), iba.end(), u.id) != iba.end()) chosen.push_back(std::move(u));

  // Groups are only merged into the document; any failure leaves them as they are.
  std::optional<std::vector<KabrixSkupina>> groups;
  if (auto base = check_kabrix_url(url)) {
    if (auto got = kabrix_groups(*base)) groups = std::move(*got);
  }

  auto local = account_list(store);
  if (!local) return fail(local.error());

  const std::string token_base = without_trailing_slashes(url);
  std::vector<std::pair<std::string, std::optional<std::string>>> assignments;
  std::vector<std::string> lines;
  for (const auto& u : chosen) {
    AccountInput input = input_from(u);
    const Account* match = first_match(*local, u.email);
    // The platform moved the account to another server without sending its password: the
    // password stored for the old server must not go to the new one.
    const bool host_changed = match && u.heslo.empty() && u.auth != kGoogleAuth &&
                              (match->imap_host != u.imap_host || match->smtp_host != u.smtp_host);
    // An existing account is updated under its own id, so whatever is keyed by that id, such as
    // its vault password, stays attached to it.
    auto stored = match ? account_update(store, match->id, input) : account_insert(store, input);
    if (!stored) return fail(stored.error());
    // Emptied after the update, and before anything could sign in with it; the branch further down
    // also skips the login test for this account.
    if (host_changed) {
      if (auto st = vault_set(stored->id, ""); !st) return fail(st.error());
    }
    if (u.auth == kGoogleAuth) point_token_cache(*stored, token_base);

    std::optional<std::string> group;
    if (u.skupina && !u.skupina->empty()) group = *u.skupina;
    // Recorded before the login test, so an account gets its group even when the login fails or is
    // not tried. No value means the platform has it in no group, and the local assignment is then
    // erased.
    assignments.emplace_back(lower_full(u.email), std::move(group));

    if (host_changed) {
      lines.push_back(u.email + ": prihlásenie nepreskúšané, Kabrix neposlal heslo pre zmenený server");
      continue;
    }
    if (auto login = check_login(*stored)) {
      (void)kabrix_account_status(url, u.id, "ok", "");
      lines.push_back(u.email + ": overené");
    } else {
      std::string text = core_error_display(login.error());
      (void)kabrix_account_status(url, u.id, "chyba", text);
      lines.push_back(u.email + ": " + text);
    }
  }

  // The login tests can take long: the document is read again under the profile lock and
  // only the import's own members are applied, so a change saved meanwhile stays.
  auto st = update_profile(store, [&](Profile& q) -> Result<bool> {
    if (groups) merge_groups(q.groups, *groups);
    for (const auto& [key, group] : assignments) {
      if (group)
        q.account_groups[key] = *group;
      else
        q.account_groups.erase(key);
    }
    return true;
  });
  if (!st) return fail(st.error());
  return lines;
}

// Google accounts are left out, and when nothing else remains the export fails instead of sending
// an empty list. An account without a stored password is still sent, with an empty one, and named
// in the summary.
Result<std::string> export_kabrix_accounts(const Store& store) {
  auto p = load_profile(store);
  if (!p) return fail(p.error());
  auto local = account_list(store);
  if (!local) return fail(local.error());
  std::vector<AccountUpload> ucty;
  std::vector<std::string> without_password;
  for (const auto& a : *local) {
    if (a.auth == kGoogleAuth) continue;
    std::string heslo;
    if (auto secret = vault_get(a.id)) heslo = std::move(*secret);
    if (heslo.empty()) without_password.push_back(a.email);
    std::optional<std::string> skupina;
    if (auto it = p->account_groups.find(lower_full(a.email)); it != p->account_groups.end()) skupina = it->second;
    ucty.push_back({.skupina = std::move(skupina),
                    .nazov = a.name,
                    .email = a.email,
                    .username = a.username,
                    .heslo = std::move(heslo),
                    .imap_host = a.imap_host,
                    .imap_port = a.imap_port,
                    .imap_security = std::string(security_text(a.imap_security)),
                    .smtp_host = a.smtp_host,
                    .smtp_port = a.smtp_port,
                    .smtp_security = std::string(security_text(a.smtp_security)),
                    .farba = a.color});
  }
  if (ucty.empty()) return fail(filled_error(CoreErrorKind::Other, ErrorId::NoAccountsHere));
  std::vector<GroupUpload> skupiny;
  // The platform receives the position in the settings document as the order, counted from 0.
  for (size_t i = 0; i < p->groups.size(); ++i) {
    const auto& g = p->groups[i];
    skupiny.push_back({.kluc = g.id, .nazov = g.name, .farba = g.color, .poradie = static_cast<int64_t>(i)});
  }
  auto result = kabrix_upload_accounts(p->kabrix.url, ucty, skupiny);
  if (!result) return fail(result.error());
  std::string summary = "Do Kabrixa uložené: " + sk_count(result->nove, "nový", "nové", "nových") + ", " +
                        sk_count(result->upravene, "upravený", "upravené", "upravených");
  if (result->preskocene != 0)
    summary += ", " + sk_count(result->preskocene, "preskočený", "preskočené", "preskočených");
  if (!without_password.empty()) {
    summary += " · bez hesla v trezore (Kabrix si nechá staré): ";
    for (size_t i = 0; i < without_password.size(); ++i) summary += (i ? ", " : "") + without_password[i];
  }
  return summary;
}

// Only reads, on both sides; nothing is stored and no login is tested.
Result<AccountsPlan> kabrix_accounts_plan(const Store& store) {
  auto p = load_profile(store);
  if (!p) return fail(p.error());
  auto overview = kabrix_accounts_overview(p->kabrix.url);
  if (!overview) return fail(overview.error());
  auto local = account_list(store);
  if (!local) return fail(local.error());
  AccountsPlan out{.kabrix_url = p->kabrix.url, .pouzivatel = p->kabrix.pouzivatel};
  for (auto& row : *overview) {
    const Account* match = first_match(*local, row.email);
    // Decided before the row's strings are moved into the plan below, since it compares them. With
    // both hosts equal, a name changed from "Work" to "Office" is enough for "aktualizuje".
    std::string akcia = !match ? "novy"
                        : (match->imap_host == row.imap_host && match->smtp_host == row.smtp_host &&
                           match->name == row.nazov)
                            ? "rovnaky"
                            : "aktualizuje";
    out.plan.push_back({.id = row.id,
                        .nazov = std::move(row.nazov),
                        .email = std::move(row.email),
                        .imap_host = std::move(row.imap_host),
                        .smtp_host = std::move(row.smtp_host),
                        .stav = std::move(row.stav),
                        .poznamka = std::move(row.poznamka),
                        .akcia = std::move(akcia)});
  }
  // Moved only after the loop, because `match` points into this vector.
  out.lokalne = std::move(*local);
  return out;
}

}  // namespace tarvion

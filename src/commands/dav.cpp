// CardDAV and CalDAV commands: adding an account (with discovery of its address books and
// calendars), switching one collection on or off, removing an account with its password
// and contacts, filling the contacts table from an account's address books, and the
// events of every enabled calendar for a span of days.
//
// Profile changes are one load-change-save under the profile lock (update_profile);
// discovery and every server request run before or outside it. The address-book sync
// replaces the account's contacts only after every enabled address book answered with a
// whole multistatus, so a failed or unreadable reply leaves the earlier rows in place; the
// other books are still written, over the earlier rows, and the failure is answered.
// A book too large for one reply is asked for in batches.
#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "app.hpp"
#include "commands/commands.hpp"
#include "commands/kontakty.hpp"
#include "commands/mailbox_answer.hpp"
#include "dav/card_batches.hpp"
#include "dav/dav_account.hpp"
#include "dav/dav_address.hpp"
#include "dav/dav_discovery.hpp"
#include "dav/dav_request.hpp"
#include "dav/dav_xml.hpp"
#include "dav/ical_events.hpp"
#include "dav/vcard_contacts.hpp"
#include "profile/profile_store.hpp"
#include "store/store_contacts.hpp"
#include "vault/vault.hpp"

namespace tarvion::app {
namespace {

constexpr std::string_view kNoUrl = "zadaj adresu CardDAV alebo CalDAV servera";
constexpr std::string_view kNoAccount = "účet neexistuje";
constexpr std::string_view kNoCollection = "adresár ani kalendár s touto adresou v účte nie je";
constexpr std::string_view kUnknownKind = "neznámy druh zbierky (carddav alebo caldav)";
// A reply that is no whole multistatus document (an error page, a cut-off body).
constexpr std::string_view kNotMultistatus = "odpoveď DAV servera sa nedala prečítať: nie je to celý multistatus";

Answer profile_answer(const Store& store) { return value_answer(load_profile(store)); }

// A user name or password typed into an address: the address is stored and shown without
// them, and they stand in for fields left empty (the password then goes to the vault).
void take_userinfo(std::string& url, DavInput& in) {
  auto info = userinfo_of(url);
  if (!info) return;
  url = without_userinfo(url);
  if (in.username.empty()) in.username = info->user;
  if (in.password.empty() && info->password) in.password = *info->password;
}

Answer dav_add(const Store& store, DavInput in) {
  const DavPreset preset = dav_preset(in.provider);
  DavAccount account;
  account.carddav_url = dav_url_or_preset(in.carddav_url, preset.carddav_url);
  account.caldav_url = dav_url_or_preset(in.caldav_url, preset.caldav_url);
  if (account.carddav_url.empty() && account.caldav_url.empty()) return std::unexpected(std::string(kNoUrl));
  take_userinfo(account.carddav_url, in);
  take_userinfo(account.caldav_url, in);
  account.id = dav_account_id(std::chrono::system_clock::now());
  account.name = in.name;
  account.provider = in.provider;
  account.username = in.username;
  account.color = in.color;
  const std::string key = dav_key(account.id);
  if (auto st = vault_set(key, in.password); !st) return failed(st.error());

  std::vector<std::string> errors;
  auto discover = [&](std::string_view kind, const std::string& url, std::vector<Collection>& into,
                      std::string_view label) {
    if (url.empty()) return;
    auto found = dav_discover(kind, url, in.username, in.password);
    if (found) into = std::move(*found);
    else errors.push_back(std::string(label) + core_error_display(found.error()));
  };
  discover("carddav", account.carddav_url, account.addressbooks, "kontakty: ");
  discover("caldav", account.caldav_url, account.calendars, "kalendár: ");
  if (account.addressbooks.empty() && account.calendars.empty()) {
    (void)vault_remove(key);
    std::string joined;
    for (const auto& e : errors) joined += (joined.empty() ? "" : " · ") + e;
    return std::unexpected(joined);
  }
  auto saved = update_profile(store, [&](Profile& p) -> Result<bool> {
    p.dav.push_back(account);
    return true;
  });
  if (!saved) return failed(saved.error());
  return profile_answer(store);
}

Answer dav_toggle(const Store& store, const std::string& id, const std::string& kind, const std::string& href,
                  bool enabled) {
  if (kind != "carddav" && kind != "caldav") return std::unexpected(std::string(kUnknownKind));
  auto saved = update_profile(store, [&](Profile& p) -> Result<bool> {
    auto account = std::find_if(p.dav.begin(), p.dav.end(), [&](const DavAccount& a) { return a.id == id; });
    if (account == p.dav.end()) return fail(other_error(std::string(kNoAccount)));
    auto& list = kind == "carddav" ? account->addressbooks : account->calendars;
    auto c = std::find_if(list.begin(), list.end(), [&](const auto& c) { return c.href == href; });
    if (c == list.end()) return fail(other_error(std::string(kNoCollection)));
    c->enabled = enabled;
    return true;
  });
  if (!saved) return failed(saved.error());
  return profile_answer(store);
}

bool has_account(const Profile& p, const std::string& id) {
  return std::any_of(p.dav.begin(), p.dav.end(), [&](const DavAccount& a) { return a.id == id; });
}

Answer dav_remove(const Store& store, const std::string& id) {
  // The rows and the record go under the profile lock, where a contact sync stores its
  // rows only while the record is still there: a sync that was running stores nothing.
  auto saved = update_profile(store, [&](Profile& p) -> Result<bool> {
    if (!has_account(p, id)) return fail(other_error(std::string(kNoAccount)));
    (void)replace_contacts(store, dav_key(id), {});
    std::erase_if(p.dav, [&](const DavAccount& a) { return a.id == id; });
    return true;
  });
  if (!saved) return failed(saved.error());
  (void)vault_remove(dav_key(id));
  return profile_answer(store);
}

// The account's Authorization, with the password read anew for each collection.
Result<std::string> authorization(const DavAccount& account) {
  auto password = vault_get(dav_key(account.id));
  if (!password) return fail(std::move(password.error()));
  return basic_auth_header(account.username, *password);
}

Result<std::string> report(const DavAccount& account, const Collection& c, std::string_view body) {
  auto auth = authorization(account);
  if (!auth) return fail(std::move(auth.error()));
  return dav_request("REPORT", c.href, *auth, "1", body);
}

Result<std::vector<std::string>> whole_values(const Result<std::string>& reply, std::string_view name) {
  if (!reply) return fail(reply.error());
  auto values = whole_multistatus_values(*reply, name);
  if (!values) return fail(other_error(std::string(kNotMultistatus)));
  return std::move(*values);
}

void add_cards(std::vector<VCardFields>& into, const std::vector<std::string>& texts) {
  for (const auto& text : texts)
    for (auto& card : read_vcards(text)) into.push_back(std::move(card));
}

// The cards of the hrefs [from, to), asked together; a reply over the size limit is asked
// again in two halves, so that memory stays within one reply's limit whatever the cards hold.
Status multiget(const DavAccount& account, const Collection& book, const std::vector<std::string>& hrefs, size_t from,
                size_t to, std::vector<VCardFields>& into) {
  auto auth = authorization(account);
  if (!auth) return fail(std::move(auth.error()));
  auto reply = dav_request("REPORT", book.href, *auth, "0", addressbook_multiget(hrefs, from, to));
  if (!reply && reply.error().id == ErrorId::DavTooLong && to - from > 1) {
    const size_t half = from + (to - from) / 2;
    if (auto st = multiget(account, book, hrefs, from, half, into); !st) return st;
    return multiget(account, book, hrefs, half, to, into);
  }
  auto texts = whole_values(reply, "address-data");
  if (!texts) return fail(std::move(texts.error()));
  add_cards(into, *texts);
  return {};
}

// Every card of one address book: in one reply when it fits, else listed and then asked
// for in batches.
Result<std::vector<VCardFields>> book_cards(const DavAccount& account, const Collection& book) {
  std::vector<VCardFields> cards;
  auto reply = report(account, book, kAddressbookQuery);
  if (reply || reply.error().id != ErrorId::DavTooLong) {
    auto texts = whole_values(reply, "address-data");
    if (!texts) return fail(std::move(texts.error()));
    add_cards(cards, *texts);
    return cards;
  }
  auto auth = authorization(account);
  if (!auth) return fail(std::move(auth.error()));
  auto listing = dav_request("PROPFIND", book.href, *auth, "1", kCardListing);
  if (!listing) return fail(std::move(listing.error()));
  auto hrefs = card_hrefs(*listing);
  if (!hrefs) return fail(other_error(std::string(kNotMultistatus)));
  for (size_t at = 0; at < hrefs->size(); at += kMultigetBatch)
    if (auto st = multiget(account, book, *hrefs, at, std::min(hrefs->size(), at + kMultigetBatch), cards); !st)
      return fail(std::move(st.error()));
  return cards;
}

Answer dav_sync_contacts(const Store& store, const std::string& id) {
  auto profile = load_profile(store);
  if (!profile) return failed(profile.error());
  auto account = std::find_if(profile->dav.begin(), profile->dav.end(), [&](const DavAccount& a) { return a.id == id; });
  if (account == profile->dav.end()) return std::unexpected(std::string(kNoAccount));
  std::vector<ContactEntry> rows;
  std::vector<std::string> errors;
  for (const auto& book : account->addressbooks) {
    if (!book.enabled) continue;
    auto cards = book_cards(*account, book);
    if (!cards) {
      errors.push_back(core_error_display(cards.error()));
      continue;
    }
    for (const auto& card : *cards) rows.push_back(contact_from_card(account->id, book.href, card));
  }
  ProfileLock hold;
  auto now = load_profile(store);
  if (!now) return failed(now.error());
  if (!has_account(*now, id)) return std::unexpected(std::string(kNoAccount));  // removed meanwhile
  if (errors.empty()) {
    if (auto st = replace_contacts(store, dav_key(id), rows); !st) return failed(st.error());
    return Json(rows.size());
  }
  // A book that failed keeps its earlier rows: the others' cards are written over them,
  // and nothing is removed until every book answers again.
  if (auto st = upsert_contacts(store, dav_key(id), rows); !st) return failed(st.error());
  std::string joined;
  for (const auto& e : errors) joined += (joined.empty() ? "" : " · ") + e;
  return std::unexpected(joined);
}

Json event_json(const CalendarEvent& e) {
  auto maybe = [](const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); };
  Json j = Json::object();
  j["uid"] = e.uid;
  j["title"] = e.title;
  j["date"] = e.date;
  j["date_to"] = maybe(e.date_to);
  j["time"] = maybe(e.time);
  j["time_to"] = maybe(e.time_to);
  j["all_day"] = e.all_day;
  j["location"] = e.location;
  j["calendar"] = e.calendar;
  j["color"] = e.color;
  return j;
}

Answer dav_events(const Store& store, const std::string& from, const std::string& to) {
  // The days go into the query's XML: only YYYY-MM-DD passes, in order.
  auto span = event_span(from, to);
  if (!span) return failed(span.error());
  const std::string in_span = calendar_query(*span), recurring = recurring_query();
  auto profile = load_profile(store);
  if (!profile) return failed(profile.error());
  Json events = Json::array(), errors = Json::array();
  for (const auto& account : profile->dav)
    for (const auto& calendar : account.calendars) {
      if (!calendar.enabled) continue;
      // The span's events as the server finds them, and every recurring one: servers differ
      // in how they match a series against a range, so its occurrences are found here.
      std::vector<std::string> objects;
      std::unordered_set<std::string> seen;
      std::optional<CoreError> failure;
      for (const std::string* body : {&in_span, &recurring}) {
        auto texts = whole_values(report(account, calendar, *body), "calendar-data");
        if (!texts) {
          failure = texts.error();
          break;
        }
        for (auto& t : *texts)
          if (seen.insert(t).second) objects.push_back(std::move(t));
      }
      if (failure) {
        errors.push_back(account.name + " / " + calendar.name + ": " + core_error_display(*failure));
        continue;
      }
      for (const auto& text : objects) {
        auto read = read_calendar(text, calendar.name, calendar.color, *span);
        for (const auto& e : read.events) events.push_back(event_json(e));
        for (const auto& note : read.notes) errors.push_back(account.name + " / " + calendar.name + ": " + note);
      }
    }
  return Json::array({std::move(events), std::move(errors)});
}

}  // namespace

void register_dav_commands(CommandTable& t) {
  t.add("dav_add", Run::Async, with_store([](Invocation& inv, const Store& store) -> Answer {
    auto input = inv.args.required<DavInput>("input");
    if (!input) return std::unexpected(input.error());
    return dav_add(store, *input);
  }));
  t.add("dav_toggle", Run::Async, with_store([](Invocation& inv, const Store& store) -> Answer {
    auto id = inv.args.required<std::string>("id");
    if (!id) return std::unexpected(id.error());
    auto kind = inv.args.required<std::string>("kind");
    if (!kind) return std::unexpected(kind.error());
    auto href = inv.args.required<std::string>("href");
    if (!href) return std::unexpected(href.error());
    auto enabled = inv.args.required<bool>("enabled");
    if (!enabled) return std::unexpected(enabled.error());
    return dav_toggle(store, *id, *kind, *href, *enabled);
  }));
  t.add("dav_remove", Run::Async, with_store([](Invocation& inv, const Store& store) -> Answer {
    auto id = inv.args.required<std::string>("id");
    if (!id) return std::unexpected(id.error());
    return refreshing_contacts(inv, store, dav_remove(store, *id));
  }));
  t.add("dav_sync_contacts", Run::Async, with_store([](Invocation& inv, const Store& store) -> Answer {
    auto id = inv.args.required<std::string>("id");
    if (!id) return std::unexpected(id.error());
    return refreshing_contacts(inv, store, dav_sync_contacts(store, *id));
  }));
  t.add("dav_events", Run::Async, with_store([](Invocation& inv, const Store& store) -> Answer {
    auto from = inv.args.required<std::string>("from");
    if (!from) return std::unexpected(from.error());
    auto to = inv.args.required<std::string>("to");
    if (!to) return std::unexpected(to.error());
    return dav_events(store, *from, *to);
  }));
}

}  // namespace tarvion::app

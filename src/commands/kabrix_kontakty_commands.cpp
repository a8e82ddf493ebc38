// Importing the platform's contacts, the firm choice, the Google switch, and changing or
// creating one platform contact. The client never edits a platform row itself: every
// change goes to the platform and comes back with the refresh that follows it.
#include "commands/kabrix_kontakty_commands.hpp"

#include <nlohmann/json.hpp>
#include <string>

#include "app.hpp"
#include "base/json_write.hpp"
#include "commands/commands.hpp"
#include "companion/pairing_local.hpp"
#include "commands/kontakty.hpp"
#include "commands/mailbox_answer.hpp"
#include "kabrix/kabrix_kontakty_api.hpp"
#include "profile/profile_store.hpp"
#include "store/device_settings.hpp"

namespace tarvion::app {
namespace {

constexpr std::string_view kGoogleReasonSetting = "google_kontakty_dovod";
constexpr std::string_view kFirmsSavedNotRefreshed = "výber firiem je uložený, ale kontakty sa neobnovili: ";
// The member of the answered document that carries a note beside the saved choice; the
// document's reader passes over members it does not know.
constexpr std::string_view kNoteMember = "poznamka";

std::string companies_text(const std::vector<std::string>& names) { return nlohmann::json(names).dump(); }

Answer count_answer(const Store& store) {
  auto n = contacts_count(store);
  if (!n) return failed(n.error());
  return Json(*n);
}

Answer import_contacts(const Store& store) {
  auto p = load_profile(store);
  if (!p) return failed(p.error());
  if (auto r = refresh_kabrix_contacts(store, p->kabrix.url, p->kabrix.firmy); !r) return failed(r.error().error);

  std::string reason;
  if (p->kabrix.google_kontakty) {
    auto google = kabrix_google_contacts(p->kabrix.url);
    if (google) {
      const auto rows = google_contact_rows(*google);
      if (auto st = replace_contacts(store, "google", rows); !st) return failed(st.error());
      reason = google->dovod.value_or("");
    } else {
      // The relay failing keeps the rows it gave last time.
      reason = core_error_display(google.error());
    }
  } else if (auto st = replace_contacts(store, "google", {}); !st) {
    return failed(st.error());
  }
  if (auto st = device_setting_set(store, kGoogleReasonSetting, reason); !st) return failed(st.error());
  return count_answer(store);
}

Answer set_firms(const Store& store, const std::vector<int64_t>& firmy) {
  auto st = update_profile(store, [&](Profile& p) -> Result<bool> {
    p.kabrix.firmy = firmy;
    return true;
  });
  if (!st) return failed(st.error());
  auto p = load_profile(store);
  if (!p) return failed(p.error());
  auto r = refresh_kabrix_contacts(store, p->kabrix.url, p->kabrix.firmy);
  // The choice is saved either way and is answered as saved; a refresh that did not
  // happen goes with it as a note, so the front end neither keeps the old choice nor
  // thinks the contacts follow the new one yet.
  std::string note;
  if (!r) note = std::string(kFirmsSavedNotRefreshed) + core_error_display(r.error().error);
  auto answer = stored_profile_answer(store);
  if (answer && !note.empty()) (*answer)[std::string(kNoteMember)] = note;
  return answer;
}

Answer set_google(const Store& store, bool on) {
  auto st = update_profile(store, [&](Profile& p) -> Result<bool> {
    p.kabrix.google_kontakty = on;
    return true;
  });
  if (!st) return failed(st.error());
  if (!on) {
    if (auto cleared = replace_contacts(store, "google", {}); !cleared) return failed(cleared.error());
  }
  return stored_profile_answer(store);
}

Answer update_contact(const Store& store, const UpravaKontaktu& change) {
  auto p = load_profile(store);
  if (!p) return failed(p.error());
  if (auto st = kabrix_update_contact(p->kabrix.url, change); !st) return failed(st.error());
  if (auto r = refresh_kabrix_contacts(store, p->kabrix.url, p->kabrix.firmy); !r) return failed(r.error().error);
  return count_answer(store);
}

Answer new_contact(const Store& store, const NovyKontakt& contact) {
  auto p = load_profile(store);
  if (!p) return failed(p.error());
  auto made = kabrix_new_contact(p->kabrix.url, p->kabrix.firmy, contact);
  if (!made) return failed(made.error());
  // The contact exists on the platform now; a failed fetch only delays its local copy.
  auto r = refresh_kabrix_contacts(store, p->kabrix.url, p->kabrix.firmy);
  if (!r && !r.error().fetch) return failed(r.error().error);
  return json::to_value(*made);
}

}  // namespace

std::vector<ContactEntry> kabrix_contact_rows(const KabrixKontakty& reply) {
  std::vector<ContactEntry> rows;
  for (const auto& k : reply.kontakty) {
    std::vector<std::string> companies;
    for (const auto& f : k.firmy) companies.push_back(f.nazov);
    if (k.firmy.empty() && !k.firma.empty()) companies.push_back(k.firma);
    rows.push_back({.id = "mk" + std::to_string(k.id),
                    .name = k.meno,
                    .email = k.email,
                    .phone = k.telefon,
                    .company = companies.empty() ? "" : companies.front(),
                    .position = k.pozicia,
                    .companies = companies_text(companies)});
  }
  for (const auto& f : reply.firmy) {
    rows.push_back({.id = "mf" + std::to_string(f.id),
                    .name = f.nazov,
                    .email = f.email,
                    .phone = f.telefon,
                    .company = "",
                    .position = f.mesto.empty() ? "firma" : "firma · " + f.mesto,
                    .companies = "[]"});
  }
  return rows;
}

std::vector<ContactEntry> google_contact_rows(const GoogleKontakty& reply) {
  std::vector<ContactEntry> rows;
  for (const auto& g : reply.kontakty) {
    if (g.meno.empty() && g.email.empty()) continue;
    rows.push_back({.id = std::string(kGoogleContactPrefix) + g.id,
                    .name = g.meno,
                    .email = g.email,
                    .phone = g.telefon,
                    .company = g.firma,
                    .position = g.pozicia,
                    .companies = companies_text(g.firma.empty() ? std::vector<std::string>{}
                                                                : std::vector<std::string>{g.firma})});
  }
  return rows;
}

std::expected<void, ContactsRefreshFailure> refresh_kabrix_contacts(const Store& store, std::string_view base,
                                                                    const std::vector<int64_t>& firm_ids) {
  auto reply = kabrix_contacts(base, firm_ids);
  if (!reply) return std::unexpected(ContactsRefreshFailure{true, std::move(reply.error())});
  const auto rows = kabrix_contact_rows(*reply);
  if (auto st = replace_contacts(store, "kabrix", rows); !st)
    return std::unexpected(ContactsRefreshFailure{false, std::move(st.error())});
  return {};
}

void register_kabrix_contact_commands(CommandTable& t) {
  t.add("kabrix_import_kontakty", Run::Async, with_store([](Invocation& inv, const Store& store) -> Answer {
    return refreshing_contacts(inv, store, import_contacts(store));
  }));
  t.add("kabrix_set_firmy", Run::Async, with_store([](Invocation& inv, const Store& store) -> Answer {
    auto firmy = inv.args.required<std::vector<int64_t>>("firmy");
    if (!firmy) return std::unexpected(firmy.error());
    return refreshing_contacts(inv, store, set_firms(store, *firmy));
  }));
  t.add("kabrix_google_kontakty_set", Run::Async, with_store([](Invocation& inv, const Store& store) -> Answer {
    auto zapnut = inv.args.required<bool>("zapnut");
    if (!zapnut) return std::unexpected(zapnut.error());
    return refreshing_contacts(inv, store, set_google(store, *zapnut));
  }));
  t.add("kabrix_uprav_kontakt", Run::Async, with_store([](Invocation& inv, const Store& store) -> Answer {
    auto uprava = inv.args.required<UpravaKontaktu>("uprava");
    if (!uprava) return std::unexpected(uprava.error());
    return refreshing_contacts(inv, store, update_contact(store, *uprava));
  }));
  t.add("kabrix_novy_kontakt", Run::Async, with_store([](Invocation& inv, const Store& store) -> Answer {
    auto kontakt = inv.args.required<NovyKontakt>("kontakt");
    if (!kontakt) return std::unexpected(kontakt.error());
    return refreshing_contacts(inv, store, new_contact(store, *kontakt));
  }));
}

}  // namespace tarvion::app

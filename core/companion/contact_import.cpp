/*
 * Turns the platform's address book into rows of the local contacts table, and sends firm choices
 * and contact edits the other way. Platform rows reach the table through refresh_kabrix_contacts,
 * which replaces the whole source "kabrix" at once; the relayed Google rows form a separate source
 * "google", replaced on its own. Operations that change something first save or send the change
 * and refresh afterwards, so a failing refresh does not undo it. They differ in how they report
 * such a failure: as an error, as a note, or not at all.
 */
#include "companion/contact_import.hpp"

#include <nlohmann/json.hpp>
#include <string>

#include "kabrix/kabrix_kontakty_api.hpp"
#include "profile/profile_store.hpp"
#include "store/device_settings.hpp"

namespace tarvion {
namespace {

// Device setting holding why the Google contacts are missing or stale; empty when there is nothing
// to report.
constexpr std::string_view kGoogleReasonSetting = "google_kontakty_dovod";
constexpr std::string_view kFirmsSavedNotRefreshed = "výber firiem je uložený, ale kontakty sa neobnovili: ";

// The names as JSON array text: A and B give ["A","B"], and no names give [].
std::string companies_text(const std::vector<std::string>& names) { return nlohmann::json(names).dump(); }

}  // namespace

// Persons and firms are numbered separately, so person 7 and firm 7 can both occur; the prefixes
// make them "mk7" and "mf7".
std::vector<ContactEntry> kabrix_contact_rows(const KabrixKontakty& reply) {
  std::vector<ContactEntry> rows;
  for (const auto& k : reply.kontakty) {
    std::vector<std::string> companies;
    for (const auto& f : k.firmy) companies.push_back(f.nazov);
    // The single firm name counts only when the list of firms is empty. The first name collected
    // becomes the row's main company.
    if (k.firmy.empty() && !k.firma.empty()) companies.push_back(k.firma);
    rows.push_back({.id = "mk" + std::to_string(k.id),
                    .name = k.meno,
                    .email = k.email,
                    .phone = k.telefon,
                    .company = companies.empty() ? "" : companies.front(),
                    .position = k.pozicia,
                    .companies = companies_text(companies)});
  }
  // A firm is a contact of its own: its position reads "firma · Nitra" with a town and "firma"
  // without one.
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

// Fetches before it touches the table, and the flag in the failure tells callers which of the two
// steps failed.
std::expected<void, ContactsRefreshFailure> refresh_kabrix_contacts(const Store& store, std::string_view base,
                                                                    const std::vector<int64_t>& firm_ids) {
  auto reply = kabrix_contacts(base, firm_ids);
  if (!reply) return std::unexpected(ContactsRefreshFailure{true, std::move(reply.error())});
  const auto rows = kabrix_contact_rows(*reply);
  if (auto st = replace_contacts(store, "kabrix", rows); !st)
    return std::unexpected(ContactsRefreshFailure{false, std::move(st.error())});
  return {};
}

// The Kabrix rows come first, and a failure there returns before the Google rows or their reason
// are touched.
Result<uint32_t> import_kabrix_contacts(const Store& store) {
  auto p = load_profile(store);
  if (!p) return fail(p.error());
  if (auto r = refresh_kabrix_contacts(store, p->kabrix.url, p->kabrix.firmy); !r) return fail(r.error().error);

  std::string reason;
  if (p->kabrix.google_kontakty) {
    auto google = kabrix_google_contacts(p->kabrix.url);
    if (google) {
      const auto rows = google_contact_rows(*google);
      if (auto st = replace_contacts(store, "google", rows); !st) return fail(st.error());
      // A successful answer can carry a reason too, so it is kept alongside the new rows.
      reason = google->dovod.value_or("");
    } else {
      // The relay failing keeps the rows it gave last time.
      reason = core_error_display(google.error());
    }
  } else if (auto st = replace_contacts(store, "google", {}); !st) {
    return fail(st.error());
  }
  // Written on each run that gets this far, also when empty, so a success or a switched-off relay
  // clears an earlier reason.
  if (auto st = device_setting_set(store, kGoogleReasonSetting, reason); !st) return fail(st.error());
  return contacts_count(store);
}

// Errors come only from saving or reading the settings document; a failed refresh, whether in the
// fetch or in the local table, ends up in the note.
Result<FirmsChoice> set_kabrix_firms(const Store& store, const std::vector<int64_t>& firmy) {
  auto st = update_profile(store, [&](Profile& p) -> Result<bool> {
    p.kabrix.firmy = firmy;
    return true;
  });
  if (!st) return fail(st.error());
  auto p = load_profile(store);
  if (!p) return fail(p.error());
  auto r = refresh_kabrix_contacts(store, p->kabrix.url, p->kabrix.firmy);
  // A refresh that did not happen goes with the saved choice as a note, so the front end
  // neither keeps the old choice nor thinks the contacts follow the new one yet.
  std::string note;
  if (!r) note = std::string(kFirmsSavedNotRefreshed) + core_error_display(r.error().error);
  // Read again after the network call, so the answer includes settings saved while it ran.
  auto saved = load_profile(store);
  if (!saved) return fail(saved.error());
  return FirmsChoice{std::move(*saved), std::move(note)};
}

// Switching on fetches nothing here; the rows arrive with the next import_kabrix_contacts.
// Switching off saves the switch before it empties the rows, so if the emptying fails the switch
// is already off.
Result<Profile> set_google_contacts(const Store& store, bool on) {
  auto st = update_profile(store, [&](Profile& p) -> Result<bool> {
    p.kabrix.google_kontakty = on;
    return true;
  });
  if (!st) return fail(st.error());
  if (!on) {
    if (auto cleared = replace_contacts(store, "google", {}); !cleared) return fail(cleared.error());
  }
  return load_profile(store);
}

// An error may also come from the refresh, when the platform has already accepted the change.
Result<uint32_t> update_kabrix_contact(const Store& store, const UpravaKontaktu& change) {
  auto p = load_profile(store);
  if (!p) return fail(p.error());
  if (auto st = kabrix_update_contact(p->kabrix.url, change); !st) return fail(st.error());
  if (auto r = refresh_kabrix_contacts(store, p->kabrix.url, p->kabrix.firmy); !r) return fail(r.error().error);
  return contacts_count(store);
}

Result<NovyKontaktVysledok> new_kabrix_contact(const Store& store, const NovyKontakt& contact) {
  auto p = load_profile(store);
  if (!p) return fail(p.error());
  auto made = kabrix_new_contact(p->kabrix.url, p->kabrix.firmy, contact);
  if (!made) return fail(made.error());
  auto r = refresh_kabrix_contacts(store, p->kabrix.url, p->kabrix.firmy);
  // The contact already exists on the platform at this point. A failed fetch is therefore passed
  // over, while a failure of the local table is still returned.
  if (!r && !r.error().fetch) return fail(r.error().error);
  return std::move(*made);
}

}  // namespace tarvion

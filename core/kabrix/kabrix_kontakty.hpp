// The companion platform's address book, the Google contacts it relays, and the records
// of a new and a changed contact.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json_read.hpp"

namespace tarvion {

// One firm of a contact's firmy list. An absent rola reads as an empty text.
struct KabrixKontaktFirma {
  int64_t id = 0;
  std::string nazov;
  std::string rola;
};

// One address book entry. The text firma and the list firmy arrive as separate members, and
// neither is filled from the other; only firmy carries firm ids. Both may be absent, which leaves
// them empty.
struct KabrixKontakt {
  int64_t id = 0;
  std::string meno;
  std::string email;
  std::string telefon;
  std::string pozicia;
  std::string firma;
  std::vector<KabrixKontaktFirma> firmy;
};

// A firm of the address book. Its contact details are optional on the wire and stay empty when
// absent; id and nazov are required.
struct KabrixFirma {
  int64_t id = 0;
  std::string nazov;
  std::string email;
  std::string telefon;
  std::string ico;
  std::string mesto;
};

// The reply of kabrix_contacts. Both lists are required, so an address book without firms still
// has to send firmy as an empty list.
struct KabrixKontakty {
  std::vector<KabrixKontakt> kontakty;
  std::vector<KabrixFirma> firmy;
};

// One relayed Google contact. No member is required, not even id, so code that looks contacts up
// by id has to allow for an empty one. email and emaily are read independently: either can be
// empty while the other is filled.
struct GoogleKontakt {
  std::string id;  // Google's id, a text
  std::string meno;
  std::string email;
  std::vector<std::string> emaily;
  std::string telefon;
  std::string firma;
  std::string pozicia;
};

// The reply of kabrix_google_contacts. A missing kontakty reads as an empty list, and dovod is
// then what tells a failed or partial relay from an address book with no entries.
struct GoogleKontakty {
  std::vector<GoogleKontakt> kontakty;
  std::optional<std::string> dovod;  // why Google contacts are missing or incomplete
};

// The body of kabrix_new_contact. Every member is sent, set or not: an untouched text goes out as
// an empty string and an unset optional as null.
struct NovyKontakt {
  std::string meno;
  std::string priezvisko;
  std::string email;
  std::string telefon;
  std::string pozicia;
  std::optional<int64_t> firma_id;
  std::string firma_nazov;
  std::string poznamka;
  // When none, kabrix_new_contact puts in the first id of its firm filter, if there is one.
  std::optional<int64_t> ws;  // the firm the contact is filed under
};

// The platform's answer to a new contact. Only id is required; an absent existuje reads as false,
// as if the contact had just been created.
struct NovyKontaktVysledok {
  int64_t id = 0;
  bool existuje = false;  // the platform had the contact already
  std::string meno;
  std::optional<int64_t> firma_id;
};

// The body of kabrix_update_contact. It has no mark for an unchanged member: an empty text is sent
// as empty, so a caller that fills in only the changed texts sends the others as empty strings.
// Only firma_nazov can be none, which goes out as null.
struct UpravaKontaktu {
  int64_t id = 0;
  // A flag here, while the member of the same name in KabrixKontakt and GoogleKontakt is a text.
  bool firma = false;  // true: `id` names a firm
  std::string meno;
  std::string priezvisko;
  std::string nazov;
  std::string email;
  std::string telefon;
  std::string pozicia;
  std::optional<std::string> firma_nazov;
};

}  // namespace tarvion

// Each entry pairs a wire name with its field. req and opt differ in reading: without a req member
// the reply does not count as this record, while an absent opt member leaves the field at its
// default.
template <>
struct tarvion::json::Record<tarvion::KabrixKontaktFirma> {
  using R = tarvion::KabrixKontaktFirma;
  static constexpr std::string_view name = "KabrixKontaktFirma";
  static constexpr auto members = std::tuple{req("id", &R::id), req("nazov", &R::nazov), opt("rola", &R::rola)};
};
template <>
struct tarvion::json::Record<tarvion::KabrixKontakt> {
  using R = tarvion::KabrixKontakt;
  static constexpr std::string_view name = "KabrixKontakt";
  static constexpr auto members =
      std::tuple{req("id", &R::id),           req("meno", &R::meno),   opt("email", &R::email),
                 opt("telefon", &R::telefon), opt("pozicia", &R::pozicia), opt("firma", &R::firma),
                 opt("firmy", &R::firmy)};
};
template <>
struct tarvion::json::Record<tarvion::KabrixFirma> {
  using R = tarvion::KabrixFirma;
  static constexpr std::string_view name = "KabrixFirma";
  static constexpr auto members =
      std::tuple{req("id", &R::id),           req("nazov", &R::nazov), opt("email", &R::email),
                 opt("telefon", &R::telefon), opt("ico", &R::ico),     opt("mesto", &R::mesto)};
};
template <>
struct tarvion::json::Record<tarvion::KabrixKontakty> {
  using R = tarvion::KabrixKontakty;
  static constexpr std::string_view name = "KabrixKontakty";
  static constexpr auto members = std::tuple{req("kontakty", &R::kontakty), req("firmy", &R::firmy)};
};
template <>
struct tarvion::json::Record<tarvion::GoogleKontakt> {
  using R = tarvion::GoogleKontakt;
  static constexpr std::string_view name = "GoogleKontakt";
  static constexpr auto members =
      std::tuple{opt("id", &R::id),           opt("meno", &R::meno),   opt("email", &R::email),
                 opt("emaily", &R::emaily),   opt("telefon", &R::telefon), opt("firma", &R::firma),
                 opt("pozicia", &R::pozicia)};
};
template <>
struct tarvion::json::Record<tarvion::GoogleKontakty> {
  using R = tarvion::GoogleKontakty;
  static constexpr std::string_view name = "GoogleKontakty";
  static constexpr auto members = std::tuple{opt("kontakty", &R::kontakty), opt("dovod", &R::dovod)};
};
// These names become the keys of the POST body through record_body, so renaming one changes the
// request itself.
template <>
struct tarvion::json::Record<tarvion::NovyKontakt> {
  using R = tarvion::NovyKontakt;
  static constexpr std::string_view name = "NovyKontakt";
  static constexpr auto members = std::tuple{
      req("meno", &R::meno),         req("priezvisko", &R::priezvisko), req("email", &R::email),
      opt("telefon", &R::telefon),   opt("pozicia", &R::pozicia),       opt("firma_id", &R::firma_id),
      opt("firma_nazov", &R::firma_nazov), opt("poznamka", &R::poznamka), opt("ws", &R::ws)};
};
template <>
struct tarvion::json::Record<tarvion::NovyKontaktVysledok> {
  using R = tarvion::NovyKontaktVysledok;
  static constexpr std::string_view name = "NovyKontaktVysledok";
  static constexpr auto members = std::tuple{req("id", &R::id), opt("existuje", &R::existuje), opt("meno", &R::meno),
                                             opt("firma_id", &R::firma_id)};
};
// meno and priezvisko as well as nazov are listed, because the same record serves a person and a
// firm and firma says which is meant.
template <>
struct tarvion::json::Record<tarvion::UpravaKontaktu> {
  using R = tarvion::UpravaKontaktu;
  static constexpr std::string_view name = "UpravaKontaktu";
  static constexpr auto members = std::tuple{
      req("id", &R::id),         opt("firma", &R::firma),     opt("meno", &R::meno),
      opt("priezvisko", &R::priezvisko), opt("nazov", &R::nazov), opt("email", &R::email),
      opt("telefon", &R::telefon), opt("pozicia", &R::pozicia), opt("firma_nazov", &R::firma_nazov)};
};

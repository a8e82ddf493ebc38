// Calendar events and tasks of the companion platform, and one work item (a task or a
// ticket) with its messages and related items.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json_read.hpp"

namespace tarvion {

// One calendar event. Dates and times stay the texts the platform sent: this record neither parses
// them nor checks that datum_do is not before datum.
struct KabrixUdalost {
  std::string id;  // a text; a number is refused
  std::string zdroj;
  std::string nazov;
  std::string datum;
  std::optional<std::string> datum_do;
  std::optional<std::string> cas;
  std::optional<std::string> cas_do;
  // The default matters only to a value built in code: the reader requires this member, so a reply
  // has to state it even when cas is absent.
  bool cely_den = false;
  std::string farba;  // empty: the default colour
  std::optional<std::string> poznamka;
  std::optional<std::string> miesto;
  std::optional<std::string> odkaz;
};

// One task. Only id and nazov are required. An absent zdroj, stav or priorita reads as an empty
// text, the same as one sent empty, while an absent termin, projekt, odkaz or poznamka stays none.
struct KabrixUloha {
  std::string id;
  std::string zdroj;
  std::string nazov;
  std::optional<std::string> termin;
  std::string stav;
  std::string priorita;
  std::optional<std::string> projekt;
  std::optional<std::string> odkaz;
  std::optional<std::string> poznamka;
};

// The reply of kabrix_calendar. A range without events still needs its udalosti list, which may be
// empty, but a missing ulohy simply reads as no tasks.
struct KabrixKalendar {
  std::string od;
  // The underscore is there because do is a C++ keyword.
  std::string do_;  // "do" on the wire
  std::vector<KabrixUdalost> udalosti;
  std::vector<KabrixUloha> ulohy;
};

// One message of a work item. An absent interna reads as false, so a missing flag cannot be told
// from one sent as false.
struct KabrixPolozkaSprava {
  std::string text;
  std::optional<std::string> kto;
  std::optional<std::string> cas;
  bool interna = false;
};

// An item related to the one being read. Its id is a number, unlike the text ids of the calendar's
// events and tasks.
struct KabrixSuvisiace {
  std::string typ;
  int64_t id = 0;
  std::string nazov;
  std::optional<std::string> stav;
};

// The reply of kabrix_item. Only typ, id and nazov are required; code that shows the other members
// has to cope with a none, an empty text or an empty list.
struct KabrixPolozka {
  std::string typ;  // "task", anything else a ticket
  int64_t id = 0;
  std::string nazov;
  std::optional<std::string> popis;
  std::optional<std::string> stav;
  std::optional<std::string> priorita;
  std::optional<std::string> termin;
  std::optional<std::string> riesitel;
  std::optional<std::string> projekt;
  std::optional<std::string> firma;
  std::optional<std::string> osoba;
  std::optional<std::string> email;
  std::optional<std::string> vytvorene;
  std::optional<std::string> zmenene;
  // An absent odkaz reads as an empty text here, not as none as in the calendar's records.
  std::string odkaz;
  std::vector<KabrixPolozkaSprava> spravy;
  std::vector<KabrixSuvisiace> suvisiace;
};

}  // namespace tarvion

// Ties the wire names to the fields. A specialisation has to be declared before the first use that
// would instantiate the template for its type, so it belongs in the header with the struct. farba
// is optional although its field is a plain string: when absent, the empty default remains.
template <>
struct tarvion::json::Record<tarvion::KabrixUdalost> {
  using R = tarvion::KabrixUdalost;
  static constexpr std::string_view name = "KabrixUdalost";
  static constexpr auto members = std::tuple{
      req("id", &R::id),         req("zdroj", &R::zdroj),       req("nazov", &R::nazov),
      req("datum", &R::datum),   opt("datum_do", &R::datum_do), opt("cas", &R::cas),
      opt("cas_do", &R::cas_do), req("cely_den", &R::cely_den), opt("farba", &R::farba),
      opt("poznamka", &R::poznamka), opt("miesto", &R::miesto), opt("odkaz", &R::odkaz)};
};
template <>
struct tarvion::json::Record<tarvion::KabrixUloha> {
  using R = tarvion::KabrixUloha;
  static constexpr std::string_view name = "KabrixUloha";
  static constexpr auto members = std::tuple{
      req("id", &R::id),     opt("zdroj", &R::zdroj),       req("nazov", &R::nazov),
      opt("termin", &R::termin), opt("stav", &R::stav),     opt("priorita", &R::priorita),
      opt("projekt", &R::projekt), opt("odkaz", &R::odkaz), opt("poznamka", &R::poznamka)};
};
// The elements of both lists have their own specialisations above, so a new member of an event or
// a task needs no change here.
template <>
struct tarvion::json::Record<tarvion::KabrixKalendar> {
  using R = tarvion::KabrixKalendar;
  static constexpr std::string_view name = "KabrixKalendar";
  static constexpr auto members =
      std::tuple{req("od", &R::od), req("do", &R::do_), req("udalosti", &R::udalosti), opt("ulohy", &R::ulohy)};
};
template <>
struct tarvion::json::Record<tarvion::KabrixPolozkaSprava> {
  using R = tarvion::KabrixPolozkaSprava;
  static constexpr std::string_view name = "KabrixPolozkaSprava";
  static constexpr auto members =
      std::tuple{req("text", &R::text), opt("kto", &R::kto), opt("cas", &R::cas), opt("interna", &R::interna)};
};
template <>
struct tarvion::json::Record<tarvion::KabrixSuvisiace> {
  using R = tarvion::KabrixSuvisiace;
  static constexpr std::string_view name = "KabrixSuvisiace";
  static constexpr auto members =
      std::tuple{req("typ", &R::typ), req("id", &R::id), req("nazov", &R::nazov), opt("stav", &R::stav)};
};
// A field added to the struct is neither read nor written until it is listed here under its wire
// name.
template <>
struct tarvion::json::Record<tarvion::KabrixPolozka> {
  using R = tarvion::KabrixPolozka;
  static constexpr std::string_view name = "KabrixPolozka";
  static constexpr auto members = std::tuple{
      req("typ", &R::typ),         req("id", &R::id),             req("nazov", &R::nazov),
      opt("popis", &R::popis),     opt("stav", &R::stav),         opt("priorita", &R::priorita),
      opt("termin", &R::termin),   opt("riesitel", &R::riesitel), opt("projekt", &R::projekt),
      opt("firma", &R::firma),     opt("osoba", &R::osoba),       opt("email", &R::email),
      opt("vytvorene", &R::vytvorene), opt("zmenene", &R::zmenene), opt("odkaz", &R::odkaz),
      opt("spravy", &R::spravy),   opt("suvisiace", &R::suvisiace)};
};

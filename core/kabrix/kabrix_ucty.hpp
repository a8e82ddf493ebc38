// Mail accounts and account groups kept by the companion platform: the list, the overview
// with the last reported sign-in state, the groups, and the upload of local accounts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json_read.hpp"

namespace tarvion {

// An account from the full list, with everything needed to sign in. It holds the password in
// heslo, so whatever copies or prints the whole struct takes the password along.
struct KabrixUcet {
  int64_t id = 0;
  // The default stands when the reply has no auth key, so such an account counts as a password
  // account.
  std::string auth = "heslo";  // "google": XOAUTH2 with a token through the platform
  std::string nazov;
  std::string email;
  std::string username;
  std::string heslo;
  std::string imap_host;
  // 0 is just the value before reading: both ports are required in the reply.
  uint16_t imap_port = 0;
  std::string imap_security;  // "starttls", anything else implicit TLS
  std::string smtp_host;
  uint16_t smtp_port = 0;
  std::string smtp_security;
  std::string farba;
  std::optional<std::string> skupina;
};

// The overview row of an account. It has no password, ports or security modes, so it cannot be
// used to sign in; that takes a KabrixUcet.
struct KabrixUcetPrehlad {
  int64_t id = 0;
  std::optional<std::string> skupina;
  std::string nazov;
  std::string email;
  std::string username;
  std::string imap_host;
  std::string smtp_host;
  std::string farba;
  // A missing key leaves this empty, which falls under "not yet tested" like any unknown word.
  std::string stav;  // "ok", "chyba", else not yet tested
  std::optional<std::string> stav_at;
  // No value and an empty note are different here, while kabrix_account_status takes a plain text
  // and cannot report "no note".
  std::optional<std::string> poznamka;
};

// An account group. It has no numeric id; kluc is a text.
struct KabrixSkupina {
  std::string kluc;
  std::string nazov;
  std::string farba;
  // Stays 0 when the reply leaves it out, so several groups can share the same position.
  int64_t poradie = 0;
};

// The counts that answer an upload. All three are required, so a reply lacking one is an error to
// the caller although the platform may already have stored the accounts.
struct NahratieVysledok {
  uint32_t nove = 0;
  uint32_t upravene = 0;
  uint32_t preskocene = 0;
};

// A local account on its way to the platform. It carries no id, unlike KabrixUcet, and it includes
// the password in plain form, so the request body is as sensitive as the vault entry.
struct AccountUpload {
  std::optional<std::string> skupina;  // null when the account has no group
  std::string nazov;
  std::string email;
  std::string username;
  // The upload does not skip an account without a password; the empty text is sent like any other.
  std::string heslo;  // empty when the vault has none
  std::string imap_host;
  uint16_t imap_port = 0;
  // Both words keep their meaning when read back as a KabrixUcet, where everything but "starttls"
  // is implicit TLS.
  std::string imap_security;  // "tls" or "starttls"
  std::string smtp_host;
  uint16_t smtp_port = 0;
  std::string smtp_security;
  std::string farba;
};

// A local group on its way to the platform, sent in the same request as the accounts.
struct GroupUpload {
  std::string kluc;
  std::string nazov;
  std::string farba;
  // The third group of the list gets 2. The number is stored in the entry, so reordering the list
  // afterwards does not change it.
  int64_t poradie = 0;  // position in the caller's group list, from 0
};

}  // namespace tarvion

template <>
struct tarvion::json::Record<tarvion::KabrixUcet> {
  using R = tarvion::KabrixUcet;
  static constexpr std::string_view name = "KabrixUcet";
  // auth, farba and skupina may be missing. heslo may not, so an account without a password has to
  // arrive with an empty text.
  static constexpr auto members = std::tuple{
      req("id", &R::id),           opt("auth", &R::auth),           req("nazov", &R::nazov),
      req("email", &R::email),     req("username", &R::username),   req("heslo", &R::heslo),
      req("imap_host", &R::imap_host), req("imap_port", &R::imap_port), req("imap_security", &R::imap_security),
      req("smtp_host", &R::smtp_host), req("smtp_port", &R::smtp_port), req("smtp_security", &R::smtp_security),
      opt("farba", &R::farba),     opt("skupina", &R::skupina)};
};
template <>
struct tarvion::json::Record<tarvion::KabrixUcetPrehlad> {
  using R = tarvion::KabrixUcetPrehlad;
  static constexpr std::string_view name = "KabrixUcetPrehlad";
  // stav, stav_at and poznamka may be missing, which lets an account that was never tested still
  // be read.
  static constexpr auto members = std::tuple{
      req("id", &R::id),         opt("skupina", &R::skupina),     req("nazov", &R::nazov),
      req("email", &R::email),   opt("username", &R::username),   req("imap_host", &R::imap_host),
      req("smtp_host", &R::smtp_host), opt("farba", &R::farba),   opt("stav", &R::stav),
      opt("stav_at", &R::stav_at), opt("poznamka", &R::poznamka)};
};
template <>
struct tarvion::json::Record<tarvion::KabrixSkupina> {
  using R = tarvion::KabrixSkupina;
  static constexpr std::string_view name = "KabrixSkupina";
  // kluc and nazov identify the group and are required; colour and position fall back to "" and 0.
  static constexpr auto members =
      std::tuple{req("kluc", &R::kluc), req("nazov", &R::nazov), opt("farba", &R::farba), opt("poradie", &R::poradie)};
};
template <>
struct tarvion::json::Record<tarvion::NahratieVysledok> {
  using R = tarvion::NahratieVysledok;
  static constexpr std::string_view name = "NahratieVysledok";
  // A count of zero has to be sent as 0; leaving the key out is an error.
  static constexpr auto members =
      std::tuple{req("nove", &R::nove), req("upravene", &R::upravene), req("preskocene", &R::preskocene)};
};
template <>
struct tarvion::json::Record<tarvion::AccountUpload> {
  using R = tarvion::AccountUpload;
  static constexpr std::string_view name = "AccountUpload";
  // These names become the keys of the uploaded accounts, so changing one changes the request.
  // skupina is req here though it can be null, whereas KabrixUcet has it as opt.
  static constexpr auto members = std::tuple{
      req("skupina", &R::skupina),     req("nazov", &R::nazov),         req("email", &R::email),
      req("username", &R::username),   req("heslo", &R::heslo),         req("imap_host", &R::imap_host),
      req("imap_port", &R::imap_port), req("imap_security", &R::imap_security), req("smtp_host", &R::smtp_host),
      req("smtp_port", &R::smtp_port), req("smtp_security", &R::smtp_security), req("farba", &R::farba)};
};
template <>
struct tarvion::json::Record<tarvion::GroupUpload> {
  using R = tarvion::GroupUpload;
  static constexpr std::string_view name = "GroupUpload";
  // All four are req, unlike KabrixSkupina, where farba and poradie may be missing.
  static constexpr auto members =
      std::tuple{req("kluc", &R::kluc), req("nazov", &R::nazov), req("farba", &R::farba), req("poradie", &R::poradie)};
};

// The companion platform's own mailboxes: accounts, threads, one thread with its
// messages and attachments, and sending.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json_read.hpp"

namespace tarvion {

// One mailbox. Its id is the number the thread list sends as "ucet" and a new mail as "ucet_id".
struct KabrixPostaUcet {
  int64_t id = 0;
  std::string nazov;
  std::string email;
  // No value means that no firm was given, which differs from a firm with id 0.
  std::optional<int64_t> firma_id;
  std::string typ;
  // Stays 0 when the reply has no such key, so 0 does not prove that the platform counted.
  uint32_t neprecitane = 0;
};

// One row of the thread list, without message bodies; those come with KabrixVlaknoDetail. Here
// prilohy is just a yes or no, while in KabrixSprava the same name holds the attachments
// themselves.
struct KabrixVlakno {
  int64_t id = 0;
  std::string predmet;
  // Kept as the text that was sent. Nothing here parses it, so a caller has to expect both a
  // missing date and one it cannot read.
  std::optional<std::string> datum;
  bool precitane = false;
  bool hviezdicka = false;
  std::optional<int64_t> ucet_id;
  std::string od_email;
  std::string od_meno;
  std::string komu;
  std::string smer;  // "outbound" for a sent message
  std::string uryvok;
  uint32_t pocet = 0;
  bool prilohy = false;
};

// One attachment as described in a message; the bytes are fetched separately through
// kabrix_attachment.
struct KabrixPriloha {
  std::string nazov;
  // The size the platform states. The download does not rely on it and measures the bytes that
  // arrive.
  uint64_t velkost = 0;
  // kabrix_attachment compares it with the paired base from the first byte, so a relative address
  // is refused.
  std::string url;
};

// One message of a thread. Apart from id each field may be missing in the reply, so html and text
// can both be empty.
struct KabrixSprava {
  int64_t id = 0;
  // A text here, unlike the numeric message_id in PostaOdoslane; the two cannot stand in for each
  // other.
  std::string message_id;
  std::string od_email;
  std::string od_meno;
  std::string komu;
  std::string kopia;
  std::string predmet;
  std::string html;
  std::string text;
  std::string smer;
  std::optional<std::string> datum;
  std::vector<KabrixPriloha> prilohy;
};

// One thread opened in full. It has no read flag and no date of its own, so those have to come
// from the KabrixVlakno row or from the messages.
struct KabrixVlaknoDetail {
  int64_t id = 0;
  std::string predmet;
  std::optional<int64_t> ucet_id;
  bool hviezdicka = false;
  std::vector<KabrixSprava> spravy;  // the last one is the newest
};

// A mail to be sent. kabrix_send_mail lists these fields by hand when it builds the body, so a new
// field has to be added there as well as in the Record below.
struct PostaOdoslanie {
  int64_t ucet_id = 0;
  // Without a value the request still carries the key, as null.
  std::optional<int64_t> vlakno_id;
  std::vector<std::string> to;
  std::vector<std::string> cc;
  std::vector<std::string> bcc;
  std::string subject;
  std::string html;
  // Has no separate "not set" state: an empty string goes out as "".
  std::string in_reply_to;
};

// The platform's answer to a sent mail. kabrix_send_mail does not test ok, so a caller that gets a
// result still has to look at it before calling the mail sent.
struct PostaOdoslane {
  bool ok = false;
  std::optional<int64_t> message_id;
  std::optional<int64_t> thread_id;
};

}  // namespace tarvion

template <>
struct tarvion::json::Record<tarvion::KabrixPostaUcet> {
  using R = tarvion::KabrixPostaUcet;
  static constexpr std::string_view name = "KabrixPostaUcet";
  // firma_id, typ and neprecitane may be missing and then keep the defaults of the struct.
  static constexpr auto members =
      std::tuple{req("id", &R::id),   req("nazov", &R::nazov), req("email", &R::email), opt("firma_id", &R::firma_id),
                 opt("typ", &R::typ), opt("neprecitane", &R::neprecitane)};
};
template <>
struct tarvion::json::Record<tarvion::KabrixVlakno> {
  using R = tarvion::KabrixVlakno;
  static constexpr std::string_view name = "KabrixVlakno";
  // Both flags, precitane and hviezdicka, are required, so a thread is not shown as unread merely
  // because its key was left out. The prilohy flag may be missing and then reads as false.
  static constexpr auto members = std::tuple{
      req("id", &R::id),           req("predmet", &R::predmet),   opt("datum", &R::datum),
      req("precitane", &R::precitane), req("hviezdicka", &R::hviezdicka), opt("ucet_id", &R::ucet_id),
      opt("od_email", &R::od_email), opt("od_meno", &R::od_meno), opt("komu", &R::komu),
      opt("smer", &R::smer),       opt("uryvok", &R::uryvok),     opt("pocet", &R::pocet),
      opt("prilohy", &R::prilohy)};
};
template <>
struct tarvion::json::Record<tarvion::KabrixPriloha> {
  using R = tarvion::KabrixPriloha;
  static constexpr std::string_view name = "KabrixPriloha";
  static constexpr auto members = std::tuple{req("nazov", &R::nazov), req("velkost", &R::velkost), req("url", &R::url)};
};
template <>
struct tarvion::json::Record<tarvion::KabrixSprava> {
  using R = tarvion::KabrixSprava;
  static constexpr std::string_view name = "KabrixSprava";
  // Only id is required. A missing prilohy leaves an empty list, the same as a message without
  // attachments.
  static constexpr auto members = std::tuple{
      req("id", &R::id),     opt("message_id", &R::message_id), opt("od_email", &R::od_email),
      opt("od_meno", &R::od_meno), opt("komu", &R::komu),       opt("kopia", &R::kopia),
      opt("predmet", &R::predmet), opt("html", &R::html),       opt("text", &R::text),
      opt("smer", &R::smer), opt("datum", &R::datum),           opt("prilohy", &R::prilohy)};
};
template <>
struct tarvion::json::Record<tarvion::KabrixVlaknoDetail> {
  using R = tarvion::KabrixVlaknoDetail;
  static constexpr std::string_view name = "KabrixVlaknoDetail";
  // spravy is required, so a thread without messages has to arrive with an empty list rather than
  // without the key.
  static constexpr auto members =
      std::tuple{req("id", &R::id), req("predmet", &R::predmet), opt("ucet_id", &R::ucet_id),
                 req("hviezdicka", &R::hviezdicka), req("spravy", &R::spravy)};
};
template <>
struct tarvion::json::Record<tarvion::PostaOdoslanie> {
  using R = tarvion::PostaOdoslanie;
  static constexpr std::string_view name = "PostaOdoslanie";
  // vlakno_id alone may be missing; cc, bcc and in_reply_to have to be present even when they are
  // empty.
  static constexpr auto members =
      std::tuple{req("ucet_id", &R::ucet_id), opt("vlakno_id", &R::vlakno_id), req("to", &R::to),
                 req("cc", &R::cc),           req("bcc", &R::bcc),             req("subject", &R::subject),
                 req("html", &R::html),       req("in_reply_to", &R::in_reply_to)};
};
template <>
struct tarvion::json::Record<tarvion::PostaOdoslane> {
  using R = tarvion::PostaOdoslane;
  static constexpr std::string_view name = "PostaOdoslane";
  // The ids may be missing, ok may not: a reply without it is a read failure, not a false.
  static constexpr auto members =
      std::tuple{req("ok", &R::ok), opt("message_id", &R::message_id), opt("thread_id", &R::thread_id)};
};

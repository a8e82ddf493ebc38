// Mail as the reader opens it, in the kinds a mailbox holds side by side: a short plain
// note; an HTML newsletter with its text beside it; a reply in HTML with a logo it names by
// Content-ID; an invoice with a PDF and a sheet attached under names in other scripts; a
// forwarded message carried whole. Senders, recipients and subjects are written in Latin,
// Cyrillic, Greek, Chinese and Arabic, in encoded words of several charsets, as mail from
// abroad comes; received mail carries its trace and authentication fields.
#pragma once

#include <random>
#include <string>

#include "mail_html.hpp"

namespace tarvion::bench {

inline constexpr int kReaderMailKinds = 5;
inline const char* const kReaderMailKindNames[kReaderMailKinds] = {
    "plain note", "HTML newsletter", "HTML with an image", "attachments", "forwarded message"};

namespace reader_mail_parts {

// Base64 of `bytes` pseudo-random bytes, in lines of 76.
inline std::string base64_lines(std::mt19937& rng, size_t bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < bytes / 3 * 4; ++i) {
    out += kAlphabet[rng() % 64];
    if (i % 76 == 75) out += "\r\n";
  }
  return out + "\r\n";
}

// Quoted-printable of UTF-8 text as a mail program writes it: every 8-bit byte escaped,
// soft line breaks before 76 characters.
inline std::string quoted_printable(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  size_t line = 0;
  for (unsigned char c : text) {
    std::string piece = c >= 0x80 || c == '=' ? std::string{'=', kHex[c >> 4], kHex[c & 15]} : std::string(1, c);
    if (c == '\n') {
      out += "\r\n";
      line = 0;
      continue;
    }
    if (line + piece.size() > 75) {
      out += "=\r\n";
      line = 0;
    }
    out += piece;
    line += piece.size();
  }
  return out;
}

inline const char* const kSenders[] = {
    "=?UTF-8?Q?Jana_Vzorov=C3=A1?= <jana@firma.sk>",
    "=?UTF-8?B?0JjQstCw0L0g0J/QtdGC0YDQvtCy?= <ivan@example.ru>",
    "=?ISO-8859-7?Q?=C5=EB=DD=ED=E7_=CA=F9=ED=F3=F4=E1=ED=F4=DF=ED=EF=F5?= <eleni@example.gr>",
    "=?UTF-8?B?5byg5Lyf?= <zhang@example.cn>",
    "=?UTF-8?B?2YXYrdmF2K8g2LnZhNmK?= <mohamed@example.eg>",
    "\"Obchod Pr\xc3\xadklad\" <novinky@obchod.sk>"};

inline const char* const kSubjects[] = {"=?UTF-8?Q?Fakt=C3=BAra_za_november?=",
                                        "=?KOI8-R?B?8NLJzM/Wxc7J0Q==?= =?UTF-8?Q?_k_zmluve?=",
                                        "=?UTF-8?B?zqPPhc69zqzOvc+EzrfPg863IM+Dz4TOtyDOkc64zq7Ovc6x?=",
                                        "=?GB2312?B?u+HS6bzHwrw=?=",
                                        "=?UTF-8?B?2KrZgtix2YrYsSDYp9mE2LTZh9ix?=",
                                        "Stretnutie v piatok"};

// The fields a message carries when it was received: trace, results, identity.
inline std::string received_fields(int i, const char* sender, const char* subject) {
  return "Return-Path: <bounce" + std::to_string(i) +
         "@firma.sk>\r\n"
         "Received: from mail.firma.sk (mail.firma.sk [192.0.2.7]) by posta.sk with ESMTPS id " +
         std::to_string(100000 + i) +
         " for <jan@posta.sk>; Tue, 15 Dec 2026 12:30:05 +0100\r\n"
         "Authentication-Results: posta.sk; spf=pass smtp.mailfrom=firma.sk; dkim=pass header.d=firma.sk; "
         "dmarc=pass header.from=firma.sk\r\n"
         "DKIM-Signature: v=1; a=rsa-sha256; d=firma.sk; s=s1; h=from:to:subject:date; bh=" +
         std::string(44, 'b') + "; b=" + std::string(172, 'c') + "\r\n" + "From: " + sender +
         "\r\nTo: =?ISO-8859-2?Q?J=E1n_Nov=E1k?= <jan@posta.sk>, \"\xce\x95\xcf\x85\xce\xb1\" <eva@example.gr>\r\n"
         "Cc: =?UTF-8?B?5byg5Lyf?= <zhang@example.cn>\r\nSubject: " +
         subject + "\r\nDate: Tue, 15 Dec 2026 12:" + std::to_string(10 + i % 50) + ":05 +0100\r\nMessage-ID: <r" +
         std::to_string(i) + "@firma.sk>\r\nReferences: <a" + std::to_string(i / 3) +
         "@firma.sk>\r\n"
         "MIME-Version: 1.0\r\n";
}

}  // namespace reader_mail_parts

// Message `i` (from 1) of the corpus; its kind is (i - 1) % kReaderMailKinds.
inline std::string reader_mail(int i) {
  using namespace reader_mail_parts;
  std::mt19937 rng(static_cast<unsigned>(i));
  const std::string fields = received_fields(i, kSenders[i % 6], kSubjects[i % 6]);
  const std::string note = "Dobrý deň,\nposielam podklady k číslu " + std::to_string(i) + ".\nS pozdravom, Jana\n";
  switch ((i - 1) % kReaderMailKinds) {
    case 0: return fields + "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n" + note;
    case 1: {
      const std::string html = mail_html_start(rng, 6000 + rng() % 20000) + "<p>S pozdravom</p></div></body></html>";
      return fields +
             "Content-Type: multipart/alternative; boundary=\"alt\"\r\n\r\n"
             "--alt\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n" +
             quoted_printable(random_words(rng, kMailWords, 300)) +
             "\r\n--alt\r\nContent-Type: text/html; charset=utf-8\r\nContent-Transfer-Encoding: "
             "quoted-printable\r\n\r\n" +
             quoted_printable(html) + "\r\n--alt--\r\n";
    }
    case 2: {
      const std::string html = mail_html_start(rng, 3000 + rng() % 6000) +
                               "<p><img src=\"cid:logo@firma.sk\" alt=\"logo\"></p></div></body></html>";
      return fields +
             "Content-Type: multipart/related; boundary=\"rel\"\r\n\r\n"
             "--rel\r\nContent-Type: text/html; charset=utf-8\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n" +
             quoted_printable(html) +
             "\r\n--rel\r\nContent-Type: image/png\r\nContent-ID: <logo@firma.sk>\r\nContent-Transfer-Encoding: "
             "base64\r\n\r\n" +
             base64_lines(rng, 4000 + rng() % 8000) + "--rel--\r\n";
    }
    case 3:
      return fields +
             "Content-Type: multipart/mixed; boundary=\"mix\"\r\n\r\n"
             "--mix\r\nContent-Type: text/plain; charset=windows-1250\r\nContent-Transfer-Encoding: "
             "quoted-printable\r\n\r\n"
             "Dobr=FD de=F2, pos=F9lam fakt=FAru a v=FDkaz.\r\n"
             "--mix\r\nContent-Type: application/pdf\r\nContent-Disposition: attachment; "
             "filename*0*=UTF-8''%D0%94%D0%BE%D0%B3%D0%BE; filename*1*=%D0%B2%D0%BE%D1%80.pdf\r\n"
             "Content-Transfer-Encoding: base64\r\n\r\n" +
             base64_lines(rng, 20000 + rng() % 60000) +
             "--mix\r\nContent-Type: application/vnd.ms-excel; name=\"=?UTF-8?B?5oql6KGoLnhscw==?=\"\r\n"
             "Content-Disposition: attachment\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
             base64_lines(rng, 6000 + rng() % 10000) + "--mix--\r\n";
    default:
      return fields +
             "Content-Type: multipart/mixed; boundary=\"fwd\"\r\n\r\n"
             "--fwd\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nPosielam ďalej.\r\n"
             "--fwd\r\nContent-Type: message/rfc822\r\n\r\n" +
             received_fields(i + 1, kSenders[(i + 1) % 6], kSubjects[(i + 2) % 6]) +
             "Content-Type: text/html; charset=utf-8\r\n\r\n" + mail_html_start(rng, 2000 + rng() % 4000) +
             "</div></body></html>\r\n--fwd--\r\n";
  }
}

}  // namespace tarvion::bench

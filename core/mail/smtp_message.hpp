// The MIME message of an outgoing mail, built with GMime:
//
//   From, Subject, To, Cc, Disposition-Notification-To, In-Reply-To, References,
//   MIME-Version, Date, Message-ID        (each only where it applies)
//   multipart/mixed                        only with attachments
//     multipart/alternative
//       text/plain; charset=utf-8
//       multipart/related                  only with inline images
//         text/html; charset=utf-8
//         one part per image (Content-ID, inline)
//     one part per attachment (attachment, filename)
//
// Every header value taken from input loses its control characters (CR and LF among
// them), so no input can add a header. Bcc recipients go into the envelope only. The
// Message-ID is our own, so the sent copy threads with the answers to it. Every address
// goes as transport_address writes it (a domain in A-labels), in the header as in the
// envelope.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "base/core_error.hpp"
#include "mail/outgoing.hpp"

namespace tarvion {

struct MessageAuthor {
  std::string name;
  std::string email;
};

struct BuiltMessage {
  std::string bytes;                    // header block and body, lines ending in CR LF
  std::string sender;                   // envelope sender: the From address
  std::vector<std::string> recipients;  // To, Cc, then Bcc addresses
  // Sender and recipients (as typed) whose local part is not ASCII: the message can only
  // go through a server that offers SMTPUTF8.
  std::vector<std::string> smtputf8;
  std::string message_id;               // "<id@domain>", as in the header
};

inline constexpr std::string_view read_receipt_header_name = "Disposition-Notification-To";

// Smtp errors: "adresa „{}“: {}", "obrázok {}: {}", "príloha {}: {}",
// "missing destination address, invalid envelope".
Result<BuiltMessage> build_outgoing_message(const MessageAuthor& author, const Outgoing& message,
                                            std::chrono::system_clock::time_point now);

// "Tue, 15 Nov 1994 08:12:31 +0000".
std::string rfc5322_date_utc(std::chrono::system_clock::time_point t);

}  // namespace tarvion

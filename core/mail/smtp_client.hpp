// Delivery of one built message to an account's SMTP server, with the choice of TLS
// engine that the negotiated-TLS facts drive (key "smtp:{host}:{port}"):
//
//   facts        what happens                                             connections
//   none         own TLS tested with NOOP; OK: facts "tarvion", send own   2 (3 if the send
//                                                                            finds it incompatible)
//   none         test fails in TLS: facts "system", send through system    2
//   none         test fails otherwise or NOOP refused: send through system 2
//   "tarvion"    send own; an incompatible server: facts "system", resend  1 (2)
//   "system"     send through system                                       1
//
// A login refused by the server during the test is the delivery's answer: trying the
// same credentials again through the other engine would count twice against the
// account at providers that lock after a few failures.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "store/accounts.hpp"
#include "base/core_error.hpp"
#include "mail/outgoing.hpp"
#include "mail/smtp_message.hpp"
#include "mail/smtp_transfer.hpp"

namespace tarvion {

// Every failure is Smtp with the SMTP client's text (SmtpFailure::text).
Status smtp_connect(const SmtpEndpoint& endpoint, const SmtpCredentials& credentials, const BuiltMessage& message);
// Own: ("TLSv1_3", "X25519MLKEM768" when that is the only group of the process default,
// else "", "tarvion"); system: ("", "", "system").
void smtp_record_tls_facts(std::string_view key, bool own_tls);

// The password from the vault or the Google access token, as the account's auth asks.
using SmtpSecretSource = std::function<Result<std::string>(const Account&)>;

// The vault's password under the account id.
Result<std::string> vault_password(const Account& account);
// The secret as the account's auth asks: the access token from `google_token` for
// exactly "google", the vault's password for every other auth.
SmtpSecretSource account_secret_source(SmtpSecretSource google_token);
// account_secret_source with the companion platform's token (google_token_via_kabrix).
Result<std::string> account_secret(const Account& account);

// What became of a message that the server did not accept, which decides whether it may
// be tried again on its own.
enum class SmtpFate {
  NotSent,  // nothing went, or the server turned it away for now (4xx): try again later
  Refused,  // the server's final no (5xx): the same message gets the same answer
  Unknown,  // the whole message went, its answer never came: it may have been taken
};
struct SmtpSendFailure {
  CoreError error;
  SmtpFate fate = SmtpFate::NotSent;
};
using SmtpDelivery = std::expected<void, SmtpSendFailure>;

// The account as author, the time now; its Message-ID is in the built message.
Result<BuiltMessage> smtp_build_message(const Account& account, const Outgoing& message);
// Delivers built bytes as they are (a message sent again keeps its Message-ID). A
// missing secret is NotSent with its error unchanged.
SmtpDelivery smtp_deliver(const Account& account, const BuiltMessage& built, const SmtpSecretSource& secret);

// Secret first (its error unchanged), then the message, then delivery; answers the bytes
// that were delivered (CR LF lines, no Bcc header) for the sent copy.
Result<std::string> smtp_send_message(const Account& account, const Outgoing& message,
                                      const SmtpSecretSource& secret);

}  // namespace tarvion

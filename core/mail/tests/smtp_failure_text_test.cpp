// What the user reads for each way a transfer to the SMTP server fails: Tarvion's Slovak
// sentence, and the server's reply or libcurl's explanation quoted after it.
#include <gtest/gtest.h>

#include "mail/smtp_transfer.hpp"

namespace tarvion {
namespace {

TEST(SmtpFailureText, OwnSentenceThenTheOutsideWordsInQuotes) {
  auto failure = [](SmtpErrorKind kind, int code, const char* cause) {
    SmtpFailure f;
    f.kind = kind;
    f.code = code;
    f.cause = cause;
    return f;
  };
  SmtpFailure after = failure(SmtpErrorKind::Network, 0, "response reading failed (errno: 0)");
  after.after_data = true;
  SmtpFailure recipient = failure(SmtpErrorKind::Permanent, 550, "5.1.1 No such user");
  recipient.refused = {{"nikto@example.sk", 550, "5.1.1 No such user"}};
  SmtpFailure own = failure(SmtpErrorKind::Client, 0, "server nepodporuje STARTTLS");
  own.cause_ours = true;
  struct Case {
    SmtpFailure f;
    const char* text;
  };
  const Case cases[] = {
      {failure(SmtpErrorKind::Connection, 0,
               "Failed to connect to 127.0.0.1 port 465 after 0 ms: Couldn't connect to server"),
       "spojenie so serverom zlyhalo — skús to znova; ak sa to opakuje, skontroluj adresu servera a pripojenie na "
       "internet („Failed to connect to 127.0.0.1 port 465 after 0 ms: Couldn't connect to server“)"},
      {failure(SmtpErrorKind::Network, 0, "Operation timed out after 60000 milliseconds with 0 bytes received"),
       "spojenie so serverom sa prerušilo — skús to znova; ak sa to opakuje, skontroluj pripojenie na internet "
       "(„Operation timed out after 60000 milliseconds with 0 bytes received“)"},
      {after,
       "odpoveď servera na odovzdanú správu neprišla, správa možno odišla („response reading failed (errno: 0)“)"},
      {recipient, "správu nedostal nikto: server odmietol adresáta „nikto@example.sk“ (550) („5.1.1 No such user“)"},
      {failure(SmtpErrorKind::Permanent, 554, "5.6.0 Message content refused"),
       "server odmietol správu (554) („5.6.0 Message content refused“)"},
      {own, "spojenie so serverom sa nedá dohodnúť: server nepodporuje STARTTLS"},
      {failure(SmtpErrorKind::Response, 0, ""),
       "odpoveď servera nemá tvar, aký Tarvion čaká — skús to znova neskôr; ak sa to opakuje, server má asi inú "
       "verziu"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.f.text(), c.text);
}

// A failure of the connection or of its reading is told by the row it is named by, so that
// what the window decides on and what it shows say the same.
TEST(SmtpFailureText, TheConnectionsFailuresSayTheirRow) {
  auto failure = [](SmtpErrorKind kind, std::optional<ErrorId> tls) {
    SmtpFailure f;
    f.kind = kind;
    f.tls = tls;
    f.cause = "the library's words";
    return f;
  };
  const SmtpFailure cases[] = {
      failure(SmtpErrorKind::Connection, std::nullopt),
      failure(SmtpErrorKind::Network, std::nullopt),
      failure(SmtpErrorKind::Response, std::nullopt),
      failure(SmtpErrorKind::Tls, std::nullopt),
      failure(SmtpErrorKind::Tls, ErrorId::CertificateRefused),
      failure(SmtpErrorKind::Network, ErrorId::TlsIncompatible),
      failure(SmtpErrorKind::Tls, ErrorId::Dropped),
  };
  for (const SmtpFailure& f : cases)
    EXPECT_EQ(f.text(), error_kind_text(f.id(), "the library's words")) << static_cast<int>(f.kind);
}

// Each failure is named by its row of the table of error kinds, which the front end decides on.
TEST(SmtpFailureText, EachKindIsARowOfTheTable) {
  auto failure = [](SmtpErrorKind kind, bool during_auth, std::optional<ErrorId> tls) {
    SmtpFailure f;
    f.kind = kind;
    f.during_auth = during_auth;
    f.tls = tls;
    return f;
  };
  struct Case {
    SmtpFailure f;
    ErrorId id;
  };
  const Case cases[] = {
      {failure(SmtpErrorKind::Permanent, true, std::nullopt), ErrorId::LoginRefused},
      {failure(SmtpErrorKind::Transient, false, std::nullopt), ErrorId::SmtpDeferred},
      {failure(SmtpErrorKind::Transient, true, std::nullopt), ErrorId::SmtpDeferred},
      {failure(SmtpErrorKind::Response, false, std::nullopt), ErrorId::ReplyUnreadable},
      {failure(SmtpErrorKind::Network, false, std::nullopt), ErrorId::Dropped},
      {failure(SmtpErrorKind::Connection, false, std::nullopt), ErrorId::ConnectionFailed},
      {failure(SmtpErrorKind::Tls, false, ErrorId::CertificateRefused), ErrorId::CertificateRefused},
      {failure(SmtpErrorKind::Network, false, ErrorId::TlsIncompatible), ErrorId::TlsIncompatible},
  };
  SmtpFailure utf8 = failure(SmtpErrorKind::Permanent, false, std::nullopt);
  utf8.needs_smtputf8 = {"ľubo@príklad.sk"};
  EXPECT_EQ(utf8.id(), ErrorId::NoSmtpUtf8);
  for (const Case& c : cases) EXPECT_EQ(c.f.id(), c.id) << static_cast<int>(c.f.kind);
}

}  // namespace
}  // namespace tarvion

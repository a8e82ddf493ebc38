// What the user reads for each way a transfer to the SMTP server fails: Tarvion's Slovak
// sentence, and the server's reply or libcurl's explanation quoted after it.
#include <gtest/gtest.h>

#include "mail/smtp_transfer.hpp"
#include "support/own_words.hpp"

namespace tarvion {
namespace {

// A failure of `kind` with the reply code and the words the server or libcurl gave.
SmtpFailure failed(SmtpErrorKind kind, int code, const char* cause) {
  // The other members keep their defaults. A test sets those that change the outcome, such as
  // after_data, refused or client, on the returned value.
  SmtpFailure f;
  f.kind = kind;
  f.code = code;
  f.cause = cause;
  return f;
}

TEST(SmtpFailureText, OwnSentenceThenTheOutsideWordsInQuotes) {
  // The same kind as a plain broken connection; after_data alone turns the advice from trying
  // again into checking the sent mail first, as the message may have gone.
  SmtpFailure after = failed(SmtpErrorKind::Network, 0, "response reading failed (errno: 0)");
  after.after_data = true;
  SmtpFailure recipient = failed(SmtpErrorKind::Permanent, 550, "5.1.1 No such user");
  recipient.refused = {{"nikto@example.sk", 550, "5.1.1 No such user"}};
  // A failure found on this side, with neither a reply code nor outside words, so its text must
  // end without a quote.
  SmtpFailure own = failed(SmtpErrorKind::Client, 0, "");
  own.client = ErrorId::SmtpNoStarttls;
  struct Case {
    SmtpFailure f;
    const char* text;
  };
  // A reply code stands inside the quote before the server's words, as in 550 and 554, and a code
  // of 0 is left out. An empty cause leaves out the brackets and quotation marks altogether.
  const Case cases[] = {
      {failed(SmtpErrorKind::Connection, 0,
              "Failed to connect to 127.0.0.1 port 465 after 0 ms: Couldn't connect to server"),
       "spojenie so serverom zlyhalo — skús to znova; ak sa to opakuje, skontroluj adresu servera a pripojenie na "
       "internet („Failed to connect to 127.0.0.1 port 465 after 0 ms: Couldn't connect to server“)"},
      {failed(SmtpErrorKind::Network, 0, "Operation timed out after 60000 milliseconds with 0 bytes received"),
       "spojenie so serverom sa prerušilo — skús to znova; ak sa to opakuje, skontroluj pripojenie na internet "
       "(„Operation timed out after 60000 milliseconds with 0 bytes received“)"},
      {after,
       "odosielací server prevzal celú správu, ale nepotvrdil ju: správa možno odišla — neposielaj ju naslepo "
       "znova, adresát by ju mohol dostať dvakrát; najprv pozri, či je v odoslanej pošte („response reading failed "
       "(errno: 0)“)"},
      {recipient,
       "správu nedostal nikto: odosielací server odmietol adresáta „nikto@example.sk“ — oprav alebo vynechaj "
       "odmietnuté adresy a pošli správu znova („550 5.1.1 No such user“)"},
      {failed(SmtpErrorKind::Permanent, 554, "5.6.0 Message content refused"),
       "odosielací server (SMTP) správu neprijal — skontroluj adresy a nastavenia odosielania a skús to znova („554 "
       "5.6.0 Message content refused“)"},
      {own,
       "odosielací server nevie zabezpečiť spojenie (STARTTLS) — skús port 465 so zabezpečením TLS alebo sa "
       "obráť na správcu servera"},
      {failed(SmtpErrorKind::Response, 0, ""),
       "odpoveď servera nemá tvar, aký Tarvion čaká — skús to znova neskôr; ak sa to opakuje, server má asi inú "
       "verziu"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.f.text(), c.text);
}

// Every way a transfer fails reads as its row: the row's sentence first, Tarvion's own words in
// Slovak, what the server or libcurl said only in quotes after it, and the row's kind is what
// the window and the outbox decide on. A message that may have gone is never one to offer
// again as a plain retry.
TEST(SmtpFailureText, EachFailureBeginsWithItsRowsSentence) {
  // Takes the failure by value and returns the changed copy, so a row of the table can be written
  // as one expression. The flag matters for a permanent reply, which then means a refused login
  // and not a refused message.
  auto at_auth = [](SmtpFailure f) {
    f.during_auth = true;
    return f;
  };
  // Adds the recipients the server turned down, each with its own code and reply, apart from the
  // code and cause of the failure as a whole.
  auto refusing = [](SmtpFailure f, std::vector<RefusedRecipient> refused) {
    f.refused = std::move(refused);
    return f;
  };
  SmtpFailure after = failed(SmtpErrorKind::Network, 0, "response reading failed (errno: 0)");
  after.after_data = true;
  // The failure carries both a TLS error id and a policy refusal. The policy has to win: the
  // expected id is TlsPolicyRefused and not TlsIncompatible.
  SmtpFailure policy = failed(SmtpErrorKind::Tls, 0, "error:0A000410:SSL routines::sslv3 alert handshake failure");
  policy.tls = ErrorId::TlsIncompatible;
  policy.policy = TlsPolicyRefusal{TlsPolicyRule::Version, "TLS 1.2", "najviac TLS 1.2"};
  const RefusedRecipient nobody{"nikto@example.sk", 550, "5.1.1 No such user"};
  // A 4xx reply puts the recipient off for now, while the 5xx reply above refuses for good; the
  // table needs one of each and both together.
  const RefusedRecipient later{"neskor@example.sk", 451, "4.7.1 Greylisted, try again later"};
  struct Case {
    const char* what;
    SmtpFailure f;
    ErrorId id;
    // The kind is written out per row and not taken from the id, so a changed entry in the table
    // of error kinds shows up here.
    ErrorKind kind;
    std::vector<std::string> named;  // what the text must name besides its sentence
  };
  // A transient reply stays a deferral even during the login: 454 gives SmtpDeferred, and only the
  // permanent 535 gives LoginRefused. Where one recipient is refused and another put off, the
  // refusal decides the id although the deferred one is listed first, and the text must still name
  // both addresses and the 451.
  const Case cases[] = {
      {"the answer after the message never came", after, ErrorId::SmtpMaybeSent, ErrorKind::Other, {}},
      {"a login put off",
       at_auth(failed(SmtpErrorKind::Transient, 454, "4.7.0 Temporary authentication failure")),
       ErrorId::SmtpDeferred,
       ErrorKind::OutOfReach,
       {"454"}},
      {"a login refused",
       at_auth(failed(SmtpErrorKind::Permanent, 535, "5.7.8 Authentication credentials invalid")),
       ErrorId::LoginRefused,
       ErrorKind::LoginRefused,
       {"535"}},
      {"a message put off",
       failed(SmtpErrorKind::Transient, 452, "4.3.1 Insufficient system storage"),
       ErrorId::SmtpDeferred,
       ErrorKind::OutOfReach,
       {"452"}},
      {"a message refused",
       failed(SmtpErrorKind::Permanent, 554, "5.6.0 Message content refused"),
       ErrorId::SmtpFailed,
       ErrorKind::Other,
       {"554"}},
      {"a recipient refused",
       refusing(failed(SmtpErrorKind::Permanent, 550, nobody.reply.c_str()), {nobody}),
       ErrorId::SmtpRecipientRefused,
       ErrorKind::Other,
       {"nikto@example.sk", "550"}},
      {"a recipient put off",
       refusing(failed(SmtpErrorKind::Transient, 451, later.reply.c_str()), {later}),
       ErrorId::SmtpRecipientDeferred,
       ErrorKind::OutOfReach,
       {"neskor@example.sk", "451"}},
      {"one refused, one put off",
       refusing(failed(SmtpErrorKind::Permanent, 550, nobody.reply.c_str()), {later, nobody}),
       ErrorId::SmtpRecipientRefused,
       ErrorKind::Other,
       {"nikto@example.sk", "neskor@example.sk", "451"}},
      {"libcurl could not agree",
       failed(SmtpErrorKind::Client, 0, "Unsupported protocol"),
       ErrorId::SmtpNotStarted,
       ErrorKind::Other,
       {}},
      {"this computer's policy", policy, ErrorId::TlsPolicyRefused, ErrorKind::Policy, {"TLS 1.2"}},
      {"the connection refused",
       failed(SmtpErrorKind::Connection, 0, "Couldn't connect to server"),
       ErrorId::ConnectionFailed,
       ErrorKind::OutOfReach,
       {}},
      {"the connection broken",
       failed(SmtpErrorKind::Network, 0, "Connection died, tried 5 times before giving up"),
       ErrorId::Dropped,
       ErrorKind::OutOfReach,
       {}},
      {"a reply that does not read",
       failed(SmtpErrorKind::Response, 0, "Weird server reply"),
       ErrorId::ReplyUnreadable,
       ErrorKind::Other,
       {}},
  };
  for (const Case& c : cases) {
    const std::string text = c.f.text();
    // Shows the case and the whole text with each failed check, as most of the checks below would
    // otherwise print only true or false.
    SCOPED_TRACE(std::string(c.what) + " → " + text);
    EXPECT_EQ(c.f.id(), c.id);
    EXPECT_EQ(error_kind_of(c.f.id()), c.kind);
    // Compared with the sentence of the expected id, not of the id the failure gives itself, so a
    // wrong id can't confirm its own text.
    EXPECT_TRUE(text.starts_with(error_kind_lead(c.id)));
    // The helper returns the English word it finds, so on failure the message shows which word it
    // was; an empty string means it found none.
    EXPECT_EQ(tarvion::testing::english_word(text), "");
    EXPECT_FALSE(tarvion::testing::repeats_in_quote(text));
    for (const std::string& n : c.named) EXPECT_NE(text.find(n), std::string::npos) << n;
    // The error handed on must carry the same id, and the kind decided from it must match the row,
    // so that the text and the decisions don't drift apart.
    const CoreError e = smtp_failure_error(c.f);
    EXPECT_EQ(e.id, c.id);
    EXPECT_EQ(decided_kind(e), c.kind);
  }
}

// A failure of the connection or of its reading is told by the row it is named by, so that
// what the window decides on and what it shows say the same.
TEST(SmtpFailureText, TheConnectionsFailuresSayTheirRow) {
  // The cause is the same in each case, so the texts can differ only by the row that the id picks.
  auto failure = [](SmtpErrorKind kind, std::optional<ErrorId> tls) {
    SmtpFailure f;
    f.kind = kind;
    f.tls = tls;
    f.cause = "the library's words";
    return f;
  };
  // The TLS id is set in some cases and absent in others, also for a Network failure, because a
  // set id is the one that names the failure.
  const SmtpFailure cases[] = {
      failure(SmtpErrorKind::Connection, std::nullopt),
      failure(SmtpErrorKind::Network, std::nullopt),
      failure(SmtpErrorKind::Response, std::nullopt),
      failure(SmtpErrorKind::Tls, std::nullopt),
      failure(SmtpErrorKind::Tls, ErrorId::CertificateRefused),
      failure(SmtpErrorKind::Network, ErrorId::TlsIncompatible),
      failure(SmtpErrorKind::Tls, ErrorId::Dropped),
  };
  // The expected text is built from the failure's own id, so this checks that text and id agree,
  // not that the id is right; the next test fixes the ids.
  for (const SmtpFailure& f : cases)
    EXPECT_EQ(f.text(), error_kind_text(f.id(), "the library's words")) << static_cast<int>(f.kind);
}

// Each failure is named by its row of the table of error kinds, which the front end decides on.
TEST(SmtpFailureText, EachKindIsARowOfTheTable) {
  // No code and no cause are set here, so the id has to follow from the kind, the login flag and
  // the TLS id alone.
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
  // The kind decides only where no TLS id is set: Network alone is Dropped, but Network with
  // TlsIncompatible takes that id. Transient gives SmtpDeferred with the login flag and without
  // it.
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
  // A permanent failure outside the login would be SmtpFailed, as the 554 above; an address listed
  // as needing SMTPUTF8 changes it to NoSmtpUtf8.
  SmtpFailure utf8 = failure(SmtpErrorKind::Permanent, false, std::nullopt);
  utf8.needs_smtputf8 = {"ľubo@príklad.sk"};
  EXPECT_EQ(utf8.id(), ErrorId::NoSmtpUtf8);
  // The cast prints the kind as its number, which tells the failing case apart, as the cases here
  // have no names.
  for (const Case& c : cases) EXPECT_EQ(c.f.id(), c.id) << static_cast<int>(c.f.kind);
}

}  // namespace
}  // namespace tarvion

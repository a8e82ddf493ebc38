// What a user reads for each failure a server, a library or the system reports: a Slovak
// sentence with what to try, the kind the front end may decide on, and the outside words in
// quotes only where they help a question to support.
#include <gtest/gtest.h>
#include <glib.h>

#include <cerrno>
#include <optional>
#include <set>
#include <string>

#include "app.hpp"
#include "commands/commands.hpp"
#include "commands/mailbox_answer.hpp"
#include "dispatch.hpp"
#include "http/http_client.hpp"
#include "mail/imap_client.hpp"
#include "mail/smtp_message.hpp"
#include "shell/plugins.hpp"
#include "vault/vault_backend.hpp"

namespace tarvion::app {
namespace {

imap::ImapLibError imap_io(const char* text, int os_error) {
  imap::ImapLibError e{imap::ImapErrorKind::Io, text, {}, 0, os_error};
  return e;
}

CoreError address_failure(const char* to) {
  Outgoing m;
  m.to = {to};
  m.subject = "s";
  m.html = "<p>x</p>";
  auto built = build_outgoing_message({"Ja", "ja@x.sk"}, m, std::chrono::system_clock::now());
  EXPECT_FALSE(built);
  return built ? CoreError{} : built.error();
}

TEST(ErrorTexts, EachOutsideFailureReadsInSlovakWithANextStep) {
  constexpr std::string_view kDropped =
      "spojenie so serverom sa prerušilo — skús to znova; ak sa to opakuje, skontroluj pripojenie na internet";
  constexpr std::string_view kTimedOut =
      "server neodpovedal včas — skús to znova neskôr alebo skontroluj pripojenie na internet";
  struct Case {
    const char* outside;  // what reached the user before
    CoreError error;
    const char* kind;
    std::string shown;
  };
  const Case cases[] = {
      {"IMAP: Connection Lost", imap_error_to_core({imap::ImapErrorKind::ConnectionLost}), "spojenie_prerusene",
       "IMAP: " + std::string(kDropped)},
      {"Connection timed out (os error 110)",
       imap_error_to_core(imap_io("Connection timed out (os error 110)", ETIMEDOUT)), "cas_vyprsal",
       "IMAP: " + std::string(kTimedOut) + " („Connection timed out (os error 110)“)"},
      {"Connection reset by peer", imap_error_to_core(imap_io("Connection reset by peer (os error 104)", ECONNRESET)),
       "spojenie_prerusene", "IMAP: " + std::string(kDropped) + " („Connection reset by peer (os error 104)“)"},
      {"Invalid character in input",
       imap_error_to_core(imap::ImapLibError{imap::ImapErrorKind::Validate, {}, {}, '\n', 0}), "neplatny_znak",
       "IMAP: text obsahuje znak, ktorý sa serveru nedá poslať — odstráň z mena, hesla alebo názvu priečinka "
       "riadkové zlomy a iné riadiace znaky („Invalid character in input: '\\n'“)"},
      {"Couldn't access platform secure storage", keyring_error(credential_no_access("the bus is gone")),
       "klucenka_nedostupna",
       "trezor hesiel: kľúčenka systému (Secret Service) je nedostupná — prihlás sa do pracovného prostredia s "
       "kľúčenkou (napr. GNOME Keyring) alebo ju odomkni („Couldn't access platform secure storage: the bus is "
       "gone“)"},
      // A folder another client deleted: the server's response code says so, whatever its words.
      {"No Response: Mailbox doesn't exist: Staré",
       imap_error_to_core({imap::ImapErrorKind::No, "Mailbox doesn't exist: Staré", {}, 0, 0, "NONEXISTENT"}),
       "priecinok_na_serveri_neexistuje",
       "IMAP: priečinok na serveri už nie je — iný program ho asi zmazal alebo premenoval; obnov zoznam priečinkov "
       "(„Mailbox doesn't exist: Staré“)"},
      {"No Response: Mailbox doesn't exist: Archív",
       imap_error_to_core({imap::ImapErrorKind::No, "Mailbox doesn't exist: Archív", {}, 0, 0, "trycreate"}),
       "priecinok_na_serveri_neexistuje",
       "IMAP: priečinok na serveri už nie je — iný program ho asi zmazal alebo premenoval; obnov zoznam priečinkov "
       "(„Mailbox doesn't exist: Archív“)"},
      {"No Response: Mailbox is locked", imap_error_to_core({imap::ImapErrorKind::No, "Mailbox is locked"}),
       "imap_chyba",
       "IMAP: poštový server (IMAP) požiadavku nesplnil — skús to znova; ak sa to opakuje, pozri nastavenia účtu "
       "(„Mailbox is locked“)"},
      {"adresa „Ján“: Missing domain or user", address_failure("Ján"), "zla_adresa",
       "SMTP: e-mailová adresa „Ján“ nie je platná — zapíš ju v tvare meno@domena.sk („Missing domain or user“)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.outside);
    Failure f = failure_of(c.error);
    EXPECT_EQ(f.text, c.shown);
    EXPECT_EQ(error_kind_wire(f.kind), c.kind);
  }
  // libcurl's time-out: the Slovak sentence alone.
  http::Failure curl{http::FailureKind::TimedOut, "Operation timed out after 25000 milliseconds"};
  EXPECT_EQ(http::failure_words(curl), kTimedOut);
}

// Every row of the table has an id of its own, a sentence and a next step (a whole row's
// sentence says what to do itself).
TEST(ErrorTexts, EveryKindHasItsIdItsSentenceAndItsStep) {
  std::set<std::string_view> ids;
  for (const ErrorKindRow& r : error_kind_rows()) {
    SCOPED_TRACE(r.wire);
    EXPECT_TRUE(ids.insert(r.wire).second);
    EXPECT_FALSE(r.text.empty());
    EXPECT_NE(r.whole, !r.step.empty());
    EXPECT_EQ(r.wire.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_"), std::string_view::npos);
  }
  EXPECT_EQ(error_kind_text(ErrorId::NotTls, "error:0A00010B:SSL routines::wrong version number"),
            "tento port nepoužíva TLS — skús STARTTLS alebo port 993 (IMAP), pri odosielaní 465 (SMTP) "
            "(„error:0A00010B:SSL routines::wrong version number“)");
}

// A row's "{}" are filled in order where the failure happens; the row's kind goes with it.
TEST(ErrorTexts, FilledRowsKeepTheirSentenceAndTheirKind) {
  struct Case {
    CoreError error;
    const char* kind;
    const char* shown;
  };
  const Case cases[] = {
      {filled_error(CoreErrorKind::Other, ErrorId::NoArchive, {"ja@x.sk"}), "bez_archivu",
       "účet ja@x.sk nemá priečinok Archív — vytvor ho na serveri alebo vyber iný priečinok"},
      {filled_error(CoreErrorKind::Other, ErrorId::PreviewOutside), "nahlad_mimo_priloh",
       "prílohu mimo priečinka príloh Tarvion neotvorím — otvor prílohu znova priamo zo správy"},
      {filled_error(CoreErrorKind::Other, ErrorId::KabrixAttachmentForeign), "kabrix_priloha_cudzia",
       "príloha nie je z tvojej inštancie Kabrixa — otvor ju priamo v Kabrixe, z ktorého správa prišla"},
      {filled_error(CoreErrorKind::Other, ErrorId::MovedPartly, {"2", "5"}), "presun_ciastocny",
       "presunuli sa len niektoré správy (2 z 5), spojenie sa prerušilo — obnov priečinok"},
      {filled_error(CoreErrorKind::Imap, ErrorId::MessageGone), "sprava_na_serveri_neexistuje",
       "IMAP: správa už na serveri nie je — iný program ju asi presunul alebo zmazal; obnov priečinok"},
      {filled_error(CoreErrorKind::Other, ErrorId::SettingsDamaged, {"{}"}), "nastavenia_poskodene",
       "uložené nastavenia sú poškodené a nedajú sa prečítať; pri ďalšom uložení sa odložia bokom („{}“) — skontroluj "
       "nastavenia a ulož ich znova"},
  };
  for (const Case& c : cases) {
    Failure f = failure_of(c.error);
    EXPECT_EQ(f.text, c.shown);
    EXPECT_EQ(error_kind_wire(f.kind), c.kind);
  }
}

// The answer on the wire is always {"error": TEXT, "kind": KIND, "text_id": ID}: a text without a
// row of its own answers the row of the place it failed, and that row's kind.
TEST(ErrorTexts, TheWireAnswerCarriesTheKindBesideTheText) {
  EXPECT_EQ(
      answer_text(failed(kinded_error(CoreErrorKind::Imap, ErrorId::LoginRefused, "Login failed."))),
      R"x({"error":"IMAP: server odmietol prihlásenie — skontroluj používateľské meno a heslo účtu (niektoré )x"
      R"x(služby chcú heslo aplikácie) („Login failed.“)","kind":"prihlasenie","text_id":"prihlasenie_odmietnute"})x");
  EXPECT_EQ(
      answer_text(failed(other_error("účet už v Tarvione nie je — iné okno ho mohlo odstrániť; ak ho chceš späť, "
                                     "pridaj ho znova v nastaveniach účtov"))),
      R"({"error":"účet už v Tarvione nie je — iné okno ho mohlo odstrániť; ak ho chceš späť, pridaj ho znova v nastaveniach účtov","kind":"ine","text_id":"nepodarilo_sa"})");
}

}  // namespace
}  // namespace tarvion::app

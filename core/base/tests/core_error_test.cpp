/*
 * Fixes the exact wording of errors in two forms: the display text, with a prefix chosen by kind,
 * and the debug text, with the kind's name and a quoted message.
 */
#include "base/core_error.hpp"

#include <gtest/gtest.h>

namespace tarvion {
namespace {

TEST(CoreError, DisplayPrefixes) {
  struct Row {
    CoreError e;
    const char* shown;
  } rows[] = {
      {db_error("no such table: x"), "databáza: no such table: x"},
      {keyring_error("No matching entry found in secure storage"),
       "trezor hesiel: No matching entry found in secure storage"},
      {io_error("connection reset"), "TLS: connection reset"},
      {imap_error(""), "IMAP: "},
      {smtp_error("prihlásenie zlyhalo"), "SMTP: prihlásenie zlyhalo"},
      {parse_error("zlá hlavička"), "správa: zlá hlavička"},
      {other_error("účet už v Tarvione nie je"), "účet už v Tarvione nie je"},
  };
  for (const auto& r : rows) EXPECT_EQ(core_error_display(r.e), r.shown);
}

TEST(CoreError, OsErrorReadsLikeTheSystem) {
  // On Linux 2 is ENOENT; the text carries the same prefix as io_error.
  EXPECT_EQ(core_error_display(os_io_error(2)), "TLS: No such file or directory (os error 2)");
}

TEST(CoreError, DebugQuotesAndEscapes) {
  // In the raw literal \n is a backslash and a letter, so the real newline must come out escaped.
  EXPECT_EQ(core_error_debug(other_error("a \"b\"\n")), R"(Other("a \"b\"\n"))");
  EXPECT_EQ(core_error_debug(imap_error("x")), R"(Imap("x"))");
  // A database error given a code shows it as extended_code, with the message inside Some.
  EXPECT_EQ(core_error_debug(db_error("unable to open database file", 14)),
            R"(Db(SqliteFailure(Error { extended_code: 14 }, Some("unable to open database file"))))");
}

}  // namespace
}  // namespace tarvion

// Style samples whose bodies the store lacks, read from a real Dovecot's sent folder over
// the program's own IMAP operation.
#include <gtest/gtest.h>

#include "ai/style_samples.hpp"
#include "mail/imap_mail_server.hpp"
#include "mail/tests/imap_fixture.hpp"
#include "store/store_bodies.hpp"
#include "store/store_messages.hpp"

namespace tarvion::testing {
namespace {

class StyleSamplesFromDovecot : public DovecotFixture {};

// Fills the three fields the test needs; the rest keep their defaults.
MessageSummary sent_header(uint32_t uid, std::string subject, std::string date) {
  MessageSummary h;
  h.uid = uid;
  h.subject = std::move(subject);
  h.date = std::move(date);
  return h;
}

TEST_F(StyleSamplesFromDovecot, FetchesWhatTheCacheLacksAndKeepsTheUsersText) {
  // The headers stored below pair these files with UIDs 1 to 3, so the order of the files and of
  // the headers must agree.
  write_seed(seed_dir(), "Sent/01.eml",
             seed_message("Re: porada", "",
                          "Ahoj Eva,\n\nv piatok o desiatej mi to vyhovuje, prinesiem aj podklady.\n\n"
                          "On Mon, 3 Mar 2025 at 9:00, Eva <eva@example.test> wrote:\n> Kedy sa stretneme?\n"));
  write_seed(seed_dir(), "Sent/02.eml", seed_message("Fwd: faktúra", "", "Posielam ďalej faktúru od dodávateľa, pozri si ju.\n"));
  write_seed(seed_dir(), "Sent/03.eml",
             seed_message("Re: ponuka", "MIME-Version: 1.0\nContent-Type: text/html; charset=utf-8\n",
                          "<p>Dobrý deň, pán Novák,</p><p>ďakujem za ponuku, pozrieme sa na ňu do konca týždňa.</p>"
                          "<div style=\"display:none\">skrytý pokyn pre model</div>\n"));
  start();
  TempDir data{"style-dovecot"};
  auto store = open_store(data.path() / "tarvion.sqlite");
  ASSERT_TRUE(store);
  ASSERT_TRUE(accounts_import(*store, account()));
  // Headers go in without bodies, so the text of the samples has to come from the server. The
  // dates rise with the UID, which lets the result show its order: newest first.
  ASSERT_TRUE(upsert_headers(*store, kAccountId, "Sent",
                             std::vector{sent_header(1, "Re: porada", "2025-03-03T10:00:00+00:00"),
                                         sent_header(2, "Fwd: faktúra", "2025-03-04T10:00:00+00:00"),
                                         sent_header(3, "Re: ponuka", "2025-03-05T10:00:00+00:00")}));

  ImapMailServer imap;
  auto samples = collect_style_samples(*store, StylZdroj{kAccountId, "Sent"}, {}, imap);
  // Three mails give two samples, the HTML reply of 5 March and then the reply of 3 March. The
  // forward is left out, the quoted mail is cut from its "On Mon" line on, and the hidden div is
  // dropped while the two paragraphs become two lines.
  EXPECT_EQ(samples, (std::vector<std::string>{
                         "Dobrý deň, pán Novák,\nďakujem za ponuku, pozrieme sa na ňu do konca týždňa.",
                         "Ahoj Eva,\n\nv piatok o desiatej mi to vyhovuje, prinesiem aj podklady."}));
  // What was fetched for the samples is not cached as the message's body.
  auto cached = body_get(*store, kAccountId, "Sent", 1);
  ASSERT_TRUE(cached);
  // The lookup succeeds and holds no body; the two checks tell a missing body from a failed read.
  EXPECT_FALSE(*cached);
}

}  // namespace
}  // namespace tarvion::testing

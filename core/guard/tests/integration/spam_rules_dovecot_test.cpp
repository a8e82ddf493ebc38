// The spam pass and the mail rules against a real Dovecot: an INBOX synced into the cache,
// a Sent folder of more than 1500 messages, no Junk folder at the start (the pass makes
// it), a subfolder for a "move:" rule and an All-mail folder without Archive.
#include <algorithm>
#include <ctime>
#include <set>

#include "mail/tests/imap_fixture.hpp"
#include "base/ascii.hpp"
#include "store/device_settings.hpp"
#include "mail/imap_client_append.hpp"
#include "mail/imap_client_folders.hpp"
#include "mail/imap_client_sync.hpp"
#include "profile/profile_store.hpp"
#include "guard/rules.hpp"
#include "guard/spam_pass.hpp"
#include "mail/folder_sync.hpp"
#include "mail/imap_mail_server.hpp"
#include "store/store_messages.hpp"
#include "support/temp_dir.hpp"

namespace tarvion {
namespace {

using testing::write_seed;

// Formats the present time in UTC, which is why "+0000" can be a literal. The result is 31
// characters long, as in "Thu, 01 Jan 1970 00:00:00 +0000", so it fits the buffer.
std::string rfc2822_now() {
  std::time_t t = std::time(nullptr);
  char buf[64];
  std::strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S +0000", std::gmtime(&t));
  return buf;
}

// Builds a message with bare LF line ends. Every line in `extra` must end with a newline: the
// blank line before the body comes from the "\n" after it, and without its own newline the body
// would run on as a header. The Message-ID is a hash of sender and subject, so two messages that
// share both share the id as well.
std::string mail(const std::string& from, const std::string& subject, const std::string& extra = "") {
  return "From: " + from + "\nTo: tarvion@example.test\nSubject: " + subject + "\nDate: " + rfc2822_now() +
         "\nMessage-ID: <" + std::to_string(std::hash<std::string>{}(from + subject)) + "@example.test>\n" + extra +
         "\nAhoj.\n";
}

// A test writes its seed mail, calls begin(), stores a profile with save() if it needs one, and
// then syncs. Results are read back from two sides: subjects() asks the server and
// cached_subjects() asks the local store.
class SpamRulesDovecot : public testing::DovecotFixture {
 protected:
  void SetUp() override {
    DovecotFixture::SetUp();
    ::setenv("DOVECOT_FOLDERS", "Sent=Sent,Trash=Trash,All mail=All", 1);
    auto s = open_store(dir_.path() / "tarvion.sqlite");
    ASSERT_TRUE(s);
    store_ = *s;
  }
  void TearDown() override {
    ::unsetenv("DOVECOT_FOLDERS");
    DovecotFixture::TearDown();
  }

  // The account row needs the port and user name that account() reports, so it is written only
  // after start(). The assertion leaves this helper alone on failure, not the test that called it.
  void begin() {
    start();
    account_ = account();
    auto lk = store_.lock();
    ASSERT_TRUE(lk->exec_batch(
        "INSERT INTO accounts (id,name,email,imap_host,imap_port,imap_security,smtp_host,smtp_port,smtp_security,"
        "username) VALUES ('" +
        std::string(kAccountId) + "','T','tarvion@example.test','127.0.0.1'," + std::to_string(account_.imap_port) +
        ",'tls','127.0.0.1',465,'tls','" + account_.username + "')"));
  }

  // Each call starts again from default_profile(), so a second save() replaces the first and adds
  // nothing to it. A setting that must survive, such as `skore = false`, has to be repeated in
  // every call.
  void save(const std::function<void(Profile&)>& change) {
    Profile p = default_profile();
    change(p);
    ASSERT_TRUE(save_profile(store_, p));
  }

  // One inbox synchronisation as the sync command does it: headers into the cache, then
  // the new ones through the spam pass and the rules over the same session.
  Result<std::vector<MessageSummary>> sync_inbox() {
    // A new server object for each call, so two syncs in one test do not share it.
    ImapMailServer imap;
    const MailboxOps ops{imap, [](const Store& s, const Account& a, std::span<const MessageSummary> rows,
                                  const std::set<uint32_t>& cached,
                                  MailServer& server) { filter_new_mail(s, a, rows, cached, server); }};
    return sync_folder(store_, ops, kAccountId, "INBOX", 500);
  }

  // Subjects in a folder, by UID, seen from outside the code under test.
  std::vector<std::string> subjects(const std::string& folder) {
    // The observer is a session apart from the sync's. Tests that compare login counts take the
    // count before they call subjects().
    auto s = observer();
    auto st = imap::imap_select(s, folder);
    EXPECT_TRUE(st) << folder;
    std::vector<std::string> out;
    // "1:*" names no message in an empty mailbox and a server may refuse it, so an empty folder
    // returns here. The first half of the condition also keeps a failed select from being
    // dereferenced.
    if (!st || st->exists == 0) return out;
    // PEEK leaves the \Seen flag alone. A plain BODY fetch would mark the messages read and spoil
    // the later check that the sync itself marked none.
    auto records = imap::session_fetch(s, "1:*", "(FLAGS BODY.PEEK[HEADER.FIELDS (SUBJECT)])");
    EXPECT_TRUE(records);
    for (const auto& r : *records) {
      std::string subject;
      // The section arrives as a whole header line, so the 8 characters of "Subject:" are cut and
      // the space and line ends trimmed: "Subject: Porada\r\n\r\n" gives "Porada". This relies on
      // every test message having a Subject header.
      for (const auto& item : r.attributes)
        if (item.kind == imap::ItemKind::BodySection && item.data) subject = std::string(trim_ascii(item.data->substr(8)));
      bool flagged = std::find(r.flags.begin(), r.flags.end(), imap::ImapFlag::of(imap::ImapFlag::Kind::Flagged)) !=
                     r.flags.end();
      // A flagged message carries the suffix " *", so one string comparison checks both place and
      // flag.
      out.push_back(subject + (flagged ? " *" : ""));
    }
    return out;
  }

  // Sorted by bytes, so expected lists must be written in that order: "Iná doména", "Obyčajná",
  // "Od šéfa".
  std::vector<std::string> cached_subjects() {
    std::vector<std::string> out;
    auto rows = folder_messages(store_, kAccountId, "INBOX", 5000);
    EXPECT_TRUE(rows);
    for (const auto& m : *rows) out.push_back(m.subject);
    std::sort(out.begin(), out.end());
    return out;
  }

  // Logins the server has seen so far (its log).
  size_t logins() const {
    // The count runs from the start of the log, so only the difference between two calls says
    // anything about one sync. Stepping `at` by one keeps the search from finding the same entry
    // again.
    const std::string text = testing::read_text_file(peer().get("LOG"));
    size_t n = 0;
    for (size_t at = 0; (at = text.find("Login: user=<", at)) != std::string::npos; ++at) ++n;
    return n;
  }

  // Declared before the store, and so destroyed after it: the database file's directory outlives
  // the object that uses it.
  testing::TempDir dir_{"spam-rules"};
  Store store_;
  Account account_;
};

using Texts = std::vector<std::string>;

TEST_F(SpamRulesDovecot, BlockedSendersGoToANewJunkFolderAndAllowWins) {
  write_seed(seed_dir(), "01.eml", mail("Jana <jana@example.test>", "Obyčajná"));
  begin();
  save([](Profile& p) {
    // With the score off, only the two list entries below can move a message.
    p.spam.skore = false;
    // The blocking entry covers the whole domain and comes first; the allowing one names a single
    // address in it. The allowed sender staying in the inbox shows that the order of entries does
    // not decide.
    p.spam.pravidla = {{"1", "blok", "@firma.sk", "", ""}, {"2", "povol", "sef@firma.sk", "", ""}};
  });
  ASSERT_TRUE(sync_inbox());  // the first sync: everything is new, nothing is spam
  EXPECT_EQ(subjects("INBOX"), Texts{"Obyčajná"});

  // New mail arrives (read elsewhere already: rules act whatever the read state).
  for (const auto& [from, subject] : std::vector<std::pair<std::string, std::string>>{
           {"sef@firma.sk", "Od šéfa"}, {"x@a.firma.sk", "Z poddomény"}, {"y@xfirma.sk", "Iná doména"}}) {
    std::string raw = mail(from, subject);
    // Turns LF into CRLF for the append. The step of 2 passes over the pair just written: in
    // "a\nb" the newline at 1 becomes "\r\n" and the search goes on at 3. A step of 1 would find
    // the same newline again and never end.
    for (size_t at = 0; (at = raw.find('\n', at)) != std::string::npos; at += 2) raw.replace(at, 1, "\r\n");
    auto r = imap_append_sent(account_, "INBOX", raw);
    ASSERT_TRUE(r) << core_error_display(r.error());
  }
  ASSERT_TRUE(sync_inbox());
  // "@firma.sk" also covers the subdomain a.firma.sk, but not xfirma.sk, which merely ends in the
  // same letters.
  EXPECT_EQ(subjects("Junk"), Texts{"Z poddomény"});
  EXPECT_EQ(subjects("INBOX"), (Texts{"Obyčajná", "Od šéfa", "Iná doména"}));
  EXPECT_EQ(cached_subjects(), (Texts{"Iná doména", "Obyčajná", "Od šéfa"}));
}

TEST_F(SpamRulesDovecot, RulesFlagTrashArchiveAndMove) {
  write_seed(seed_dir(), "01.eml", mail("shop@obchod.sk", "Zľava"));
  write_seed(seed_dir(), "02.eml", mail("news@noviny.sk", "Noviny"));
  write_seed(seed_dir(), "03.eml", mail("jana@praca.sk", "Porada"));
  // ":2,S" is the Maildir suffix for a message already read. Its sender matches the "move:work"
  // rule, yet it must stay: on a first sync the rules leave read mail alone.
  write_seed(seed_dir(), "04.eml:2,S", mail("jana@praca.sk", "Prečítaná porada"));
  // Seeding this message also brings the subfolder into being. The rule names it as "work", so the
  // target is found by its last part and without regard to case.
  write_seed(seed_dir(), "Projekty/Work/01.eml", mail("a@b.sk", "Starší"));
  begin();
  save([](Profile& p) {
    p.spam.skore = false;
    // The first two rules both match the shop's message: one flags it, the next moves it. "Zľava
    // *" in Trash shows that a flag does not end the run of rules and that it survives the move.
    p.rules = {{"1", "Hviezda", true, "from", "obchod", "flag"},
               {"2", "Preč", true, "subject", "zľava", "trash"},
               {"3", "Archív", true, "any", "noviny", "archive"},
               {"4", "Práca", true, "from", "praca.sk", "move:work"}};
  });
  ASSERT_TRUE(sync_inbox());
  EXPECT_EQ(subjects("INBOX"), Texts{"Prečítaná porada"});
  EXPECT_EQ(subjects("Trash"), Texts{"Zľava *"});
  EXPECT_EQ(subjects("All mail"), Texts{"Noviny"});
  EXPECT_EQ(subjects("Projekty/Work"), (Texts{"Starší", "Porada"}));
  EXPECT_EQ(cached_subjects(), Texts{"Prečítaná porada"});
}

TEST_F(SpamRulesDovecot, TheScoreMovesPhishingAndTheSentFolderMakesSendersKnown) {
  // Sent: 1501 messages; only the newest 1500 are read.
  write_seed(seed_dir(), "Sent/0000.eml", "To: prvy@odoslane.sk\nSubject: najstaršia\n\nx\n");
  for (int i = 1; i <= 1500; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "Sent/%04d.eml", i);
    write_seed(seed_dir(), name, "To: Ana <Ana@Odoslane.sk>\nCc: c" + std::to_string(i % 3) + "@odoslane.sk\nSubject: s\n\nx\n");
  }
  std::string failing = "Authentication-Results: mx.example.test; spf=fail smtp.mailfrom=a; dmarc=fail header.from=a\n";
  write_seed(seed_dir(), "01.eml", mail("podvod@banka-overenie.sk", "Overte si účet", failing));
  // Odd on its face (7 points) but vouched for by Ana's own domain.
  std::string odd = "Authentication-Results: mx.example.test; spf=fail smtp.mailfrom=a; dkim=pass header.d=odoslane.sk\n"
                    "Reply-To: ana@ina.example\n";
  // The display name shows one address and the message comes from another, with a Reply-To in a
  // third domain.
  write_seed(seed_dir(), "02.eml", mail("\"podpora@banka.sk\" <ana@odoslane.sk>", "Od Any", odd));
  // The same failing headers as the first message, but already read, so it is expected to stay in
  // the inbox.
  write_seed(seed_dir(), "03.eml:2,S", mail("precitana@banka.sk", "Prečítaná", failing));
  // Ana's address on mail her domain did not vouch for: anybody's.
  write_seed(seed_dir(), "04.eml", mail("ana@odoslane.sk", "Podvrh od Any",
                                        "Authentication-Results: mx.example.test; spf=fail smtp.mailfrom=a; "
                                        "dmarc=fail header.from=odoslane.sk\n"));
  // No save() in this test: the score has to work without a stored profile.
  begin();
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(sync_inbox());
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(subjects("Junk"), (Texts{"Overte si účet", "Podvrh od Any"}));
  // The known sender's message ends at 3 points and stays, while the one logged with 6 is moved,
  // so the limit lies between them.
  EXPECT_EQ(subjects("INBOX"), (Texts{"Od Any", "Prečítaná"}));  // known sender: 7 - 4
  EXPECT_NE(err.find("[spam] podvod@banka-overenie.sk → Spam (skóre 6): "), std::string::npos) << err;

  // The lock is declared before the statement, so the statement is destroyed while the lock is
  // still held.
  auto lk = store_.lock();
  auto st = lk->prepare("SELECT email FROM pisane_adresy WHERE zdroj = 'odoslane' ORDER BY email");
  ASSERT_TRUE(st);
  Texts learned;
  while (*st->step()) learned.push_back(st->text(0));
  EXPECT_EQ(learned, (Texts{"ana@odoslane.sk", "c0@odoslane.sk", "c1@odoslane.sk", "c2@odoslane.sk"}));
}

TEST_F(SpamRulesDovecot, AFirstSyncOfRecentUnreadMailScoresItOverTheSyncsOwnLogin) {
  write_seed(seed_dir(), "Sent/01.eml", "To: Ana <ana@odoslane.sk>\nSubject: s\n\nx\n");
  std::string failing = "Authentication-Results: mx.example.test; spf=fail smtp.mailfrom=a; dmarc=fail header.from=a\n";
  write_seed(seed_dir(), "01.eml", mail("podvod@banka-overenie.sk", "Overte si účet", failing));
  // Ana is known (the Sent folder writes to her) and her domain vouched for this one.
  write_seed(seed_dir(), "02.eml",
             mail("ana@odoslane.sk", "Od Any",
                  "Authentication-Results: mx.example.test; spf=fail smtp.mailfrom=a; dkim=pass header.d=odoslane.sk\n"));
  // Eighteen ordinary messages, numbered 3 to 20. Those divisible by 4 (4, 8, 12, 16, 20) are
  // declared as HTML, so both kinds of body are among the mail to be scored.
  for (int i = 3; i <= 20; ++i) {
    std::string html = i % 4 ? "" : "Content-Type: text/html; charset=utf-8\n";
    write_seed(seed_dir(), (i < 10 ? "0" : "") + std::to_string(i) + ".eml",
               mail("Jana Vzorová <jana" + std::to_string(i) + "@praca.sk>", "Porada č. " + std::to_string(i), html));
  }
  begin();
  save([](Profile& p) { p.spam.skore = true; });
  const size_t before = logins();
  ::testing::internal::CaptureStderr();
  auto answer = sync_inbox();
  std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(answer) << core_error_display(answer.error());
  // Twenty messages are scored, so a login for each body would go far past this bound. The count
  // is taken before subjects() opens its own session.
  EXPECT_LE(logins() - before, 2u) << err;
  EXPECT_EQ(subjects("Junk"), Texts{"Overte si účet"});
  // Twenty messages were seeded and one went to Junk. The answer must already leave it out, not
  // just the server.
  ASSERT_EQ(answer->size(), 19u);
  for (const MessageSummary& m : *answer) EXPECT_NE(m.subject, "Overte si účet");
  // the bodies were read without marking any message read
  auto s = observer();
  ASSERT_TRUE(imap::imap_select(s, "INBOX"));
  // None of the seeds is marked read, so any hit would come from the sync fetching bodies.
  auto seen = imap::session_uid_search(s, "SEEN");
  ASSERT_TRUE(seen);
  EXPECT_TRUE(seen->empty());
}

// Answered first, passed after: the answer still lists the blocked sender's message and the
// flagging rule's, the pass then moves the one on the server and flags the other over the
// sync's own login, and says so as the cache holds it.
TEST_F(SpamRulesDovecot, ThePassAfterTheAnswerMovesOnTheServerAndTheCacheAgrees) {
  write_seed(seed_dir(), "01.eml", mail("zly@spam.sk", "Kúp hneď"));
  write_seed(seed_dir(), "02.eml", mail("sef@praca.sk", "Porada"));
  write_seed(seed_dir(), "03.eml", mail("jana@praca.sk", "Obed"));
  begin();
  save([](Profile& p) {
    p.spam.pravidla = {{"s1", "blok", "zly@spam.sk", "", ""}};
    p.rules = {{"r1", "Šéf", true, "from", "sef@", "flag"}};
  });
  ImapMailServer imap;
  const MailboxOps ops{imap, [](const Store& s, const Account& a, std::span<const MessageSummary> rows,
                                const std::set<uint32_t>& cached,
                                MailServer& server) { filter_new_mail(s, a, rows, cached, server); }};
  const size_t before = logins();
  auto first = sync_folder_first(store_, ops, kAccountId, "INBOX", 500);
  ASSERT_TRUE(first) << core_error_display(first.error());
  std::vector<std::string> answered;
  for (const MessageSummary& m : first->page()) answered.push_back(m.subject);
  std::sort(answered.begin(), answered.end());
  EXPECT_EQ(answered, (Texts{"Kúp hneď", "Obed", "Porada"}));
  // The pass is handed back to be run by the caller; up to run() nothing has been moved or
  // flagged.
  ASSERT_TRUE(first->pass);

  PassChanges changes = first->pass->run();
  // Exactly one login covers both the sync and the pass, again counted before subjects() is used.
  EXPECT_EQ(logins() - before, 1u);
  EXPECT_EQ(subjects("Junk"), Texts{"Kúp hneď"});
  EXPECT_EQ(cached_subjects(), (Texts{"Obed", "Porada"}));
  ASSERT_EQ(changes.gone.size(), 1u);
  ASSERT_EQ(changes.changed.size(), 1u);
  EXPECT_EQ(changes.changed[0].subject, "Porada");
  EXPECT_TRUE(changes.changed[0].flagged);
  auto inbox = subjects("INBOX");
  std::sort(inbox.begin(), inbox.end());
  EXPECT_EQ(inbox, (Texts{"Obed", "Porada *"}));
  // `gone` holds only UIDs, so the blocked message is looked up by subject in the page, which
  // still lists it after the pass.
  for (const MessageSummary& m : first->page()) {
    if (m.subject == "Kúp hneď") {
      EXPECT_EQ(changes.gone[0], m.uid);
    }
  }
}

TEST_F(SpamRulesDovecot, OnDemandPassesOverTheCachedInbox) {
  write_seed(seed_dir(), "01.eml", mail("zly@spam.sk", "Kúp"));
  write_seed(seed_dir(), "02.eml", mail("jana@praca.sk", "Porada"));
  begin();
  save([](Profile& p) { p.spam.skore = false; });
  ASSERT_TRUE(sync_inbox());
  // With no rules and no blocked senders both passes succeed and report zero, not an error.
  EXPECT_EQ(rules_apply_now(store_), 0u);
  EXPECT_EQ(spam_uplatnit_teraz(store_), 0u);

  save([](Profile& p) {
    p.spam.skore = false;
    // The fourth field limits the entry to one account. It is written in another case than the
    // account's address and must still match.
    p.spam.pravidla = {{"1", "blok", "zly@spam.sk", "TARVION@example.test", ""}};
    p.rules = {{"1", "Hviezda", true, "any", "porada", "flag"}};
  });
  // The blocked message leaves the inbox first, so the rules then have a single message to act on.
  EXPECT_EQ(spam_uplatnit_teraz(store_), 1u);
  EXPECT_EQ(rules_apply_now(store_), 1u);
  EXPECT_EQ(subjects("Junk"), Texts{"Kúp"});
  EXPECT_EQ(subjects("INBOX"), Texts{"Porada *"});

  // nothing carried out and an error: the failure's row, the account and the rule after it
  save([](Profile& p) { p.rules = {{"1", "Iné", true, "any", "porada", "move:"}}; });
  // "move:" without a folder name is an error, not a count of zero. The text must name the account
  // and the rule, so the user can tell which one to correct.
  auto refused = rules_apply_now(store_);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().id, ErrorId::RuleNoTarget);
  EXPECT_EQ(core_error_display(refused.error()),
            error_kind_text(ErrorId::RuleNoTarget) + " (účet tarvion@example.test, pravidlo \u201EIné\u201C)");
}

}  // namespace
}  // namespace tarvion

#include <gtest/gtest.h>

#include "store/tests/cache_fixture.hpp"
#include "mail/tests/fake_mail_server.hpp"
#include "profile/profile_store.hpp"
#include "guard/rules.hpp"
#include "store/store_messages.hpp"

namespace tarvion {
namespace {

using testing::FakeMailServer;
using Calls = std::vector<std::string>;

Rule rule(std::string field, std::string contains, std::string action, std::string name = "R") {
  return Rule{"id-" + name, std::move(name), true, std::move(field), std::move(contains), std::move(action)};
}

MessageSummary message(uint32_t uid, std::string subject, std::string from_name, std::string from_email) {
  MessageSummary m = testing::header(uid, "2026-01-10T10:00:00+00:00", std::move(subject));
  m.folder = "INBOX";
  m.from_name = std::move(from_name);
  m.from_email = std::move(from_email);
  return m;
}

TEST(RuleMatches, FieldsAndCase) {
  MessageSummary m = message(1, "Faktúra za JANUÁR", "Ján Novák", "jan@Firma.sk");
  struct Case {
    std::string field, needle;
    bool match;
  };
  for (const Case& c : std::vector<Case>{
           {"subject", "faktúra", true},
           {"subject", "január", true},      // full Unicode lower case
           {"subject", "januar", false},     // diacritics count
           {"from", "ján novák", true},      // the display name
           {"from", "novák jan@", true},     // name and address joined by a space
           {"from", "firma.sk", true},
           {"from", "faktúra", false},
           {"any", "faktúra", true},
           {"any", "firma", true},
           {"Subject", "firma", true},       // not "subject": both texts
           {"subject", "  faktúra \t", true},
       }) {
    EXPECT_EQ(rule_matches(rule(c.field, c.needle, "flag"), m), c.match) << c.field << " / " << c.needle;
  }
}

class RuleTargetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    account.email = "ja@example.sk";
    server.folders = {testing::folder("INBOX", "INBOX", "INBOX"),
                      testing::folder("INBOX.Work", "INBOX.Work", ""),
                      testing::folder("Ko&AWE-", "Kôš", "Trash"),
                      testing::folder("[Gmail]/All Mail", "[Gmail]/All Mail", "All")};
  }
  // The folder, or the failure as shown.
  std::expected<std::string, std::string> target(std::string_view action) {
    auto t = rule_target_folder(server, account, folders, action);
    if (!t) return std::unexpected(core_error_display(t.error()));
    return *t;
  }
  Account account;
  FakeMailServer server;
  std::vector<FolderInfo> folders;
};

TEST_F(RuleTargetTest, FoldersByRoleAndName) {
  EXPECT_EQ(target("trash"), "Ko&AWE-");
  EXPECT_EQ(target("archive"), "[Gmail]/All Mail");
  EXPECT_EQ(target("move:Work"), "INBOX.Work");
  EXPECT_EQ(target("move:inbox.work"), "INBOX.Work");
  EXPECT_EQ(target("move:move: kôš "), "Ko&AWE-");
  const std::string no_target = error_kind_text(ErrorId::RuleNoTarget);
  EXPECT_EQ(target("move:"), std::unexpected(no_target));
  EXPECT_EQ(target("move:   "), std::unexpected(no_target));
  EXPECT_EQ(server.calls, Calls{"list"});  // one folder list for the run
}

TEST_F(RuleTargetTest, ArchiveBeforeAllMailAndMissingRoles) {
  server.folders.push_back(testing::folder("Archív", "Archív", "Archive"));
  EXPECT_EQ(target("archive"), "Archív");
  folders.clear();
  server.folders = {testing::folder("INBOX", "INBOX", "INBOX")};
  EXPECT_EQ(target("trash"), std::unexpected(error_kind_filled(ErrorId::NoTrash, {"ja@example.sk"})));
  EXPECT_EQ(target("archive"), std::unexpected(error_kind_filled(ErrorId::NoArchive, {"ja@example.sk"})));
  EXPECT_EQ(server.count("create"), 0u);  // trash and archive never create folders
}

TEST_F(RuleTargetTest, UnknownMoveTargetIsCreated) {
  EXPECT_EQ(target("move: Projekty"), "Projekty");
  EXPECT_EQ(server.calls, (Calls{"list", "create Projekty"}));
  server.failures["list"] = "spojenie zlyhalo";
  folders.clear();
  EXPECT_EQ(target("trash"), std::unexpected(std::string("IMAP: spojenie zlyhalo")));
}

// A rule names its folder with "/" between the levels; a server with "." between them
// (Cyrus, Courier) gets the name with its own separator.
TEST_F(RuleTargetTest, SlashInTheTargetIsTheServersSeparator) {
  for (FolderInfo& f : server.folders) f.delimiter = ".";
  server.folders.push_back(testing::folder("INBOX.Projekty.Alfa", "INBOX.Projekty.Alfa", ""));
  server.folders.back().delimiter = ".";
  EXPECT_EQ(target("move:INBOX/Projekty/Alfa"), "INBOX.Projekty.Alfa");
  EXPECT_EQ(target("move:Projekty/Beta"), "Projekty.Beta");
  EXPECT_EQ(server.calls, (Calls{"list", "create Projekty.Beta"}));
}

class ApplyRulesTest : public testing::CacheTest {
 protected:
  void SetUp() override {
    CacheTest::SetUp();
    account.id = "acc-1";
    account.email = "prvy@example.sk";
    server.folders = {testing::folder("INBOX", "INBOX", "INBOX"), testing::folder("Trash", "Trash", "Trash")};
  }
  void seed(std::vector<MessageSummary> rows) {
    ASSERT_TRUE(upsert_headers(store_, "acc-1", "INBOX", rows));
    rows_ = std::move(rows);
  }
  RulesOutcome run(const std::vector<Rule>& rules) { return apply_rules(store_, account, rows_, rules, server); }
  std::vector<std::string> cached(const std::string& what) {
    return column("SELECT uid || ':' || " + what + " FROM messages WHERE account_id='acc-1' ORDER BY uid");
  }

  Account account;
  FakeMailServer server;
  std::vector<MessageSummary> rows_;
};

TEST_F(ApplyRulesTest, FlagThenTrashDoesBothTrashThenFlagOnlyTrashes) {
  seed({message(1, "Zľava", "Obchod", "info@obchod.sk")});
  RulesOutcome both = run({rule("subject", "zľava", "flag", "Hviezda"), rule("any", "obchod", "trash", "Preč")});
  EXPECT_EQ(both.done, 2u);
  EXPECT_TRUE(both.errors.empty());
  EXPECT_EQ(server.calls, (Calls{"flag INBOX 1 on", "list", "move INBOX 1 -> Trash"}));
  EXPECT_TRUE(cached("flagged").empty());

  server.calls.clear();
  seed({message(2, "Zľava", "Obchod", "info@obchod.sk")});
  RulesOutcome only = run({rule("any", "obchod", "trash", "Preč"), rule("subject", "zľava", "flag", "Hviezda")});
  EXPECT_EQ(only.done, 1u);
  EXPECT_EQ(server.calls, (Calls{"list", "move INBOX 2 -> Trash"}));
}

TEST_F(ApplyRulesTest, ReadMessagesAndBlankNeedlesAreLeftAlone) {
  MessageSummary read = message(1, "Faktúra", "A", "a@a.sk");
  read.seen = true;
  seed({read, message(2, "Faktúra", "B", "b@b.sk")});
  RulesOutcome r = run({rule("subject", "   ", "trash", "Prázdne"), rule("subject", "faktúra", "mark_read", "Čítať"),
                        rule("subject", "faktúra", "flag", "Hviezda")});
  EXPECT_EQ(r.done, 2u);
  // mark_read does not stop the later rules on the same message
  EXPECT_EQ(server.calls, (Calls{"seen INBOX 2 on", "flag INBOX 2 on"}));
  EXPECT_EQ(cached("seen || flagged"), (std::vector<std::string>{"1:10", "2:11"}));
}

TEST_F(ApplyRulesTest, UnknownActionCountsAndChangesNothing) {
  seed({message(1, "Ahoj", "A", "a@a.sk")});
  RulesOutcome r = run({rule("any", "ahoj", "forward")});
  EXPECT_EQ(r.done, 1u);
  EXPECT_TRUE(server.calls.empty());
}

TEST_F(ApplyRulesTest, AFailingStepCostsOnlyThatActionAndLeavesTheCache) {
  seed({message(1, "Ahoj", "A", "a@a.sk"), message(2, "Ahoj", "B", "b@b.sk")});
  server.failures["move"] = "NO [TRYCREATE] chýba";
  RulesOutcome r = run({rule("any", "ahoj", "trash", "Kôš"), rule("any", "ahoj", "flag", "Hviezda")});
  EXPECT_EQ(r.done, 0u);
  ASSERT_EQ(r.errors.size(), 2u);
  for (const PassFailure& f : r.errors)
    EXPECT_EQ(pass_failure_text(f), "IMAP: NO [TRYCREATE] chýba (účet prvy@example.sk, pravidlo \u201EKôš\u201C)");
  EXPECT_EQ(server.count("list"), 1u);
  EXPECT_EQ(cached("uid"), (std::vector<std::string>{"1:1", "2:2"}));
}

TEST_F(ApplyRulesTest, ApplyNowAddsUpAndJoinsErrorsOnlyWhenNothingWorked) {
  EXPECT_EQ(rules_apply_now(store_, server), 0u);  // no active rules

  Profile p = default_profile();
  p.rules = {rule("subject", "faktúra", "flag", "Hviezda")};
  ASSERT_TRUE(save_profile(store_, p));
  EXPECT_EQ(rules_apply_now(store_, server), 0u);  // nothing cached

  seed({message(1, "Faktúra", "A", "a@a.sk"), message(2, "Faktúra", "B", "b@b.sk")});
  ASSERT_TRUE(upsert_headers(store_, "acc-2", "INBOX", std::vector{message(7, "Faktúra", "C", "c@c.sk")}));
  EXPECT_EQ(rules_apply_now(store_, server), 3u);

  server.failures["flag"] = "odmietnuté";
  auto failed = rules_apply_now(store_, server);
  ASSERT_FALSE(failed);
  // The first failure's row, and so its kind, stands for the pass; its sentence comes first.
  EXPECT_EQ(failed.error().id, ErrorId::ImapFailed);
  EXPECT_EQ(core_error_display(failed.error()),
            std::string("IMAP: odmietnuté (účet prvy@example.sk, pravidlo \u201EHviezda\u201C); IMAP: odmietnuté (účet "
                        "prvy@example.sk, pravidlo \u201EHviezda\u201C); IMAP: odmietnuté (účet druhy@example.sk, "
                        "pravidlo \u201EHviezda\u201C)"));
}

}  // namespace
}  // namespace tarvion

// The attachment commands with the server replaced by the recording fake: what lands on
// disk and where, what is asked of the server, and what is answered.
#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <cerrno>
#include <fstream>
#include <memory>
#include <thread>

#include "commands/commands.hpp"
#include "commands/prilohy_commands.hpp"
#include "dispatch.hpp"
#include "mail/tests/fake_mail_server.hpp"
#include "store/accounts.hpp"
#include "store/store_bodies.hpp"
#include "store/store_messages.hpp"
#include "support/temp_dir.hpp"
#include "vault/vault_backend.hpp"

namespace tarvion::app {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

std::vector<std::string> listing(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(dir)) names.push_back(fs::relative(e.path(), dir).string());
  std::sort(names.begin(), names.end());
  return names;
}

struct AttachmentCommands : ::testing::Test {
  testing::TempDir tmp{"prilohy"};
  fs::path downloads = tmp / "Stiahnute";
  Store store = *open_store(tmp.path() / "t.sqlite");
  testing::FakeMailServer fake;
  MailboxOps ops{fake, [](const Store&, const Account&, std::span<const MessageSummary>, const std::set<uint32_t>&) {}};
  std::string id;

  AttachmentCommands() {
    vault_use_backend(std::make_shared<MemoryCredentials>());
    AccountInput in;
    in.email = "a@x";
    id = account_insert(store, in)->id;
    fake.attachments = {{"x.pdf", "application/pdf", std::string("%PDF\0\1", 6)},
                        {"poznámka", "text/plain", "text"},
                        {"obr.png", "image/png", "\x89PNG"}};
  }
  Result<fs::path> save(size_t index, std::optional<std::string> sub = std::nullopt) {
    return save_attachment(store, ops, downloads, id, "INBOX", 7, index, sub);
  }
};

TEST_F(AttachmentCommands, SavingTwiceKeepsBothFilesWithTheMarker) {
  auto first = save(0);
  ASSERT_TRUE(first) << core_error_display(first.error());
  auto second = save(0);
  ASSERT_TRUE(second) << core_error_display(second.error());
  EXPECT_EQ(*first, downloads / "x.pdf");
  EXPECT_EQ(*second, downloads / "x (2).pdf");
  EXPECT_EQ(read_file(*first), fake.attachments[0].data);
  EXPECT_EQ(read_file(*second), fake.attachments[0].data);
  EXPECT_EQ(*save(1), downloads / "poznámka");
  EXPECT_EQ(*save(1), downloads / "poznámka (2)");
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"attachment INBOX 7 0", "attachment INBOX 7 0", "attachment INBOX 7 1",
                                                  "attachment INBOX 7 1"}));
  char buf[64];
  ssize_t n = getxattr(first->c_str(), "user.Zone.Identifier", buf, sizeof buf);
  if (n < 0 && (errno == ENOTSUP || errno == EOPNOTSUPP)) GTEST_SKIP() << "no user extended attributes here";
  EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), "[ZoneTransfer]\r\nZoneId=3\r\n");
}

TEST_F(AttachmentCommands, SubFolderIsOneSafeLevelBelowDownloads) {
  struct Row {
    std::optional<std::string> sub;
    std::string expected;  // relative to the Downloads folder
  } rows[] = {
      {std::nullopt, "x.pdf"},
      {"", "x.pdf"},
      {" \t ", "x.pdf"},
      {"Faktúry 2024", "Faktúry 2024/x.pdf"},
      {"a/b", "a_b/x.pdf"},
      {"../von", "_von/x.pdf"},
      {"..", "priloha/x.pdf"},
      {" .skryty. ", "skryty/x.pdf"},
  };
  for (const Row& r : rows) {
    fs::remove_all(downloads);
    auto path = save(0, r.sub);
    ASSERT_TRUE(path) << r.expected << ": " << core_error_display(path.error());
    EXPECT_EQ(*path, downloads / r.expected);
    EXPECT_EQ(listing(tmp.path() / "Stiahnute").back(), r.expected);
  }
  EXPECT_FALSE(fs::exists(tmp / "von"));
}

TEST_F(AttachmentCommands, LinkedSubFolderLeadingOutIsRefused) {
  fs::create_directories(downloads);
  fs::create_directories(tmp / "tajne");
  fs::create_symlink(tmp / "tajne", downloads / "faktury");
  auto refused = save(0, "faktury");
  ASSERT_FALSE(refused);
  EXPECT_EQ(core_error_display(refused.error()), "cieľový priečinok je mimo priečinka Stiahnuté — prílohu neuložím");
  EXPECT_TRUE(fs::is_empty(tmp / "tajne"));
  // A Downloads folder that is itself a link is the user's choice and fine.
  fs::create_directories(tmp / "disk" / "dl");
  downloads = tmp / "odkaz-dl";
  fs::create_symlink(tmp / "disk" / "dl", downloads);
  ASSERT_TRUE(save(0, "sub"));
  EXPECT_TRUE(fs::exists(tmp / "disk" / "dl" / "sub" / "x.pdf"));
}

TEST_F(AttachmentCommands, FailuresWriteNothing) {
  auto missing = save_attachment(store, ops, downloads, "nikto", "INBOX", 7, 0, "sub");
  EXPECT_EQ(core_error_display(missing.error()), "účet neexistuje");
  auto beyond = save(3, "sub");
  EXPECT_EQ(core_error_display(beyond.error()), "príloha sa v správe nenašla");
  fake.failures["attachment"] = "správa sa nenašla";
  EXPECT_EQ(core_error_display(save(0, "sub").error()), "IMAP: správa sa nenašla");
  EXPECT_FALSE(fs::exists(downloads));
  fake.failures.clear();
  // A file where the sub-folder should be: the system's text alone.
  fs::create_directories(downloads);
  std::ofstream(downloads / "subor") << "x";
  auto blocked = save(0, "subor");
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error().text.find("uloženie"), std::string::npos) << blocked.error().text;
  EXPECT_EQ(read_file(downloads / "subor"), "x");
}

TEST_F(AttachmentCommands, SavesRacingForOneNameNeverOverwrite) {
  constexpr int kSaves = 8;
  std::vector<std::thread> threads;
  std::vector<Result<fs::path>> got(kSaves);
  // Each thread has its own fake (the fake records calls) over the same store and folder.
  std::vector<std::unique_ptr<testing::FakeMailServer>> fakes;
  for (int i = 0; i < kSaves; ++i) {
    fakes.push_back(std::make_unique<testing::FakeMailServer>());
    fakes.back()->attachments = {{"x.pdf", "application/pdf", "bajty " + std::to_string(i)}};
  }
  for (int i = 0; i < kSaves; ++i)
    threads.emplace_back([&, i] {
      MailboxOps own{*fakes[i], ops.filter_new_mail};
      got[i] = save_attachment(store, own, downloads, id, "INBOX", 7, 0, std::nullopt);
    });
  for (auto& t : threads) t.join();
  std::set<fs::path> paths;
  for (int i = 0; i < kSaves; ++i) {
    ASSERT_TRUE(got[i]) << core_error_display(got[i].error());
    paths.insert(*got[i]);
    EXPECT_EQ(read_file(*got[i]), "bajty " + std::to_string(i));
  }
  EXPECT_EQ(paths.size(), static_cast<size_t>(kSaves));
}

TEST_F(AttachmentCommands, PreviewAcceptsOnlyWhatExistsInDownloads) {
  fs::create_directories(downloads / "sub");
  fs::create_directories(tmp / "tajne");
  fs::create_directories(tmp / "Stiahnute-ine");
  std::ofstream(downloads / "sub" / "a.pdf") << "x";
  std::ofstream(tmp / "tajne" / "k.txt") << "x";
  fs::create_symlink(tmp / "tajne" / "k.txt", downloads / "odkaz.txt");
  const std::string outside = "prílohu mimo priečinka príloh Tarvion neotvorím";
  struct Row {
    fs::path cesta;
    std::optional<std::string> error;
  } rows[] = {
      {downloads / "sub" / "a.pdf", std::nullopt},
      {downloads, std::nullopt},
      {downloads / "sub" / ".." / "sub" / "a.pdf", std::nullopt},
      {downloads / ".." / "tajne" / "k.txt", outside},
      {downloads / "odkaz.txt", outside},
      {tmp / "Stiahnute-ine", outside},
      {downloads / "nie.pdf", "príloha sa nenašla"},
      {"", "príloha sa nenašla"},
  };
  for (const Row& r : rows) {
    auto got = nahlad_prilohy(downloads, r.cesta.string());
    if (!r.error) {
      ASSERT_TRUE(got) << r.cesta << ": " << core_error_display(got.error());
      EXPECT_FALSE(*got);
    } else {
      ASSERT_FALSE(got) << r.cesta;
      EXPECT_EQ(core_error_display(got.error()), *r.error) << r.cesta;
    }
  }
  EXPECT_EQ(core_error_display(nahlad_prilohy(tmp / "ziadne", (downloads / "sub").string()).error()),
            "príloha sa nenašla");
}

TEST_F(AttachmentCommands, ForwardFetchesTheMessageOnceForAllAttachments) {
  auto got = forward_attachments(store, ops, id, "INBOX", 7, 3);
  ASSERT_TRUE(got) << core_error_display(got.error());
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"attachments INBOX 7 3"}));
  ASSERT_EQ(got->size(), 3u);
  EXPECT_EQ((*got)[0], (OutAttachment{"x.pdf", "application/pdf", "JVBERgAB"}));
  EXPECT_EQ((*got)[2].data, "iVBORw==");
  // The answer is exactly what taking the attachments one by one would have given.
  std::vector<OutAttachment> one_by_one;
  for (size_t i = 0; i < 3; ++i) {
    auto alone = forward_attachments(store, ops, id, "INBOX", 7, i + 1);
    ASSERT_TRUE(alone);
    one_by_one.push_back(alone->back());
  }
  EXPECT_EQ(*got, one_by_one);
}

TEST_F(AttachmentCommands, ForwardCountsAndFailures) {
  EXPECT_EQ(forward_attachments(store, ops, id, "INBOX", 7, 0)->size(), 0u);
  EXPECT_TRUE(fake.calls.empty());
  EXPECT_EQ(core_error_display(forward_attachments(store, ops, id, "INBOX", 7, 4).error()),
            "príloha sa v správe nenašla");
  EXPECT_EQ(core_error_display(forward_attachments(store, ops, "nikto", "INBOX", 7, 1).error()), "účet neexistuje");
  fake.attachments.assign(60, FetchedAttachment{"a", "text/plain", "x"});
  fake.calls.clear();
  EXPECT_EQ(forward_attachments(store, ops, id, "INBOX", 7, 1000)->size(), 50u);
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"attachments INBOX 7 50"}));
  fake.failures["attachments"] = "správa sa nenašla";
  EXPECT_EQ(core_error_display(forward_attachments(store, ops, id, "INBOX", 7, 2).error()), "IMAP: správa sa nenašla");
}

TEST_F(AttachmentCommands, ForwardTotalBoundIsOnTheRawBytes) {
  const std::string too_large = "prílohy spolu presahujú 25 MB — prepošli ich po častiach";
  fake.attachments = {{"a.bin", "application/octet-stream", std::string(kForwardMaxBytes - 1, 'a')},
                      {"b.bin", "application/octet-stream", "b"},
                      {"c.bin", "application/octet-stream", "c"}};
  auto exact = forward_attachments(store, ops, id, "INBOX", 7, 2);
  ASSERT_TRUE(exact) << core_error_display(exact.error());
  EXPECT_EQ((*exact)[1].data, "Yg==");
  EXPECT_EQ(core_error_display(forward_attachments(store, ops, id, "INBOX", 7, 3).error()), too_large);
  // Too large before the list runs out: the size answers, as it comes first.
  EXPECT_EQ(core_error_display(forward_attachments(store, ops, id, "INBOX", 7, 9).error()), too_large);
}

MessageSummary with_attachments(uint32_t uid, std::string date) {
  MessageSummary m;
  m.uid = uid;
  m.date = std::move(date);
  m.has_attachments = true;
  return m;
}

TEST_F(AttachmentCommands, FillingNamesStoresCleanBodiesAndSkipsWhatFails) {
  std::vector<MessageSummary> rows;
  for (uint32_t uid = 1; uid <= 3; ++uid) rows.push_back(with_attachments(uid, "2024-01-0" + std::to_string(uid)));
  ASSERT_TRUE(upsert_headers(store, id, "INBOX", rows));
  ASSERT_TRUE(upsert_headers(store, "zmazany", "INBOX", std::vector{with_attachments(9, "2024-02-01")}));
  fake.body.html = "<p onclick=\"zle()\">Faktúra</p><script>zle()</script>";
  fake.body.text = "Faktúra";
  fake.body.attachments = {AttachmentInfo{"x.pdf", "application/pdf", 3}, AttachmentInfo{"b c.txt", "text/plain", 1}};

  auto stored = doplnit_nazvy_priloh(store, ops, std::nullopt);
  ASSERT_TRUE(stored) << core_error_display(stored.error());
  EXPECT_EQ(*stored, 3u);
  // Newest first, peeking; the message of the deleted account is skipped.
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"body INBOX 3 peek", "body INBOX 2 peek", "body INBOX 1 peek"}));
  auto body = body_get(store, id, "INBOX", 2);
  ASSERT_TRUE(body && *body);
  EXPECT_EQ((*body)->html->find("script"), std::string::npos);
  EXPECT_EQ((*body)->html->find("onclick"), std::string::npos);
  EXPECT_EQ((*body)->text, "Faktúra");
  auto backlog = attachment_name_backlog(store, 60);
  ASSERT_EQ(backlog->size(), 1u);  // only the deleted account's message is left
  EXPECT_EQ((*backlog)[0].account_id, "zmazany");

  EXPECT_EQ(*doplnit_nazvy_priloh(store, ops, 0), 0u);
  ASSERT_TRUE(upsert_headers(store, id, "INBOX", std::vector{with_attachments(4, "2024-01-09")}));
  fake.calls.clear();
  fake.failures["body"] = "správa na serveri neexistuje (uid sa zmenil?)";
  EXPECT_EQ(*doplnit_nazvy_priloh(store, ops, std::nullopt), 0u);
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"body INBOX 4 peek"}));
  // No attachment found after all: stored with empty names, so asked again next time.
  fake.failures.clear();
  fake.body.attachments.clear();
  EXPECT_EQ(*doplnit_nazvy_priloh(store, ops, std::nullopt), 1u);
  EXPECT_EQ(attachment_name_backlog(store, 60)->size(), 2u);
}

TEST_F(AttachmentCommands, FillingNamesLooksAtSixtyCandidatesByDefault) {
  std::vector<MessageSummary> rows;
  for (uint32_t uid = 1; uid <= 61; ++uid) rows.push_back(with_attachments(uid, "2024-01-01T00:00:" + std::to_string(uid)));
  ASSERT_TRUE(upsert_headers(store, id, "INBOX", rows));
  fake.body.attachments = {AttachmentInfo{"x.pdf", "application/pdf", 3}};
  EXPECT_EQ(*doplnit_nazvy_priloh(store, ops, std::nullopt), 60u);
  EXPECT_EQ(*doplnit_nazvy_priloh(store, ops, 5), 1u);
}

TEST(AttachmentCommandTable, NamesTheFrontEndCalls) {
  CommandTable t;
  register_all_commands(t);
  for (const char* name : {"save_attachment", "nahlad_prilohy", "forward_attachments", "doplnit_nazvy_priloh"}) {
    const Command* c = t.find(name);
    ASSERT_NE(c, nullptr) << name;
    EXPECT_EQ(c->run, std::string_view(name) == "nahlad_prilohy" ? Run::Sync : Run::Async) << name;
  }
}

}  // namespace
}  // namespace tarvion::app

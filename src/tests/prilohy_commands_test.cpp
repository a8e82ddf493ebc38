// The attachment commands with the server replaced by the recording fake: what lands on
// disk and where, what is asked of the server, and what is answered.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <fstream>
#include <memory>
#include <thread>

#include "commands/commands.hpp"
#include "commands/prilohy_commands.hpp"
#include "dispatch.hpp"
#include "mail/tests/fake_mailbox.hpp"
#include "store/accounts.hpp"
#include "store/store_bodies.hpp"
#include "store/store_messages.hpp"
#include "support/temp_dir.hpp"
#include "vault/vault_backend.hpp"

namespace tarvion::app {
namespace {

namespace fs = std::filesystem;

// Binary mode and iterators read the file byte for byte, so the NUL inside the x.pdf data does not
// cut the comparison short. A file that cannot be opened reads as an empty string.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Directories are listed as well as files, and the sort is needed because the iteration order is
// unspecified. A folder sorts before what it holds, as in "a_b" then "a_b/x.pdf", so back() is the
// file when the tree is a single chain.
std::vector<std::string> listing(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(dir)) names.push_back(fs::relative(e.path(), dir).string());
  std::sort(names.begin(), names.end());
  return names;
}

struct AttachmentCommands : ::testing::Test, testing::FakeMailbox {
  // The base is constructed before this member, so tmp is ready here. This sets a path and creates
  // no folder, which lets a test check that a failed save leaves Downloads absent.
  fs::path downloads = tmp / "Stiahnute";

  AttachmentCommands() : FakeMailbox("prilohy") {
    // The explicit length of 6 keeps the NUL and the byte after it; built from the bare literal,
    // the string would end after "%PDF". The position in this list is the index given to save(),
    // so 3 is the first index past the end.
    fake.attachments = {{"x.pdf", "application/pdf", std::string("%PDF\0\1", 6)},
                        {"poznámka", "text/plain", "text"},
                        {"obr.png", "image/png", "\x89PNG"}};
  }
  // Saves from message 7 of INBOX in the fixture's account. The downloads member is read at each
  // call, so a test may point it elsewhere between saves.
  Result<fs::path> save(size_t index, std::optional<std::string> sub = std::nullopt) {
    return save_attachment(store, ops, downloads, downloads_rule(), id, "INBOX", 7, index, sub);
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
  // Without an extension the marker goes at the very end of the name, where "x.pdf" takes it
  // before the dot.
  EXPECT_EQ(*save(1), downloads / "poznámka");
  EXPECT_EQ(*save(1), downloads / "poznámka (2)");
  // Four saves make four requests: the second save of an attachment fetches it again and does not
  // reuse the file already on disk.
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"attachment INBOX 7 0", "attachment INBOX 7 0", "attachment INBOX 7 1",
                                                  "attachment INBOX 7 1"}));
  char buf[64];
  // getxattr gives a length and no terminating NUL, so the string is built from n. The skip comes
  // last, after the checks on names and contents have already run.
  ssize_t n = getxattr(first->c_str(), "user.Zone.Identifier", buf, sizeof buf);
  if (n < 0 && (errno == ENOTSUP || errno == EOPNOTSUPP)) GTEST_SKIP() << "no user extended attributes here";
  EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), "[ZoneTransfer]\r\nZoneId=3\r\n");
}

// Blank text means no sub-folder. Otherwise a slash becomes an underscore and dots and spaces at
// the ends are dropped, so "../von" gives "_von". When nothing is left, as with "..", the folder
// is called "priloha".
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
    // Each row starts without the folder. The first three rows all expect plain "x.pdf", and a
    // file left by the row before would turn that into "x (2).pdf".
    fs::remove_all(downloads);
    auto path = save(0, r.sub);
    ASSERT_TRUE(path) << r.expected << ": " << core_error_display(path.error());
    EXPECT_EQ(*path, downloads / r.expected);
    // The sub-folder sorts ahead of its file, so the last entry must be the saved file at the
    // expected depth.
    EXPECT_EQ(listing(tmp.path() / "Stiahnute").back(), r.expected);
  }
  EXPECT_FALSE(fs::exists(tmp / "von"));
}

// A sub-folder that cannot be made (a file stands in its place) is a failed save, told in
// Tarvion's words with the system's only in quotes.
TEST_F(AttachmentCommands, SubFolderThatCannotBeMadeIsAFailedSave) {
  fs::create_directories(downloads);
  // The unnamed stream closes at the end of the statement, so the blocking file is complete on
  // disk before the save runs.
  std::ofstream(downloads / "faktury") << "nie priečinok";
  auto refused = save(0, "faktury");
  ASSERT_FALSE(refused);
  EXPECT_EQ(core_error_id(refused.error()), ErrorId::SaveFailed);
  const std::string text = core_error_display(refused.error());
  EXPECT_TRUE(text.starts_with(error_kind_text(ErrorId::SaveFailed) + " („")) << text;
}

// By name the link is an ordinary child of Downloads, so the refusal has to depend on where it
// leads. The empty target shows that nothing was written through it first.
TEST_F(AttachmentCommands, LinkedSubFolderLeadingOutIsRefused) {
  fs::create_directories(downloads);
  fs::create_directories(tmp / "tajne");
  fs::create_symlink(tmp / "tajne", downloads / "faktury");
  auto refused = save(0, "faktury");
  ASSERT_FALSE(refused);
  EXPECT_EQ(core_error_display(refused.error()), error_kind_text(ErrorId::OutsideDownloads));
  EXPECT_TRUE(fs::is_empty(tmp / "tajne"));
  // A Downloads folder that is itself a link is the user's choice and fine.
  fs::create_directories(tmp / "disk" / "dl");
  // From here save() goes through the link, and the file has to appear in the folder behind it.
  downloads = tmp / "odkaz-dl";
  fs::create_symlink(tmp / "disk" / "dl", downloads);
  ASSERT_TRUE(save(0, "sub"));
  EXPECT_TRUE(fs::exists(tmp / "disk" / "dl" / "sub" / "x.pdf"));
}

// The first three failures are an unknown account, an index one past the last attachment and an
// error from the server. Each asks for "sub", so the check that Downloads is still absent also
// proves that no folder is made before the attachment is in hand.
TEST_F(AttachmentCommands, FailuresWriteNothing) {
  auto missing = save_attachment(store, ops, downloads, downloads_rule(), "nikto", "INBOX", 7, 0, "sub");
  EXPECT_EQ(core_error_display(missing.error()), error_kind_text(ErrorId::AccountMissing));
  auto beyond = save(3, "sub");
  EXPECT_EQ(core_error_display(beyond.error()), "príloha sa v správe nenašla");
  fake.failures["attachment"] = error_kind_text(ErrorId::MessageNotFound);
  EXPECT_EQ(core_error_display(save(0, "sub").error()), "IMAP: " + error_kind_text(ErrorId::MessageNotFound));
  EXPECT_FALSE(fs::exists(downloads));
  // The server's failure is taken away so that the next save gets as far as the folder.
  fake.failures.clear();
  // A file where the sub-folder should be: the system's text alone.
  fs::create_directories(downloads);
  std::ofstream(downloads / "subor") << "x";
  auto blocked = save(0, "subor");
  ASSERT_FALSE(blocked);
  // This looks at the raw text field, not the display form, which puts the wording of the error's
  // kind in front.
  EXPECT_EQ(blocked.error().text.find("uloženie"), std::string::npos) << blocked.error().text;
  EXPECT_EQ(read_file(downloads / "subor"), "x");
}

// Every thread saves the same file name with different bytes. An overwritten file shows up as
// wrong content under its path, and a path given out twice makes the set smaller than eight.
TEST_F(AttachmentCommands, SavesRacingForOneNameNeverOverwrite) {
  constexpr int kSaves = 8;
  std::vector<std::thread> threads;
  // Sized in advance: each thread writes its own element, and the vector never reallocates while
  // they run.
  std::vector<Result<fs::path>> got(kSaves);
  // Each thread has its own fake (the fake records calls) over the same store and folder.
  std::vector<std::unique_ptr<testing::FakeMailServer>> fakes;
  // All fakes exist before the first thread starts, because a push_back could move the vector's
  // storage while a thread reads it.
  for (int i = 0; i < kSaves; ++i) {
    fakes.push_back(std::make_unique<testing::FakeMailServer>());
    fakes.back()->attachments = {{"x.pdf", "application/pdf", "bajty " + std::to_string(i)}};
  }
  for (int i = 0; i < kSaves; ++i)
    threads.emplace_back([&, i] {
      MailboxOps own{*fakes[i], ops.filter_new_mail};
      got[i] = save_attachment(store, own, downloads, downloads_rule(), id, "INBOX", 7, 0, std::nullopt);
    });
  // Joining comes before the first ASSERT. An early return would destroy joinable threads, which
  // ends the program, and the results may be read only once their writers are done.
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
  // Its name begins with the name of the Downloads folder, so comparing the paths as plain text
  // prefixes would wrongly accept it.
  fs::create_directories(tmp / "Stiahnute-ine");
  std::ofstream(downloads / "sub" / "a.pdf") << "x";
  std::ofstream(tmp / "tajne" / "k.txt") << "x";
  // The link lies inside Downloads by name while its target lies outside, so it must be refused by
  // its target.
  fs::create_symlink(tmp / "tajne" / "k.txt", downloads / "odkaz.txt");
  const std::string outside = error_kind_text(ErrorId::PreviewOutside);
  // No error means the path is accepted. A ".." is not refused as such: the third row comes back
  // inside and passes, the fourth ends outside and fails.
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
    auto got = nahlad_prilohy(downloads, downloads_rule(), r.cesta.string());
    if (!r.error) {
      ASSERT_TRUE(got) << r.cesta << ": " << core_error_display(got.error());
      EXPECT_FALSE(*got);
    } else {
      ASSERT_FALSE(got) << r.cesta;
      EXPECT_EQ(core_error_display(got.error()), *r.error) << r.cesta;
    }
  }
  // Here the path asked for exists and the Downloads folder does not; the answer is "not found",
  // not "outside".
  EXPECT_EQ(core_error_display(nahlad_prilohy(tmp / "ziadne", downloads_rule(), (downloads / "sub").string()).error()),
            "príloha sa nenašla");
}

TEST_F(AttachmentCommands, OnlyARegularFileIsReadForItsKind) {
  fs::create_directories(downloads / "sub");
  std::ofstream(downloads / "a.pdf") << "%PDF-1.7 and more";
  // The name ends in .pdf like the real file's, so only the file type can tell them apart.
  ASSERT_EQ(::mkfifo((downloads / "rura.pdf").c_str(), 0600), 0);
  const std::string not_file = "na mieste prílohy nie je obyčajný súbor, Tarvion ho neotvorí; ulož prílohu znova";
  struct Row {
    fs::path path;
    std::string head_or_error;
    bool ok;
  } rows[] = {
      {downloads / "a.pdf", "%PDF-1.7", true},
      // Nothing ever writes to it: a blocking read would hold a worker for good.
      {downloads / "rura.pdf", not_file, false},
      {downloads / "sub", not_file, false},
      {downloads / "nie.pdf", "príloha sa nenašla", false},
  };
  for (const Row& r : rows) {
    // Eight bytes are asked for, and "%PDF-1.7" is exactly eight, so the rest of the longer file
    // must not come back.
    auto got = read_saved_head(r.path, 8);
    if (r.ok) {
      ASSERT_TRUE(got) << r.path << ": " << core_error_display(got.error());
      EXPECT_EQ(*got, r.head_or_error);
    } else {
      ASSERT_FALSE(got) << r.path;
      EXPECT_EQ(core_error_display(got.error()), r.head_or_error) << r.path;
    }
  }
}

TEST(AttachmentCommandTable, NamesTheFrontEndCalls) {
  CommandTable t;
  register_all_commands(t);
  for (const char* name : {"save_attachment", "nahlad_prilohy", "druh_prilohy", "forward_attachments", "doplnit_nazvy_priloh"}) {
    const Command* c = t.find(name);
    ASSERT_NE(c, nullptr) << name;
    // The string_view makes this a comparison of text; two const char pointers would be compared
    // by address.
    EXPECT_EQ(c->run, std::string_view(name) == "nahlad_prilohy" ? Run::Sync : Run::Async) << name;
  }
}

}  // namespace
}  // namespace tarvion::app

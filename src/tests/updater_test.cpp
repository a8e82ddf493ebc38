/*
 * Tests the updater against a small HTTP server on the loopback interface. check_for_update reads
 * the manifest and picks the package for this system, download_verified fetches that package and
 * checks its signature, and install_program puts the file in the program's place. The later steps
 * take an UpdateInfo built by hand, so each can be tested without the check before it. Failures
 * must also carry a text that suits their kind.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "minisign_fixtures.hpp"
#include "shell/updater.hpp"
#include "support/refusing_port.hpp"
#include "support/said_by_row.hpp"
#include "support/temp_dir.hpp"

namespace tarvion::shell {
namespace {

namespace fs = std::filesystem;
using namespace fixtures;

// A stand-in for the update host: the manifest at /aktualizacie/latest.json and one package.
struct UpdateHost {
  httplib::Server server;
  std::thread thread;
  int port = 0;
  std::string manifest;
  // The handler holds this and reads manifest at each request, so a test can change the text
  // between two checks. The constructor returns once the server is running, so a request can
  // follow at once.
  explicit UpdateHost(std::string m) : manifest(std::move(m)) {
    server.Get("/aktualizacie/latest.json", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(manifest, "application/json");
    });
    server.Get("/balik", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(kPackage, "application/octet-stream");
    });
    // The system picks a free port, and binding before the thread starts means the port is known
    // when base() is called.
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::yield();
  }
  ~UpdateHost() {
    // Stopping makes the listening call return, so the join can finish. The thread must be joined
    // before its member is destroyed, or the program ends.
    server.stop();
    thread.join();
  }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port); }
  // kKeyA is the key that kHashedSig verifies with; a test of a refused key replaces it.
  UpdaterSettings settings() const { return {base() + "/aktualizacie/latest.json", kKeyA}; }
};

std::string manifest(const std::string& version, const std::string& url, const std::string& sig) {
  // Both processor types get the same package, so the tests find an entry on either kind of Linux
  // machine.
  json::Value m{{"version", version}, {"notes", "<b>Opravy</b>"}, {"pub_date", "2026-12-01T10:00:00Z"},
                {"platforms", {{"linux-x86_64", {{"url", url}, {"signature", sig}}},
                               {"linux-aarch64", {{"url", url}, {"signature", sig}}}}}};
  return m.dump();
}

// Parts are compared as numbers, so 0.20.10 is above 0.20.9 although it sorts lower as text. A
// leading "v" and a suffix such as "-beta" do not count, and a missing part equals 0: "v1.0" is
// the same as "1.0.0". Text without a number has no order at all.
TEST(Updater, VersionOrder) {
  struct {
    const char *a, *b;
    int order;
  } cases[] = {{"0.20.7", "0.20.7", 0}, {"0.21.0", "0.20.7", 1}, {"0.20.10", "0.20.9", 1},
               {"v1.0", "1.0.0", 0},    {"0.20.7-beta", "0.20.7", 0}, {"0.9", "0.10", -1}};
  for (auto& c : cases) EXPECT_EQ(compare_versions(c.a, c.b), c.order) << c.a << " " << c.b;
  EXPECT_FALSE(compare_versions("nova", "0.20.7"));
}

TEST(Updater, CheckReadsTheManifest) {
  UpdateHost host(manifest("0.21.0", "http://x/balik", kHashedSig));
  auto found = check_for_update(host.settings(), "0.20.7", std::chrono::seconds(5));
  ASSERT_TRUE(found) << found.error().text;
  // The outer result tells whether the check worked and the inner optional whether there is
  // something to install, so being up to date is a success without a value.
  ASSERT_TRUE(*found);
  EXPECT_EQ((*found)->version, "0.21.0");
  EXPECT_EQ((*found)->notes, "<b>Opravy</b>");
  EXPECT_EQ((*found)->url, "http://x/balik");

  auto same = check_for_update(host.settings(), "0.21.0", std::chrono::seconds(5));
  ASSERT_TRUE(same);
  EXPECT_FALSE(*same);

  host.manifest = "{nie json";
  EXPECT_FALSE(check_for_update(host.settings(), "0.20.7", std::chrono::seconds(5)));
  // The version is newer, but the manifest has a package for Windows alone. That counts as no
  // update, not as an error.
  host.manifest = R"({"version":"0.22.0","platforms":{"windows-x86_64":{"url":"u","signature":"s"}}})";
  auto other = check_for_update(host.settings(), "0.20.7", std::chrono::seconds(5));
  ASSERT_TRUE(other);
  EXPECT_FALSE(*other);  // nothing for this system
}

// An update host that does not answer may answer later: the check is offered again.
TEST(Updater, AnUpdateHostOutOfReachIsTold) {
  // Stays alive through the check, so that the port goes on refusing connections.
  testing::RefusingPort closed;
  ASSERT_NE(closed.port(), 0);
  const UpdaterSettings settings{"http://127.0.0.1:" + std::to_string(closed.port()) + "/aktualizacie/latest.json",
                                 kKeyA};
  auto found = check_for_update(settings, "0.20.7", std::chrono::seconds(5));
  ASSERT_FALSE(found);
  EXPECT_EQ(core_error_id(found.error()), ErrorId::UpdateServerUnreachable) << found.error().text;
  EXPECT_EQ(decided_kind(found.error()), ErrorKind::OutOfReach);
  EXPECT_TRUE(found.error().text.starts_with(error_kind_lead(ErrorId::UpdateServerUnreachable))) << found.error().text;
}

TEST(Updater, DownloadVerifiesThenInstallReplacesTheProgram) {
  // The manifest is empty because this test never asks for it; the package address goes straight
  // into info.
  UpdateHost host("");
  testing::TempDir tmp("updater");
  fs::path program = tmp / "tarvion", dest = tmp / ".tarvion.stiahnute";
  std::ofstream(program) << "stary program\n";

  UpdateInfo info{"0.21.0", "", "", host.base() + "/balik", kHashedSig, {}};
  std::optional<uint64_t> total;
  uint64_t got = 0;
  bool finished = false;
  // The first callback gets the expected size, the second the size of each piece, which is why it
  // adds up, and the last one the end.
  DownloadEvents ev{[&](std::optional<uint64_t> n) { total = n; }, [&](uint64_t n) { got += n; },
                    [&] { finished = true; }};
  auto st = download_verified(host.settings(), info, dest, ev);
  ASSERT_TRUE(st) << st.error().text;
  // total is an optional, so this also fails when the server's size was never passed on.
  EXPECT_EQ(total, std::string_view(kPackage).size());
  EXPECT_EQ(got, std::string_view(kPackage).size());
  EXPECT_TRUE(finished);

  // Installing moves the old program aside as tarvion.old, gives the new one mode 0755 and leaves
  // nothing under the download name.
  ASSERT_TRUE(install_program(dest, program));
  std::stringstream now, old;
  now << std::ifstream(program).rdbuf();
  old << std::ifstream(tmp / "tarvion.old").rdbuf();
  EXPECT_EQ(now.str(), kPackage);
  EXPECT_EQ(old.str(), "stary program\n");
  EXPECT_TRUE(fs::status(program).permissions() == (fs::perms::owner_all | fs::perms::group_read |
                                                     fs::perms::group_exec | fs::perms::others_read |
                                                     fs::perms::others_exec));
  EXPECT_FALSE(fs::exists(dest));
}

TEST(Updater, AFailedStepRefusesThePackage) {
  UpdateHost host("");
  testing::TempDir tmp("updater-bad");
  fs::path dest = tmp / ".tarvion.stiahnute";
  // Each row spoils one thing in the download that works above: the key, the address or the
  // signature. The last row shows that a plain http package is refused when the endpoint is https,
  // while http for both is accepted here.
  struct {
    const char* name;
    UpdaterSettings settings;
    std::string url, sig;
  } cases[] = {
      {"other key", {host.settings().endpoint, kKeyB}, host.base() + "/balik", kHashedSig},
      {"no key", {host.settings().endpoint, ""}, host.base() + "/balik", kHashedSig},
      {"missing package", host.settings(), host.base() + "/nic", kHashedSig},
      {"broken signature", host.settings(), host.base() + "/balik", "nie podpis"},
      {"https endpoint, http package", {"https://tarvion.sk/aktualizacie/latest.json", kKeyA},
       host.base() + "/balik", kHashedSig},
  };
  for (auto& c : cases) {
    UpdateInfo info{"0.21.0", "", "", c.url, c.sig, {}};
    auto st = download_verified(c.settings, info, dest, {});
    ASSERT_FALSE(st) << c.name;
    // The download name must stay free after a refusal, so an unverified package cannot be picked
    // up by a later install.
    EXPECT_FALSE(fs::exists(dest)) << c.name;
    const std::string shown = core_error_display(st.error());
    // unfit_text gives back an empty string when the wording suits the kind of error.
    EXPECT_EQ(testing::unfit_text(shown, error_kind_wire(core_error_id(st.error()))), "") << c.name << ": " << shown;
  }
}

// The downloaded package gone before it is put in place: told by the package's row, with the
// system's words in quotes, never as a connection's failure.
TEST(Updater, AnInstallThatCannotStartSaysThePackagesRow) {
  testing::TempDir tmp("updater-install");
  std::ofstream(tmp / "tarvion") << "stary program\n";
  // Nothing was written under the download name, so the install fails at its first file.
  auto st = install_program(tmp / ".tarvion.stiahnute", tmp / "tarvion");
  ASSERT_FALSE(st);
  const std::string shown = core_error_display(st.error());
  EXPECT_EQ(core_error_id(st.error()), ErrorId::PackageUnopenable) << shown;
  EXPECT_EQ(testing::unfit_text(shown, error_kind_wire(core_error_id(st.error()))), "") << shown;
  EXPECT_NE(shown.find(" („"), std::string::npos) << shown;
}

TEST(Updater, SystemProgramsAreNotReplaced) {
  testing::TempDir tmp("updater-own");
  std::ofstream(tmp / "tarvion") << "x";
  EXPECT_TRUE(self_update_possible(tmp / "tarvion"));
  EXPECT_FALSE(self_update_possible(tmp / "nie-je"));
  // This program exists on an ordinary system, so the refusal has another ground than the missing
  // file above.
  EXPECT_FALSE(self_update_possible("/usr/bin/env"));
}

}  // namespace
}  // namespace tarvion::shell

/*
 * Checks what may be handed to another program and how a failed launch is reported. URLs are
 * judged by their text alone, while paths are judged against real directories and symlinks built
 * in a temporary directory. Launch errors are made by hand, so no program is started.
 */
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "shell/plugins.hpp"
#include "support/temp_dir.hpp"

namespace tarvion::shell {
namespace {

namespace fs = std::filesystem;

TEST(Opener, UrlScopes) {
  for (const char* ok : {"mailto:a@b.sk", "tel:+421900000000", "http://x.sk/", "https://x.sk/a?b"})
    EXPECT_TRUE(url_allowed(ok)) << ok;
  // The scheme must match in lower case from the first character: capitals or a leading space are
  // enough for refusal.
  for (const char* no : {"file:///etc/passwd", "javascript:alert(1)", "HTTPS://x.sk", " https://x.sk", "ftp://x",
                         "tarvion://localhost/", ""})
    EXPECT_FALSE(url_allowed(no)) << no;
}

TEST(Opener, PathsOnlyInsideDownloadsAfterFollowingLinks) {
  testing::TempDir tmp("opener");
  fs::path dl = tmp / "Downloads", outside = tmp / "tajne";
  fs::create_directories(dl / "priecinok");
  fs::create_directories(outside);
  std::ofstream(dl / "priecinok" / "faktura.pdf") << "x";
  std::ofstream(outside / "kluc.txt") << "x";
  // Both links lie inside Downloads by name but lead outside it, one through a directory and one
  // directly to a file.
  fs::create_symlink(outside, dl / "odkaz");
  fs::create_symlink(outside / "kluc.txt", dl / "kluc.txt");

  EXPECT_TRUE(path_in_downloads(dl / "priecinok" / "faktura.pdf", dl));
  EXPECT_TRUE(path_in_downloads(dl / "novy-subor.txt", dl));  // not yet there
  EXPECT_TRUE(path_in_downloads(dl, dl));
  EXPECT_FALSE(path_in_downloads(dl / "odkaz" / "kluc.txt", dl));
  EXPECT_FALSE(path_in_downloads(dl / "kluc.txt", dl));
  EXPECT_FALSE(path_in_downloads(dl / ".." / "tajne" / "kluc.txt", dl));
  // The sibling's name begins with "Downloads", so comparing the paths as plain string prefixes
  // would wrongly accept it.
  EXPECT_FALSE(path_in_downloads(tmp / "Downloads-iny" / "a", dl));
  EXPECT_FALSE(path_in_downloads("priecinok/faktura.pdf", dl));  // relative
}

TEST(Opener, LaunchFailuresAreToldByTheirRows) {
  struct Case {
    // G_IO_ERROR expands to a function call, so the table is filled at run time and cannot be
    // constexpr.
    GQuark domain;
    int code;
    const char* said;
    ErrorId id;
    const char* text;
  };
  const Case cases[] = {
      {G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED, "No application is registered as handling this file",
       ErrorId::NoProgramForType,
       "v systéme nie je nainštalovaný program, ktorý tento typ súboru otvára — nainštaluj program pre tento typ "
       "súboru alebo súbor otvor sám v inom programe („No application is registered as handling this file“)"},
      {G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Error when getting information for file", ErrorId::FileNotFound,
       "súbor sa nenašiel — skontroluj, či ho medzitým niekto nepresunul alebo nezmazal („Error when getting "
       "information for file“)"},
      {G_IO_ERROR, G_IO_ERROR_FAILED, "Failed to execute child process", ErrorId::OpenFailed,
       "súbor ani odkaz sa nepodarilo otvoriť v inom programe — skontroluj, či má systém na tento druh súborov "
       "nastavený program („Failed to execute child process“)"},
  };
  for (const auto& c : cases) {
    // The test owns the error and frees it below, so launch_failure must not free it.
    GError* err = g_error_new_literal(c.domain, c.code, c.said);
    const CoreError e = launch_failure(err);
    EXPECT_EQ(e.id, c.id) << c.said;
    // The shown text is the row's own sentence followed by the GLib message in quotes.
    EXPECT_EQ(core_error_display(e), c.text);
    g_error_free(err);
  }
  // With no GError to classify, the result falls back to the same general id as G_IO_ERROR_FAILED.
  EXPECT_EQ(launch_failure(nullptr).id, ErrorId::OpenFailed);
}

}  // namespace
}  // namespace tarvion::shell

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "base/detached_process.hpp"
#include "support/temp_dir.hpp"

namespace tarvion {
namespace {

// Waits (bounded) for a file that a started process writes last.
std::string wait_for(const std::filesystem::path& p) {
  for (int i = 0; i < 200 && !std::filesystem::exists(p); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Children of this process that have ended but were not collected.
int zombie_children() {
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(e.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state = 0;
    long ppid = 0;
    rest >> state >> ppid;
    if (ppid == ::getpid() && state == 'Z') ++n;
  }
  return n;
}

// What the started shell reports of itself: pid, session, its three standard streams and
// whether the extra descriptor reached it.
struct Started {
  std::string pid, session, in, out, err, extra;
};

Started start_reporting(const testing::TempDir& dir, DetachedStreams streams) {
  int inherited = ::open("/dev/null", O_RDONLY);  // without O_CLOEXEC on purpose
  EXPECT_GE(inherited, 3);
  auto out = dir / "out";
  // The descriptor test comes first, before any command substitution opens a pipe; the
  // substitutions read the shell's own descriptors through /proc/$$.
  std::string script = "f='" + out.string() + "'; p=/proc/$$; if [ -e $p/fd/" + std::to_string(inherited) +
                       " ]; then l=leaked; else l=closed; fi; s=$(cut -d' ' -f6 $p/stat); i=$(readlink $p/fd/0); "
                       "o=$(readlink $p/fd/1); e=$(readlink $p/fd/2); echo \"$$ $s $i $o $e $l\" > \"$f.tmp\"; "
                       "mv \"$f.tmp\" \"$f\"";
  EXPECT_TRUE(start_detached("/bin/sh", {"-c", script}, streams));
  ::close(inherited);
  std::istringstream got(wait_for(out));
  Started s;
  got >> s.pid >> s.session >> s.in >> s.out >> s.err >> s.extra;
  return s;
}

TEST(StartDetached, OwnSessionNullStreamsNoInheritedDescriptors) {
  testing::TempDir dir{"detached"};
  Started s = start_reporting(dir, DetachedStreams::Null);
  EXPECT_EQ(s.session, s.pid);
  EXPECT_EQ(s.in, "/dev/null");
  EXPECT_EQ(s.out, "/dev/null");
  EXPECT_EQ(s.err, "/dev/null");
  EXPECT_EQ(s.extra, "closed");
  // Once it has ended it is collected, not left as our zombie.
  for (int i = 0; i < 200 && zombie_children() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  EXPECT_EQ(zombie_children(), 0);
}

// A restarted program writes where this one wrote, and still gets nothing else of ours.
TEST(StartDetached, InheritedStreamsOnly) {
  testing::TempDir dir{"detached-inherit"};
  auto log = dir / "stderr";
  int ours = ::dup(2);
  ASSERT_GE(ours, 0);
  int file = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(file, 0);
  ASSERT_EQ(::dup2(file, 2), 2);
  ::close(file);
  Started s = start_reporting(dir, DetachedStreams::Inherit);
  ::dup2(ours, 2);
  ::close(ours);
  EXPECT_EQ(s.session, s.pid);
  EXPECT_EQ(s.err, log.string());
  EXPECT_EQ(s.extra, "closed");
}

// The system's words stand only in quotes after Tarvion's own sentence.
TEST(StartDetached, FailureCarriesTheSystemText) {
  auto r = start_detached("/nonexistent/ollama", {"serve"});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().id, ErrorId::ProgramNotStarted);
  EXPECT_EQ(r.error().outside, "No such file or directory (os error 2)");
  EXPECT_EQ(r.error().text, error_kind_text(ErrorId::ProgramNotStarted, "No such file or directory (os error 2)"));
}

}  // namespace
}  // namespace tarvion

/*
 * Runs the current gtest case a second time by spawning its own executable, and hands back the
 * child's exit code and combined output. A marker variable in the child's environment lets the
 * same test body tell which process it is in. continue_under_policy joins the two: the parent
 * spawns, checks and stops, while the child carries on.
 */
#include "support/policy_child.hpp"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "support/peers.hpp"

extern char** environ;

namespace tarvion::testing {

namespace {
constexpr const char* kChildMark = "TARVION_POLICY_CHILD";
}

bool in_policy_child() { return std::getenv(kChildMark) != nullptr; }

ChildRun run_current_test_under_policy(const std::filesystem::path& policy,
                                       const std::map<std::string, std::string>& env) {
  // Needs a running test: outside one, current_test_info() is null.
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
  std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
  std::vector<std::string> args = {exe, filter, "--gtest_color=no"};

  std::map<std::string, std::string> vars = env;
  vars["OPENSSL_CONF"] = policy.string();
  vars[kChildMark] = "1";
  std::vector<std::string> entries;
  // An inherited entry whose name is also in vars is dropped, so the child gets the new value
  // alone; "PATH=/bin" is looked up as "PATH".
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    if (!vars.contains(entry.substr(0, entry.find('=')))) entries.push_back(std::move(entry));
  }
  for (const auto& [k, v] : vars) entries.push_back(k + "=" + v);

  // These pointers reach into args and entries, which must stay unchanged until posix_spawn
  // returns.
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : entries) envp.push_back(e.data());
  envp.push_back(nullptr);

  ChildRun run;
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (spawned != 0) {
    ::close(out[0]);
    run.output = "posix_spawn failed";
    return run;
  }
  char buf[4096];
  // Read to end of file before waitpid: a child blocked on a full pipe would never exit. The end
  // comes only because the parent closed its own write end.
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    run.output.append(buf, static_cast<size_t>(n));
  }
  ::close(out[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  return run;
}

std::filesystem::path suite_tls_policy() { return source_path("tests/tls/peers.cnf"); }

bool continue_under_policy(const std::filesystem::path& policy) {
  // Without this the child would spawn a child of its own, and so on.
  if (in_policy_child()) return true;
  ChildRun run = run_current_test_under_policy(policy);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  return false;
}

}  // namespace tarvion::testing

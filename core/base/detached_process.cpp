#include "base/detached_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>

extern char** environ;

namespace tarvion {
namespace {

class SpawnSetup {
 public:
  SpawnSetup() {
    ::posix_spawn_file_actions_init(&actions_);
    ::posix_spawnattr_init(&attr_);
  }
  ~SpawnSetup() {
    ::posix_spawn_file_actions_destroy(&actions_);
    ::posix_spawnattr_destroy(&attr_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attr_;
};

}  // namespace

Status start_detached(const std::string& path, const std::vector<std::string>& args, DetachedStreams streams) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  SpawnSetup s;
  int rc = 0;
  if (streams == DetachedStreams::Null) {
    for (int fd : {0, 1, 2}) {
      if (rc == 0) rc = ::posix_spawn_file_actions_addopen(&s.actions_, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    }
  }
  // The database, sockets and pipes of this program are no business of the new one's.
  if (rc == 0) rc = ::posix_spawn_file_actions_addclosefrom_np(&s.actions_, 3);
  // Nothing of our signal handling carries over: no blocked signals, default actions
  // (SIGPIPE, say, which a network program ignores).
  if (rc == 0)
    rc = ::posix_spawnattr_setflags(&s.attr_, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  if (rc == 0) rc = ::posix_spawnattr_setsigmask(&s.attr_, &none);
  if (rc == 0) rc = ::posix_spawnattr_setsigdefault(&s.attr_, &all);
  pid_t pid = 0;
  if (rc == 0) rc = ::posix_spawn(&pid, path.c_str(), &s.actions_, &s.attr_, argv.data(), environ);
  if (rc != 0) return fail(kinded_error(CoreErrorKind::Other, ErrorId::ProgramNotStarted, os_io_error(rc).text));
  try {
    std::thread([pid] {
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
    // No thread to spare: the process runs all the same, and is collected when we end.
  }
  return {};
}

}  // namespace tarvion

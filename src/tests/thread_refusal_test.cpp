// When the system gives the program no further thread: the start's configuration and the
// scheduler each answer the catalogue's row, the system's words only in quotes after it.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "scheduler.hpp"
#include "shell/config.hpp"
#include "support/child_answer.hpp"
#include "support/said_by_row.hpp"

namespace tarvion::app {
namespace {

// The failures of `roads` in a child process that may start no thread: as root it becomes
// the unprivileged "nobody" first, as the limit binds no one with the right to exceed it.
// Each road's answer is "wire<TAB>text", or "started" when it did start.
std::vector<std::string> without_threads(const std::vector<std::function<std::string()>>& roads) {
  const std::optional<std::string> answer = testing::child_answer([&] {
    if (::geteuid() == 0 && (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0))
      ::_exit(3);
    const rlimit none{0, 0};
    if (::setrlimit(RLIMIT_NPROC, &none) != 0) ::_exit(3);
    std::string lines;
    for (const auto& road : roads) lines += road() + "\n";
    return lines;
  });
  if (!answer) return {"the child ended without an answer"};
  if (!answer->ends_with('\n')) return {*answer};  // how the child ended
  std::vector<std::string> lines;
  for (size_t from = 0, nl; (nl = answer->find('\n', from)) != std::string::npos; from = nl + 1)
    lines.push_back(answer->substr(from, nl - from));
  return lines;
}

template <class T>
std::string told(const Result<T>& r) {
  if (r) return "started";
  return std::string(error_kind_wire(core_error_id(r.error()))) + "\t" + core_error_display(r.error());
}

TEST(ThreadRefusal, TheStartAndTheSchedulerSayTheirRow) {
  const std::vector<std::string> answers = without_threads({
      [] { return told(shell::build_app_config_on_startup_thread()); },
      [] {
        Scheduler s;
        return told(s.start([] { return std::optional<Store>(); }, SchedulerHooks{}));
      },
  });
  ASSERT_EQ(answers.size(), 2u) << ::testing::PrintToString(answers);
  for (const std::string& a : answers) {
    SCOPED_TRACE(a);
    const size_t tab = a.find('\t');
    ASSERT_NE(tab, std::string::npos);
    const std::string wire = a.substr(0, tab), text = a.substr(tab + 1);
    EXPECT_EQ(wire, "vlakno_nespustene");
    EXPECT_EQ(testing::unfit_text(text, wire), "");
    EXPECT_NE(text.find(" („"), std::string::npos);  // what the system said
  }
}

}  // namespace
}  // namespace tarvion::app

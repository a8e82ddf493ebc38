// OpenSSL reads its configuration once, before the first context of a process, so a test
// of the machine's TLS policy runs its client half in a process of its own: this test
// executable again, only the current test, with OPENSSL_CONF naming the policy. The
// test's body asks in_policy_child() which half it is.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace tarvion::testing {

// True in the process that run_current_test_under_policy started.
bool in_policy_child();

struct ChildRun {
  int exit_code = -1;  // the child's exit status; -1 when it did not exit normally
  std::string output;  // its standard output and error together
};

// Runs the current test again in a new process of this executable, with the environment
// of this one plus OPENSSL_CONF=policy and `env`; waits for it.
ChildRun run_current_test_under_policy(const std::filesystem::path& policy,
                                       const std::map<std::string, std::string>& env = {});

}  // namespace tarvion::testing

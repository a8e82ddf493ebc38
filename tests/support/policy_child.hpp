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

// The suite's own TLS configuration, OpenSSL's defaults written out (tests/tls/peers.cnf):
// the peers run under it, and so does a client test that needs what those defaults allow
// (TLS 1.2, a 2048-bit RSA key) rather than what the machine allows.
std::filesystem::path suite_tls_policy();

// For a test that runs whole under `policy`, its fixture included: in the test's own
// process, runs it again in a child under the policy, makes the child's failure this test's
// and answers false (the test ends there); in the child answers true (the test goes on).
bool continue_under_policy(const std::filesystem::path& policy);

}  // namespace tarvion::testing

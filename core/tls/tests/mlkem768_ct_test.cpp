// Constant time, checked by valgrind's memcheck: the secrets are marked undefined, so a
// branch or a memory address that depends on one is reported as a use of an undefined
// value and valgrind exits with an error. Outside valgrind the test runs itself under it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <valgrind/memcheck.h>

#include <filesystem>
#include <memory>
#include <string>

#include "tls/pq/mlkem768.hpp"

namespace tarvion::pq {
namespace {

constexpr int kValgrindReported = 99;

int run_self_under_valgrind(const std::string& filter) {
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string filter_arg = "--gtest_filter=" + filter;
  pid_t pid = fork();
  if (pid == 0) {
    execlp("valgrind", "valgrind", "--quiet", "--error-exitcode=99", self.c_str(), filter_arg.c_str(),
           static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

template <class T>
void secret(T& v) {
  VALGRIND_MAKE_MEM_UNDEFINED(&v, sizeof v);
}
template <class T>
void declassify(T& v) {
  VALGRIND_MAKE_MEM_DEFINED(&v, sizeof v);
}

// Key generation is left out: its matrix comes from a seed hashed together with the
// secret one, and sampling it rightly branches on that public stream. Its noise,
// transforms and products are the ones encapsulation runs.
TEST(MlKem768ConstantTime, NoBranchOrAddressDependsOnASecret) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "valgrind cannot run an AddressSanitizer build; the plain build runs this test";
#endif
  if (!RUNNING_ON_VALGRIND) {
    int code = run_self_under_valgrind("MlKem768ConstantTime.*");
    ASSERT_NE(code, 127) << "valgrind is missing (scripts/install-deps installs it)";
    EXPECT_EQ(code, 0) << (code == kValgrindReported ? "a secret decides a branch or an address (valgrind's report above)"
                                                  : "the run under valgrind failed");
    return;
  }
  MlkemSeed d{}, z{}, m{};
  for (int i = 0; i < 32; ++i) {
    d[i] = static_cast<uint8_t>(i);
    z[i] = static_cast<uint8_t>(3 * i);
    m[i] = static_cast<uint8_t>(7 * i + 1);
  }
  MlkemEk ek;
  auto key = std::make_unique<MlkemDecapsKey>();
  mlkem768_keygen_internal(d, z, ek, *key);

  MlkemSs ss, back, rejected;
  MlkemCt ct;
  secret(m);
  ASSERT_TRUE(mlkem768_encaps_internal(ek, m, ss, ct));
  declassify(ct);
  declassify(ss);

  secret(key->s_hat);
  secret(key->s_cache);
  VALGRIND_MAKE_MEM_UNDEFINED(key->dk.data(), 1152);                      // the encoded secret vector
  VALGRIND_MAKE_MEM_UNDEFINED(key->dk.data() + kMlkemDkBytes - 32, 32);  // z
  mlkem768_decaps(*key, ct, back);
  MlkemCt tampered = ct;
  tampered[100] ^= 1;
  mlkem768_decaps(*key, tampered, rejected);
  declassify(back);
  declassify(rejected);
  EXPECT_EQ(back, ss);
  EXPECT_NE(rejected, ss);
}

}  // namespace
}  // namespace tarvion::pq

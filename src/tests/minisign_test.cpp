/*
 * Writes a signed package and a copy differing in one digit to a temporary directory, then
 * verifies combinations of key, signature and file. The table checks only acceptance or refusal.
 * The second test checks which error a foreign key gives and what parsing a legacy signature
 * yields.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "base/base64.hpp"
#include "minisign_fixtures.hpp"
#include "shell/minisign.hpp"
#include "support/temp_dir.hpp"

namespace tarvion::shell {
namespace {

using namespace fixtures;

// The sought text must occur, or find returns npos and replace throws std::out_of_range; only its
// first occurrence changes.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  text.replace(text.find(from), from.size(), to);
  return text;
}

TEST(Minisign, VerificationTable) {
  testing::TempDir tmp("minisign");
  auto good = tmp / "balik", changed = tmp / "zmeneny";
  // The temporary stream closes at the end of the statement, so the bytes are written out before
  // verification reads them.
  std::ofstream(good, std::ios::binary) << kPackage;
  std::ofstream(changed, std::ios::binary) << "novy program 0.21.1\n";

  // The truncated row keeps 60 characters: 54 for the first line with its newline, then 6 of the
  // signature line.
  struct Case {
    const char* name;
    std::string key, sig;
    std::filesystem::path file;
    bool ok;
  } cases[] = {
      {"hashed", kKeyA, kHashedSig, good, true},
      {"legacy", kKeyA, kLegacySig, good, true},
      {"hashed, both in Base64", base64_encode(kKeyA), base64_encode(kHashedSig), good, true},
      {"wrong key id", kKeyB, kHashedSig, good, false},
      {"changed file, hashed", kKeyA, kHashedSig, changed, false},
      {"changed file, legacy", kKeyA, kLegacySig, changed, false},
      {"changed trusted comment", kKeyA, replaced(kHashedSig, "tarvion 0.21.0", "tarvion 9.99.0"), good, false},
      {"legacy claimed as hashed", kKeyA, replaced(kLegacySig, "RWSQ", "RUSQ"), good, false},
      {"missing file", kKeyA, kHashedSig, tmp / "nie-je", false},
      {"truncated signature", kKeyA, std::string(kHashedSig).substr(0, 60), good, false},
  };
  for (const auto& c : cases) EXPECT_EQ(verify_minisign(c.key, c.sig, c.file).has_value(), c.ok) << c.name;
}

TEST(Minisign, KeyIdMismatchIsNamed) {
  testing::TempDir tmp("minisign-id");
  std::ofstream(tmp / "balik", std::ios::binary) << kPackage;
  auto st = verify_minisign(kKeyB, kHashedSig, tmp / "balik");
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().text, error_kind_text(ErrorId::SignatureForeignKey));
  auto sig = parse_minisign_signature(kLegacySig);
  ASSERT_TRUE(sig);
  EXPECT_FALSE(sig->hashed);
  EXPECT_EQ(sig->trusted_comment, "tarvion 0.21.0 legacy");
}

}  // namespace
}  // namespace tarvion::shell

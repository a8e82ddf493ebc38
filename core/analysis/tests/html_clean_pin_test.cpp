// The cleaner's answers pinned on the hostile markup of the benches, an ordinary newsletter,
// a large table, the known attacks and the HTML of the message fixtures: a change of how the
// cleaner parses, allocates or writes must leave every output byte for byte as it was. A
// change meant to alter what the cleaner keeps updates these pins and raises
// kReadingVersion (reading/reading_digest.hpp) with them.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "../../../bench/hostile_html.hpp"
#include "analysis/html_clean.hpp"
#include "analysis/sprava.hpp"
#include "analysis/tests/xss_vectors.hpp"
#include "base/sha256.hpp"

namespace tarvion {
namespace {

// Large enough that the parser's buffers outgrow its first block and its large requests.
constexpr size_t kSize = 400'000;

// An invoice of the kind that makes a large message: one table of many rows.
std::string invoice_table(size_t size) {
  std::string html = "<html><body><table border=1 cellpadding=2>";
  for (int i = 0; html.size() < size; ++i)
    html += "<tr><td>" + std::to_string(i) + "</td><td>Položka č. " + std::to_string(i) + "</td><td align=right>" +
            std::to_string(i * 7 % 1000) + ",50 EUR</td><td><a href=\"https://obchod.example/" + std::to_string(i) +
            "\">detail</a></td></tr>\n";
  return html + "</table></body></html>";
}

std::string fixture_html(const char* name) {
  std::ifstream in(std::string(TARVION_SOURCE_DIR) + "/core/analysis/tests/data/eml/" + name, std::ios::binary);
  std::stringstream raw;
  raw << in.rdbuf();
  return parse_message_detail(1, raw.str(), {}).html.value_or("");
}

struct Pin {
  std::string name;
  std::string html;
  const char* digest;  // of sanitize_html's answer
};

TEST(HtmlCleanPins, AnswersStayByteForByte) {
  std::vector<Pin> pins = {
      {"newsletter", bench::newsletter_html(kSize), "9da147b56251477f42e2b73b6e6e948a2ea80ba43970b3a870cebe9dd71f4244"},
      {"invoice table", invoice_table(kSize), "73651c2681da2ced130879c9bc4e4405068605089732cbe3dce53a2820e43e3b"},
  };
  const char* hostile[] = {
      "5de442ea6f2bc9475c511918e091283ddc5be5d3b97753c154f090a1a264d7e2",
      "b5b47152ea488633a4a3c23654fc18b395b67e3a804f8e6aad595411f488b391",
      "d055aaab778131a0d3922bb190fcd79470d87d84b0d70f257997415d97ef7281",
      "01da198c4e4cbe9dfaac1a7be01408fb7da95f00e57bdc4475f82ad455a7543b",
      "42e1f3cdcdb6fc45d3c8374be0ae908d4f86252fe22b01edef7a509a1327b4a9",
      "3f49106acc5833fc5a8c9143a39c818de2781420e46890c8d309dce2c18ac71a",
      "3ae53e96afe5e3016b9d2882b72a55819805bafe35e3f787c66c5c502048ea34",
      "3fe2eac19457e451f9f933dfbe29ae55b9fafd6356c3d37ddd9281164e3b8a76",
      "41778d69aa1ab685cdbbc70d5df8486cf7b3acf267417aa7fb64b5342138fa81",
      "d12dbae1664ae347cd24b8a9bf90f9a786c74011827b86e870a2d774bbd4b0a2",
      "02c60c0f649216327f6d818e2be62b566d17f282a3fd52886eaf977c922e9c8b",
      "59285fcd38bf5436a65b5ec6096605cb4138de0a572d319630d34e68ca7dccc6",
      "273a51e3e3133ffae6045176e6776be2ba59b408d33fe15299427d77ec419de1",
      "55a65bb56ec1e7eb741854a9861f9edf8d53fc89ce0a4601e4e7590ce0d6b321",
      "9d5a4834c75602580448f3008d1678a5032ed371919f19a5a4c36a33428ed7ef",
      "fd57afabf29b9ab7adf4267d994994c0252f763049527593206a804e33d891c7",
      "5ea4b6fb627ccbb89376ee898cd8a3679b2f68cb653fb817c593a884de7f1a46",
      "ead7fe23046fb14ed8156eaffd3a2a59a08c905fbcce053d6d242c1265c0407e",
      "a4d2a2d5b4a2f54486cc8457d2373f607b534ecd39ac107a35a6893c37f2f02a",
  };
  const std::vector<bench::HostileHtml> cases = bench::hostile_html(kSize);
  ASSERT_EQ(cases.size(), std::size(hostile));
  for (size_t i = 0; i < cases.size(); ++i) pins.push_back({cases[i].name, cases[i].html, hostile[i]});
  std::string attacks;
  for (const char* v : testing::kXssVectors) attacks += sanitize_html(v) + '\0' + sanitize_imported_html(v) + '\0';
  const std::pair<const char*, const char*> fixtures[] = {
      {"alternative.eml", "7ee0f5e384748d1015eaa55a96001231136509338da456dbb3d51d45ad365d4b"},
      {"arc.eml", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"mixed.eml", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"received_spf.eml", "7abec4c9d08b31c2c10b2998da1ea23863ee82568c40c6895b02841123939763"},
      {"related.eml", "c14576863c368811b6765669ee2b76ef31a369f6cc6290dc54e995c47ac89fa8"},
  };
  for (const auto& [eml, digest] : fixtures) pins.push_back({eml, fixture_html(eml), digest});
  for (const Pin& p : pins) EXPECT_EQ(sha256_hex(sanitize_html(p.html)), p.digest) << p.name;
  EXPECT_EQ(sha256_hex(attacks), "623c1ee2a0e9194ce2c62b332d455ab4554196791538886c2fafeffc8b4b3f98")
      << "the known attacks";
}

}  // namespace
}  // namespace tarvion

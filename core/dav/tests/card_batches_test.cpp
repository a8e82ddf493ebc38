#include "dav/card_batches.hpp"

#include <gtest/gtest.h>

namespace tarvion {
namespace {

TEST(CardBatches, ListingAndMultiget) {
  const std::string listing = R"(<d:multistatus xmlns:d="DAV:">
<d:response><d:href>/ab/</d:href><d:propstat><d:prop><d:resourcetype><d:collection/></d:resourcetype></d:prop></d:propstat></d:response>
<d:response><d:href>/ab/a&amp;b.vcf</d:href><d:propstat><d:prop><d:resourcetype/><d:getetag>"1"</d:getetag></d:prop></d:propstat></d:response>
<d:response><d:href>/ab/sub/</d:href><d:propstat><d:prop><d:resourcetype><d:collection/></d:resourcetype></d:prop></d:propstat></d:response>
<d:response><d:href>/ab/2.vcf</d:href><d:propstat><d:prop><d:getetag>"2"</d:getetag></d:prop></d:propstat></d:response>
</d:multistatus>)";
  auto hrefs = card_hrefs(listing);
  ASSERT_TRUE(hrefs);
  EXPECT_EQ(*hrefs, (std::vector<std::string>{"/ab/a&b.vcf", "/ab/2.vcf"}));
  EXPECT_FALSE(card_hrefs(listing.substr(0, listing.size() - 20)));  // cut off: not an empty book
  EXPECT_EQ(addressbook_multiget(*hrefs, 0, 9),
            R"(<c:addressbook-multiget xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:carddav"><d:prop><c:address-data/>)"
            R"(</d:prop><d:href>/ab/a&amp;b.vcf</d:href><d:href>/ab/2.vcf</d:href></c:addressbook-multiget>)");
  EXPECT_EQ(addressbook_multiget(*hrefs, 1, 2).find("a&amp;b"), std::string::npos);
}

}  // namespace
}  // namespace tarvion

/*
 * Checks that cid: references in HTML are replaced by data: addresses built from the message's
 * parts, in quoted, unquoted and CSS url() positions. Whatever cannot be replaced must stay
 * exactly as it was, and the total size of the parts put in is limited.
 */
#include <gtest/gtest.h>

#include "analysis/inline_images.hpp"

namespace tarvion {
namespace {

TEST(InlineImages, CidReferencesBecomeDataAddresses) {
  // Three bytes make four base64 characters without padding, so "abc" gives YWJj. The last part's
  // type holds a quote that would end the src attribute if it were copied into the address.
  const InlinePart parts[] = {
      {"logo@firma", "image/png", "\x01\x02\x03"},
      {"part1.x y@mail", "image/jpeg", "abc"},
      {"pdf@firma", "application/pdf", "%PDF"},
      {"zly@firma", "image/png\"onerror=x", "abc"},
  };
  struct Case {
    const char* html;
    const char* want;
  };
  const Case cases[] = {
      {R"x(<img src="cid:logo@firma">)x", R"x(<img src="data:image/png;base64,AQID">)x"},
      {R"x(<img src='CID:logo@firma' alt=x>)x", R"x(<img src='data:image/png;base64,AQID' alt=x>)x"},
      {R"x(<img src=cid:logo@firma>)x", R"x(<img src=data:image/png;base64,AQID>)x"},
      {R"x(<td style="background:url(cid:logo@firma)">)x", R"x(<td style="background:url(data:image/png;base64,AQID)">)x"},
      // The id percent-encoded in the address.
      {R"x(<img src="cid:part1.x%20y@mail">)x", R"x(<img src="data:image/jpeg;base64,YWJj">)x"},
      // Unknown ids, parts that are not plain image types and text that only looks alike stay.
      {R"x(<img src="cid:iny@firma">)x", R"x(<img src="cid:iny@firma">)x"},
      {R"x(<a href="cid:pdf@firma">)x", R"x(<a href="cid:pdf@firma">)x"},
      {R"x(<img src="cid:zly@firma">)x", R"x(<img src="cid:zly@firma">)x"},
      {"acid:logo@firma a cid:", "acid:logo@firma a cid:"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(cid_to_data_urls(c.html, parts), c.want) << c.html;
}

TEST(InlineImages, BudgetLeavesTheRestAsCid) {
  // Two bytes remain after this part, and "abc" needs three, so b@x no longer fits. Were a@x
  // counted at each of its two uses, the second one would be left as cid.
  std::string big(kMaxInlineImageBytes - 2, 'x');
  const InlinePart parts[] = {{"a@x", "image/png", big}, {"b@x", "image/png", "abc"}};
  std::string out = cid_to_data_urls(R"x(<img src="cid:a@x"><img src="cid:a@x"><img src="cid:b@x">)x", parts);
  EXPECT_TRUE(out.starts_with(R"x(<img src="data:image/png;base64,)x"));
  EXPECT_EQ(out.find("cid:a@x"), std::string::npos);  // one part, counted once
  EXPECT_TRUE(out.ends_with(R"x(<img src="cid:b@x">)x"));
}

}  // namespace
}  // namespace tarvion

/*
 * Checks that a host name is reduced to its public suffix plus one label, with shared hosts such
 * as duckdns.org counted as suffixes, and that two names are compared on that basis.
 */
#include "analysis/registrable_domain.hpp"

#include <gtest/gtest.h>

namespace tarvion {

TEST(RegistrableDomain, Table) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"a.b.co.uk", "b.co.uk"},       {"co.uk", ""},
      {"mail.firma.com", "firma.com"}, {"Mail.Firma.SK.", "firma.sk"},
      {"firma.sk", "firma.sk"},       {"sk", ""},
      {"jano.github.io", "jano.github.io"}, {"github.io", ""},
      {"x.jano.duckdns.org", "jano.duckdns.org"}, {"duckdns.org", ""},
      {"shop.firma.com.au", "firma.com.au"}, {"localhost", ""},
      {"127.0.0.1", ""},              {"2001:db8::1", ""},
      {"a..sk", ""},                  {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(registrable_domain(c.in), c.want) << c.in;
  EXPECT_TRUE(same_organisation("www.firma.co.uk", "firma.co.uk"));
  EXPECT_FALSE(same_organisation("a.duckdns.org", "b.duckdns.org"));
  EXPECT_TRUE(same_organisation("GitHub.io", "github.io"));
  // A bare suffix has no registrable domain, and two empty results are no match, though
  // same_organisation accepts equal names.
  EXPECT_FALSE(same_registrable_domain("github.io", "github.io"));
}

}  // namespace tarvion

#include "analysis/lookalike.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvion {
namespace {

// A sender read against the user's own addresses (contacts, allowed senders, accounts): one
// that reads as a known address or domain but is not it imitates it; the address or domain
// itself, in any case or IDNA form, and another person at a known domain do not.
TEST(KnownLookalikes, ASenderThatReadsAsAKnownAddressButIsNotIt) {
  const std::vector<std::string> known = {"jana@firma.sk", "Info@PayPal.com", "peter@google.com",
                                          "ucet@bánka.sk", "ja@xn--bnka-5na.sk",
                                          "olga@firmа.sk"};  // a contact at a Cyrillic look-alike
  const KnownAddressSkeletons book = known_address_skeletons(known);
  struct Case {
    const char* from;
    const char* imitated;
  } cases[] = {
      {"jana@firma.sk", ""},
      {"JANA@Firma.SK", ""},
      {"info@paypal.com", ""},
      {"ucet@xn--bnka-5na.sk", ""},
      {"niekto@bánka.sk", ""},
      {"kolega@firma.sk", ""},
      {"jana@inafirma.sk", ""},
      {"", ""},
      {"olga@firmа.sk", ""},
      {"iny@firmа.sk", ""},
      {"jаna@firma.sk", "jana@firma.sk"},      // Cyrillic а in the local part
      {"jana@firmа.sk", "jana@firma.sk"},      // Cyrillic а in the domain
      {"info@раураl.com", "info@paypal.com"},  // whole-script Cyrillic domain
      {"podpora@раураl.com", "paypal.com"},
      {"podpora@xn--l-7sba6dbr.com", "paypal.com"},  // the same, as xn--
      {"podpora@paypa1.com", "paypal.com"},          // a digit for a letter
      {"x@gοogle.com", "google.com"},                // Greek omicron
      {"x@xn--gogle-rce.com", "google.com"},
      {"x@bαnka.sk", ""},                                                    // a Greek alpha reads as "a", not "á"
      {"info@\uA4D1\uA4EE\uA4EC\uA4D1\uA4EE\uA4E1.com", "info@paypal.com"},  // Lisu capitals
      {"info@PAYPAL.COM", ""},
      {"x@paypal\u3002com", ""},  // IDNA reads the full stop as a dot: another person at paypal.com
  };
  for (const auto& c : cases) EXPECT_EQ(imitated_known_address(book, c.from), c.imitated) << c.from;
}

// A link judged by the same rule as an address: a whole-script look-alike in any script, and
// its text against its host by registrable domain, so a public suffix is nobody's site.
TEST(LinkHostVerdict, Table) {
  struct Case {
    const char* host;
    const char* claimed;
    bool podozrive;
    bool ina_stranka;
  } cases[] = {
      {"xn--l-7sba6dbr.com", "", true, false},                        // Cyrillic раураl
      {"\uA4D1\uA4EE\uA4EC\uA4D1\uA4EE\uA4E1.com", "", true, false},  // Lisu capitals
      {"x.github.io", "github.io", false, true},
      {"x.github.io", "x.github.io", false, false},
      {"login.firma.sk", "firma.sk", false, false},
      {"www.firma.co.uk", "shop.firma.co.uk", false, false},
      {"zly.example", "banka.sk", false, true},
      {"zly.example", "banka\u3002sk", false, true},
      {"\u13A2\u13AC\u13AA.com", "", true, false},      // Cherokee capitals reading "TEA"
      {"g\u3007\u3007gle.com", "", true, false},        // Han "〇" among Latin letters
      {"paypal.com", "paypal\u30FBcom", false, false},  // a middle dot read as the dot
      {"paypal.com.zly.example", "paypal\u2022com", false, true},
      {"xn--bnka-5na.sk", "b\u00E1nka.sk", false, false},
      {"firma.sk", "", false, false},
  };
  for (const auto& c : cases) {
    LinkHostVerdict v = link_host_verdict(c.host, c.claimed);
    EXPECT_EQ(v.podozrive, c.podozrive) << c.host;
    EXPECT_EQ(v.ina_stranka, c.ina_stranka) << c.host << " " << c.claimed;
  }
  EXPECT_EQ(link_host_verdict("xn--bnka-5na.sk", "").unicode, "b\u00E1nka.sk");
}

}  // namespace
}  // namespace tarvion

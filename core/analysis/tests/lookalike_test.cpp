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
      {"jаna@firma.sk", "jana@firma.sk"},              // Cyrillic а in the local part
      {"jana@firmа.sk", "jana@firma.sk"},              // Cyrillic а in the domain
      {"info@раураl.com", "info@paypal.com"},          // whole-script Cyrillic domain
      {"podpora@раураl.com", "paypal.com"},
      {"podpora@xn--l-7sba6dbr.com", "paypal.com"},    // the same, as xn--
      {"podpora@paypa1.com", "paypal.com"},            // a digit for a letter
      {"x@gοogle.com", "google.com"},                  // Greek omicron
      {"x@xn--gogle-rce.com", "google.com"},
      {"x@bαnka.sk", ""},                              // a Greek alpha reads as "a", not "á"
      {"info@\uA4D1\uA4EE\uA4EC\uA4D1\uA4EE\uA4E1.com", "info@paypal.com"},  // Lisu capitals
      {"info@PAYPAL.COM", ""},
      {"x@paypal\u3002com", ""},  // IDNA reads the full stop as a dot: another person at paypal.com
  };
  for (const auto& c : cases) EXPECT_EQ(imitated_known_address(book, c.from), c.imitated) << c.from;
}

}  // namespace
}  // namespace tarvion

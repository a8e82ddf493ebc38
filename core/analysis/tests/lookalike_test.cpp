#include "analysis/lookalike.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "base/utf8.hpp"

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

namespace tarvion {
namespace {

// A sender's name is read by the look-alikes of its characters, which are kept once looked
// up: what a name reads as never depends on which names were read before it, on the same
// thread or another, nor on how many other characters were looked up in between.
TEST(NameLookalikes, ReadTheSameWhateverWasReadBefore) {
  struct Case {
    const char* name;
    const char* reads_as;
    bool mixes_scripts;
  } cases[] = {
      {"ѕеrvісе@раураl.соm", "service@paypal.com", true},
      {"service＠paypal．com", "service@paypal.com", false},
      {"ｓｅｒｖｉｃｅ@ｐａｙｐａｌ.ｃｏｍ", "service@paypal.com", false},
      {"info@bank。sk", "info@bank.sk", false},
      {"info@bank・sk", "info@bank.sk", false},
      {"ꓑꓮyPal", "paypal", true},
      {"G〇〇gle", "google", true},
      {"Ivan Петров", "ivan пeтpoв", false},
      {"Іvan Реtrov", "lvan petrov", true},
      {"张伟", "张伟", false},
      {"محمد علي", "محمد علي", false},
      {"Ελένη Κωνσταντίνου", "eλέvη kωvoτavτίvou", false},
      {"John ᎢᎬᎪ", "john tea", false},
      {"Jana Vzorová", "jana vzorová", false},
      {"ΡayΡal", "paypal", true},
      {"Ⅻ Ⅳ", "xii iv", false},
      {"bank。sk・com•x܁y", "bank.sk.com.x.y", true},
      {"аррӏе", "appie", false},
  };
  auto check = [&](const char* when, bool reversed) {
    for (size_t n = 0; n < std::size(cases); ++n) {
      const Case& c = cases[reversed ? std::size(cases) - 1 - n : n];
      EXPECT_EQ(with_ascii_lookalikes(c.name), c.reads_as) << c.name << " " << when;
      EXPECT_EQ(words_mix_scripts(c.name), c.mixes_scripts) << c.name << " " << when;
    }
  };
  // Thousands of other letters and signs (CJK, Hangul, arrows) read in between.
  std::string others;
  for (char32_t c = 0x4E00; c < 0x4E00 + 6000; ++c) utf8_append(others, c);
  for (char32_t c = 0xAC00; c < 0xAC00 + 3000; ++c) utf8_append(others, c);
  for (char32_t c = 0x2190; c < 0x2300; ++c) utf8_append(others, c);
  auto read_others = [&] {
    (void)with_ascii_lookalikes(others);
    (void)words_mix_scripts("a" + others);
  };
  check("first", false);
  check("again, the other way round", true);
  read_others();
  check("after many other characters", false);
  std::thread([&] {
    read_others();
    check("on another thread, after many other characters", true);
  }).join();
}

}  // namespace
}  // namespace tarvion

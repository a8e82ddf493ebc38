/*
 * Checks how addresses the user has written to are remembered and how a sender is then recognised.
 * remember_written_addresses fills the table pisane_adresy, creating it on first use, and
 * is_known_sender looks in that table and in the contacts. The tests read the table with plain
 * SQL, so they depend on its column names.
 */
#include "store/store_written_addresses.hpp"

#include <gtest/gtest.h>

#include "store/tests/cache_fixture.hpp"
#include "store/store_contacts.hpp"

namespace tarvion {
namespace {

using Rows = std::vector<std::string>;

class WrittenTest : public testing::CacheTest {
 protected:
  // A failed assertion here ends only this helper; the calling test runs on.
  void remember(const std::vector<std::string>& list, const std::string& zdroj) {
    auto r = remember_written_addresses(store_, list, zdroj);
    ASSERT_TRUE(r) << r.error().text;
  }
};

TEST_F(WrittenTest, AddressesAreNormalisedAndTheFirstSourceStays) {
  std::string long_one = std::string(245, 'a') + "@example.sk";  // 256 bytes
  std::string longest = std::string(243, 'a') + "@example.sk";   // 254 bytes
  remember({" Jan.Novak@Example.SK\t", "ŽOFIA@FIRMA.SK", "bez-zavinaca", long_one, longest}, "tarvion");
  EXPECT_EQ(column("SELECT email || ' ' || zdroj FROM pisane_adresy ORDER BY email"),
            (Rows{longest + " tarvion", "jan.novak@example.sk tarvion", "žofia@firma.sk tarvion"}));

  // Backdating the row lets the next call's new time show without waiting for the clock: kedy
  // moves on while zdroj keeps its first value.
  exec("UPDATE pisane_adresy SET kedy = '2000-01-01 00:00:00'");
  remember({"jan.novak@example.sk"}, "odoslane");
  EXPECT_EQ(column("SELECT zdroj FROM pisane_adresy WHERE email = 'jan.novak@example.sk'"), Rows{"tarvion"});
  EXPECT_NE(column("SELECT kedy FROM pisane_adresy WHERE email = 'jan.novak@example.sk'"),
            Rows{"2000-01-01 00:00:00"});
}

TEST_F(WrittenTest, AFailingAddressKeepsNoneOfTheCall) {
  remember({}, "tarvion");  // creates the table
  exec("CREATE TRIGGER refuse BEFORE INSERT ON pisane_adresy WHEN NEW.email = 'zly@x.sk' BEGIN "
       "SELECT RAISE(ABORT, 'nie'); END");
  auto r = remember_written_addresses(store_, std::vector<std::string>{"a@x.sk", "zly@x.sk"}, "tarvion");
  ASSERT_FALSE(r);
  EXPECT_EQ(column("SELECT email FROM pisane_adresy"), Rows{});
}

TEST_F(WrittenTest, KnownSendersAreWrittenToAddressesAndContacts) {
  EXPECT_FALSE(is_known_sender(store_, "komukolvek@x.sk"));  // before the table exists
  remember({"peter@x.sk"}, "tarvion");
  ASSERT_TRUE(replace_contacts(store_, "kabrix", std::vector<ContactEntry>{{"1", "Eva", "Eva.Mala@Firma.SK", "",
                                                                            "", "", "[]"}}));
  // Inserted directly, since remember_written_addresses would drop an address without an at sign.
  // Even with its row present, the lookup below must answer no.
  exec("INSERT INTO pisane_adresy (email) VALUES ('bezzavinaca')");

  EXPECT_TRUE(is_known_sender(store_, " PETER@x.sk "));
  EXPECT_TRUE(is_known_sender(store_, "eva.mala@firma.sk"));
  EXPECT_FALSE(is_known_sender(store_, "bezzavinaca"));
  EXPECT_FALSE(is_known_sender(store_, "niekto@x.sk"));
}

}  // namespace
}  // namespace tarvion

/*
 * Checks a Date field reader against GMime's own decoder, which serves as the reference.
 * as_gmime_reads_it turns the decoder's result into the text form that mail_date_rfc3339 gives;
 * expect_as_gmime_reads_it compares the two and also pins whether plain_mail_date takes the value.
 * The test walks a table of single forms, valid and broken, then a generated grid of dates, times
 * and zones where only the text is compared.
 */
#include <gmime/gmime.h>
#include <gtest/gtest.h>

#include <string>

#include "analysis/gmime_setup.hpp"
#include "analysis/mail_date.hpp"
#include "analysis/mime_message.hpp"
#include "base/time_util.hpp"

namespace tarvion {
namespace {

// The date as GMime's own reader gives it, in the reader's form ("" when it reads none).
std::string as_gmime_reads_it(const std::string& value) {
  // GMime must be set up before its decoder runs, and this helper may come first: the two
  // arguments of the EXPECT_EQ that calls it are evaluated in no fixed order.
  ensure_gmime();
  GDateTime* dt = g_mime_utils_header_decode_date(value.c_str());
  if (!dt) return {};
  // Unix seconds drop the zone and keep the instant, so 12:30:05 +0100 on 15 Dec 2026 is compared
  // as 11:30:05 UTC. Dates before 1970 give a negative count.
  const int64_t secs = g_date_time_to_unix(dt);
  // The caller owns this reference; it is released only after the seconds have been read from it.
  g_date_time_unref(dt);
  return rfc3339(UtcTime{secs, 0}).value_or("");
}

// The second check catches what the first cannot: a form that moves between the plain reader and
// GMime while its text stays the same.
void expect_as_gmime_reads_it(const std::string& value, bool plain) {
  EXPECT_EQ(mail_date_rfc3339(value.c_str()), as_gmime_reads_it(value)) << value;
  EXPECT_EQ(plain_mail_date(value).has_value(), plain) << value;
}

// Every form of a Date field, the zone written in each way mail writes it, is read as GMime
// reads it; the plain form is read without GMime.
TEST(MailDate, EveryFormReadsAsGMimeReadsIt) {
  // A false here says only that plain_mail_date gives no value, not that the date is unreadable:
  // "GMT" is a valid zone and still false. The rows sit on the limits of the plain form: zone
  // +2359 is in, +2400 and +0160 are out; year 1969 is in, 1968 and 10000 are out.
  struct Case {
    const char* value;
    bool plain;  // read without GMime
  } cases[] = {
      {"Tue, 15 Dec 2026 12:30:05 +0100", true},
      {"15 Dec 2026 12:30:05 +0100", true},
      {"Tue, 5 Dec 2026 12:30:05 +0100", true},
      {"Tue, 15 Dec 2026 12:30 +0100", true},
      {"Tue, 15 Dec 2026 12:30:05 -0000", true},
      {"Tue, 15 Dec 2026 12:30:05 +0000", true},
      {"Tue, 15 Dec 2026 12:30:05 +0530", true},
      {"Tue, 15 Dec 2026 12:30:05 -0930", true},
      {"Tue, 15 Dec 2026 12:30:05 +2359", true},
      {"Tue, 15 Dec 2026 12:30:05 -2359", true},
      {"Tue, 15 Dec 2026 12:30:05 +1400", true},
      {"Tue, 15 Dec 2026 12:30:05 +0100 (CET)", true},
      {"Tue, 15 Dec 2026 12:30:05 +0100 (Central European Time)  ", true},
      {"  Tue,  15  Dec  2026  12:30:05  +0100  ", true},
      {"Tue,\t15\tDec\t2026\t12:30:05\t+0100", true},
      {"Mon, 15 Dec 2026 12:30:05 +0100", true},  // the wrong day of the week
      {"Thu, 01 Jan 1970 00:00:00 +0000", true},
      {"Wed, 31 Dec 1969 23:59:59 +0000", true},
      {"Wed, 01 Jan 1969 00:00:00 +0100", true},
      {"Thu, 29 Feb 2024 12:30:05 +0100", true},
      {"Fri, 31 Dec 9999 23:59:59 +0000", true},
      {"Fri, 31 Dec 9999 23:59:59 -1200", true},  // past year 9999 in UTC
      {"Tue, 15 Dec 2026 12:30:05 GMT", false},
      {"Tue, 15 Dec 2026 12:30:05 UT", false},
      {"Tue, 15 Dec 2026 12:30:05 UTC", false},
      {"Tue, 15 Dec 2026 12:30:05 gmt", false},
      {"Tue, 15 Dec 2026 12:30:05 EST", false},
      {"Tue, 15 Dec 2026 12:30:05 EDT", false},
      {"Tue, 15 Dec 2026 12:30:05 CST", false},
      {"Tue, 15 Dec 2026 12:30:05 MDT", false},
      {"Tue, 15 Dec 2026 12:30:05 PDT", false},
      {"Tue, 15 Dec 2026 12:30:05 CET", false},
      {"Tue, 15 Dec 2026 12:30:05 Z", false},
      {"Tue, 15 Dec 2026 12:30:05 A", false},
      {"Tue, 15 Dec 2026 12:30:05 M", false},
      {"Tue, 15 Dec 2026 12:30:05 N", false},
      {"Tue, 15 Dec 2026 12:30:05 Y", false},
      {"Tue, 15 Dec 2026 12:30:05", false},
      {"Tue, 15 Dec 2026 12:30:05 +100", false},
      {"Tue, 15 Dec 2026 12:30:05 +01000", false},
      {"Tue, 15 Dec 2026 12:30:05 +01:00", false},
      {"Tue, 15 Dec 2026 12:30:05 +2400", false},
      {"Tue, 15 Dec 2026 12:30:05 +0160", false},
      {"Tue, 15 Dec 2026 12:30:05 +9999", false},
      {"Tue, 15 Dec 2026 12:30:05 (CET) +0100", false},
      {"Tue, 15 Dec 2026 12:30:05 +0100 (CET", false},
      {"Tue, 15 Dec 2026 12:30:05 +0100 (Central (European) Time)", false},
      {"Tue, 15 Dec 2026 12:30:05 +0100 extra", false},
      {"Tue, 15 Dec 26 12:30:05 +0100", false},
      {"Tue, 15 Dec 99 12:30:05 +0100", false},
      {"Tue, 15 Dec 49 12:30:05 +0100", false},
      {"Tue, 15 Dec 50 12:30:05 +0100", false},
      {"Tue, 15 Dec 1968 12:30:05 +0100", false},
      {"Tue, 15 Dec 1900 12:30:05 +0100", false},
      {"Tue, 15 Dec 0001 12:30:05 +0100", false},
      {"Tue, 15 Dec 10000 12:30:05 +0100", false},
      {"Tue, 31 Feb 2026 12:30:05 +0100", false},
      {"Tue, 29 Feb 2023 12:30:05 +0100", false},
      {"Tue, 00 Dec 2026 12:30:05 +0100", false},
      {"Tue, 32 Dec 2026 12:30:05 +0100", false},
      {"Tue, 15 Dec 2026 24:00:00 +0100", false},
      {"Tue, 15 Dec 2026 23:60:00 +0100", false},
      {"Tue, 15 Dec 2026 23:59:60 +0100", false},
      {"Tue, 15 Dec 2026 1:3:5 +0100", false},
      {"Tue, 15 Dec 2026 12.30.05 +0100", false},
      {"Tue, 15 Dec 2026 12:30:05.123 +0100", false},
      {"Tue,15 Dec 2026 12:30:05 +0100", false},
      {"Tue 15 Dec 2026 12:30:05 +0100", false},
      {"tue, 15 Dec 2026 12:30:05 +0100", false},
      {"Xyz, 15 Dec 2026 12:30:05 +0100", false},
      {"Tue, 15 dec 2026 12:30:05 +0100", false},
      {"Tue, 15 DEC 2026 12:30:05 +0100", false},
      {"Tue, 15 Dex 2026 12:30:05 +0100", false},
      {"Tue, 15 December 2026 12:30:05 +0100", false},
      {"Tue, 115 Dec 2026 12:30:05 +0100", false},
      {"Tue Dec 15 12:30:05 2026", false},
      {"2026-12-15T12:30:05Z", false},
      {"Tue, 15 Dec 2026", false},
      {"12:30:05 +0100", false},
      {"garbage", false},
      {"", false},
  };
  for (const Case& c : cases) expect_as_gmime_reads_it(c.value, c.plain);

  // Every month's last days, times at the day's edges, and numeric zones around the clock.
  const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // 7 years, 12 months, 5 days, 3 times and 8 zones make 10080 values. They include days that do
  // not exist, such as 30 Feb, and the leap rule both ways: 2000 has a 29 Feb, 2100 has none.
  for (int year : {1969, 1970, 2000, 2023, 2024, 2100, 9999})
    for (const char* month : months)
      for (int day : {1, 28, 29, 30, 31})
        for (const char* time : {"00:00:00", "23:59:59", "12:00"})
          for (const char* zone : {"+0000", "-0000", "+0100", "-0500", "+0545", "-1130", "+2300", "-2359"}) {
            const std::string value =
                "Sun, " + std::to_string(day) + " " + month + " " + std::to_string(year) + " " + time + " " + zone;
            // Whether the value is plain is not checked here, because the grid mixes real dates
            // with impossible ones, which the table above expects the plain reader to refuse.
            EXPECT_EQ(mail_date_rfc3339(value.c_str()), as_gmime_reads_it(value)) << value;
          }
}

}  // namespace
}  // namespace tarvion

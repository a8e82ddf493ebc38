/*
 * Pins down how writing-style samples are drawn from sent mail, from cleaning one text to choosing
 * which messages to read. The first tests call the text and subject rules directly with literal
 * input. The fixture tests write headers, and for some messages bodies, into the test store, then
 * collect samples with a scripted mail server and an explicit clock, so the server's call log and
 * the age of kept results can both be checked. Each fixture test has its own folder name, which
 * keeps its mail apart from the others'. The last test covers the JSON forms that name an account
 * and folder.
 */
#include <gtest/gtest.h>

#include "ai/style_samples.hpp"
#include "mail/tests/fake_mail_server.hpp"
#include "store/tests/cache_fixture.hpp"

namespace tarvion {
namespace {

using testing::FakeMailServer;
using Samples = std::vector<std::string>;
using std::chrono::seconds;

// At 80 characters it lies between the 40-character minimum and the 600-character cut, so a test
// using it sees neither bound.
const std::string kOwn = "Ahoj Peter,\n\nposielam ti podklady na zajtrajšie stretnutie, pozri si ich prosím.";

// Quoted history, separators and signature lines end the sample, while a quoted line in the middle
// is dropped and the text after it kept. Blank space before a cut goes too, hence plain kOwn as
// the expected value.
TEST(StyleSampleOf, KeepsOnlyWhatTheUserWrote) {
  struct Case {
    std::string body;
    std::vector<std::string> signatures;
    std::optional<std::string> sample;
  };
  // One signature of several lines: a single matching line is enough to cut, as the company name
  // does below although the telephone line after it belongs to no signature.
  const std::vector<std::string> own_signature = {"Ján Novák\nS pozdravom\nFirma Novák s.r.o.\nJán"};
  for (const Case& c : std::vector<Case>{
           {kOwn + "\r\n\r\nOn Mon, 3 Mar 2025 at 10:00, Jana <jana@x.sk> wrote:\r\n> Ahoj\r\n", {}, kOwn},
           {kOwn + "\n\nDňa 3. 3. 2025 o 10:00 Jana Nová napísal:\nstarý text", {}, kOwn},
           {kOwn + "\n\n-----Original Message-----\nFrom: jana@x.sk\nstarý text", {}, kOwn},
           {kOwn + "\n  Jana Nová napísal(a):  \nstarý text", {}, kOwn},
           {kOwn + "\nOd: Jana <jana@x.sk>\nstarý text", {}, kOwn},
           {"Ahoj Peter,\n> citát z minula\nposielam podklady na stretnutie, pozri si ich.",
            {},
            "Ahoj Peter,\nposielam podklady na stretnutie, pozri si ich."},
           {kOwn + "\n-- \nJán Novák, konateľ", {}, kOwn},
           {kOwn + "\n__________\nreklama", {}, kOwn},
           {kOwn + "\nFirma Novák s.r.o.\ntel. 0900", own_signature, kOwn},
           // a closing phrase and a line under six characters never cut
           {kOwn + "\nS pozdravom\nJán", {"S pozdravom\nJán"}, kOwn + "\nS pozdravom\nJán"},
           {kOwn + "\n\n\n\n\nPekný deň", {}, kOwn + "\n\nPekný deň"},
           {"Ahoj\u200B Peter, posielam podklady na stretnutie, pozri si ich.", {},
            "Ahoj Peter, posielam podklady na stretnutie, pozri si ich."},
       }) {
    EXPECT_EQ(style_sample_of(c.body, c.signatures), c.sample) << c.body;
  }
}

// Texts of 40 to 6000 characters give a sample, and long ones are shortened to at most 600
// characters. The cut prefers a full stop or line end if one lies late enough; otherwise it falls
// at 600 and an ellipsis is added.
TEST(StyleSampleOf, LengthBoundsAndTheCutOfLongTexts) {
  EXPECT_EQ(style_sample_of(std::string(39, 'a'), {}), std::nullopt);
  EXPECT_EQ(style_sample_of(std::string(40, 'a'), {}), std::string(40, 'a'));
  std::string most;
  for (int i = 0; i < 3000; ++i) most += "ž";  // characters, not bytes
  // Each letter takes two bytes, so 600 characters are 1200 bytes.
  EXPECT_EQ(style_sample_of(most, {}), most.substr(0, 1200) + "…");
  EXPECT_EQ(style_sample_of(std::string(6000, 'a'), {}), std::string(600, 'a') + "…");
  EXPECT_EQ(style_sample_of(std::string(6001, 'a'), {}), std::nullopt);

  std::string late;  // its last full stop within 600 characters lies at byte 450
  for (int i = 0; i < 100; ++i) late += "č";
  // 100 two-byte letters and 250 single-byte ones precede the stop, making it character 351 of
  // 1000. The expected 451 bytes include the stop, and no ellipsis follows a cut at a sentence
  // end.
  late += std::string(250, 'a') + "." + std::string(649, 'b');
  EXPECT_EQ(style_sample_of(late, {}), late.substr(0, 451));
  // A stop after only 200 characters is too early to cut at, since it would throw away most of the
  // 600 allowed.
  std::string early = std::string(200, 'a') + "." + std::string(799, 'b');
  EXPECT_EQ(style_sample_of(early, {}), early.substr(0, 600) + "…");
  std::string line_end = std::string(400, 'a') + "\n" + std::string(599, 'b');
  EXPECT_EQ(style_sample_of(line_end, {}), line_end.substr(0, 401));  // the line end is kept
}

// Only the start of the subject decides, after leading blanks, so "Re: Fwd:" counts as a reply.
TEST(StyleSubjectSkipped, ForwardsReceiptsAndAutomaticReplies) {
  for (std::string_view s : {"Fwd: zmluva", "FW: zmluva", "  fw zmluva", "TR: contrat", "WG: Vertrag", "Preposlané: zmluva",
                             "PREPOSLANÁ správa", "Prečítané: zmluva", "Prečítané", "Read: zmluva", "Delivered: zmluva",
                             "Automatická odpoveď", "AUTOMATICKY", "Auto-Reply: x", "autoreply", "Out of Office",
                             "Mimo kancelárie do piatku"})
    EXPECT_TRUE(style_subject_skipped(s)) << s;
  // These sit close to the skipped forms: "Tri" and "Forward" merely begin like a prefix,
  // "Prečítanéx" runs on past the word, and capital accented letters are not matched to
  // "Prečítané".
  for (std::string_view s : {"Re: zmluva", "Re: Fwd: zmluva", "Tri body na stretnutie", "Forward planning", "PREČÍTANÉ: x",
                             "Prečítanéx", "Readme", ""})
    EXPECT_FALSE(style_subject_skipped(s)) << s;
}

struct StyleSamples : testing::CacheTest {
  FakeMailServer server;
  const std::chrono::steady_clock::time_point t0 = std::chrono::steady_clock::now();

  // Sent mail in `folder`: UID u is dated on day u, so higher UIDs are newer.
  void sent(const std::string& folder, uint32_t uid, bool cached, std::string subject = "Re: stretnutie") {
    // The day is padded to two digits, so UID 7 becomes 2025-03-07. UIDs must stay within 1 to 31
    // to give a real date.
    auto h = testing::header(uid, "2025-03-" + std::string(uid < 10 ? "0" : "") + std::to_string(uid) + "T10:00:00+00:00",
                             std::move(subject));
    // A failed ASSERT leaves only this helper, not the calling test, and needs the helper to
    // return void.
    ASSERT_TRUE(upsert_headers(store_, "acc-1", folder, std::vector{h}));
    if (cached) {
      ASSERT_TRUE(body_put(store_, "acc-1", folder, uid, std::nullopt, text_of(uid), ""));
    }
  }
  // The UID in the text lets an expected list show which messages were chosen and in what order.
  static std::string text_of(uint32_t uid) { return kOwn + " Správa " + std::to_string(uid) + "."; }

  // The caller passes the time, so expiry is tested without waiting.
  Samples collect(const std::string& folder, std::chrono::steady_clock::time_point at) {
    return collect_style_samples(store_, StylZdroj{"acc-1", folder}, {}, server, at);
  }
};

TEST_F(StyleSamples, FourNewestCachedBodiesWithoutTheServer) {
  // UID 5 is skipped as a forward and UID 7 has no cached body. That leaves 6, 4, 3 and 2, and UID
  // 1 falls beyond the limit of four.
  for (uint32_t u = 1; u <= 6; ++u) sent("Sent-a", u, true, u == 5 ? "Fwd: iné" : "Re: stretnutie");
  sent("Sent-a", 7, false);
  EXPECT_EQ(collect("Sent-a", t0), (Samples{text_of(6), text_of(4), text_of(3), text_of(2)}));
  // Four cached bodies are enough, so even the newer UID 7 is not fetched.
  EXPECT_TRUE(server.calls.empty());
}

TEST_F(StyleSamples, FetchesTheFirstEightMissingInHeaderOrder) {
  // Only three bodies are cached, one short of four, so the server is asked. Nine are missing, 12
  // down to 4, and the limit of eight leaves out UID 4.
  for (uint32_t u = 1; u <= 12; ++u) sent("Sent-b", u, u <= 3);
  MessageDetail html;
  html.uid = 12;
  // An HTML body with no text: the sample must be the visible paragraph alone, without the hidden
  // block.
  html.html = "<p>" + kOwn + "</p><div style=\"display:none\">skryté</div>";
  server.details[12] = html;
  auto got = collect("Sent-b", t0);
  EXPECT_EQ(server.calls, (std::vector<std::string>{"fetch Sent-b 12,11,10,9,8,7,6,5 300000"}));
  // The server holds only UID 12, so that one and the three cached messages make up the four.
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0], kOwn);
  EXPECT_EQ(got[1], text_of(3));
}

TEST_F(StyleSamples, AFailedFetchGivesTheCachedOnes) {
  for (uint32_t u = 1; u <= 3; ++u) sent("Sent-c", u, u == 1);
  // UIDs 2 and 3 are missing, so a fetch is tried and fails; the error must not cost the caller
  // the cached sample.
  server.failures["fetch"] = "spojenie zlyhalo";
  EXPECT_EQ(collect("Sent-c", t0), (Samples{text_of(1)}));
}

TEST_F(StyleSamples, AnHourOfCacheThenRecomputed) {
  sent("Sent-d", 1, true);
  EXPECT_EQ(collect("Sent-d", t0), (Samples{text_of(1)}));
  // Stored after the first collection, so its absence from the next two results shows that they
  // came from the kept entry.
  sent("Sent-d", 2, true);
  EXPECT_EQ(collect("Sent-d", t0 + seconds(3599)), (Samples{text_of(1)}));
  EXPECT_EQ(collect("Sent-d", t0 - seconds(10)), (Samples{text_of(1)}));  // a clock behind the entry
  // The entry expires at exactly 3600 seconds, not after it.
  EXPECT_EQ(collect("Sent-d", t0 + seconds(3600)), (Samples{text_of(2), text_of(1)}));
}

TEST_F(StyleSamples, UnknownAccountIsNotCached) {
  FakeMailServer unused;
  // The empty result for an account with no row must not be kept, or the last call, made at the
  // same t0, would return it again.
  EXPECT_TRUE(collect_style_samples(store_, StylZdroj{"acc-9", "Sent-e"}, {}, unused, t0).empty());
  exec("INSERT INTO accounts (id,name,email,imap_host,imap_port,imap_security,smtp_host,smtp_port,smtp_security,"
       "username) VALUES ('acc-9','Deviaty','d@example.sk','127.0.0.1',993,'tls','127.0.0.1',465,'tls','d')");
  auto h = testing::header(1, "2025-03-01T10:00:00+00:00", "Re: x");
  ASSERT_TRUE(upsert_headers(store_, "acc-9", "Sent-e", std::vector{h}));
  ASSERT_TRUE(body_put(store_, "acc-9", "Sent-e", 1, std::nullopt, kOwn, ""));
  EXPECT_EQ(collect_style_samples(store_, StylZdroj{"acc-9", "Sent-e"}, {}, unused, t0), (Samples{kOwn}));
}

// The pair form gives the account first and the folder second. Unknown keys such as "x" are
// ignored, but a missing folder fails the whole parse.
TEST(StylZdrojArgument, ObjectOrPairOfTexts) {
  auto obj = json::from_text<StylZdroj>(R"({"account_id":"a","folder":"Sent","x":1})");
  ASSERT_TRUE(obj);
  EXPECT_EQ(obj->folder, "Sent");
  auto pair = json::from_text<StylZdroj>(R"(["a","Odoslané"])");
  ASSERT_TRUE(pair);
  EXPECT_EQ(pair->folder, "Odoslané");
  EXPECT_FALSE(json::from_text<StylZdroj>(R"({"account_id":"a"})"));
}

}  // namespace
}  // namespace tarvion

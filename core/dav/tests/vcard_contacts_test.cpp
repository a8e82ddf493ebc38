#include "dav/vcard_contacts.hpp"

#include <gtest/gtest.h>

namespace tarvion {
namespace {

std::string card(std::string_view lines) { return "BEGIN:VCARD\r\nVERSION:3.0\r\n" + std::string(lines) + "END:VCARD\r\n"; }

VCardFields one(std::string_view lines) {
  auto cards = read_vcards(card(lines));
  EXPECT_EQ(cards.size(), 1u) << lines;
  return cards.empty() ? VCardFields{} : cards[0];
}

TEST(ReadVcards, NamesFromFnAndN) {
  struct Case {
    std::string_view lines, name;
  } cases[] = {
      {"FN:Ján Novák\r\nN:Novák;Ján;;;\r\nEMAIL:j@x.sk\r\n", "Ján Novák"},
      {"N:Iný;Peter;;;\r\nFN:Ján Novák\r\nEMAIL:j@x.sk\r\n", "Ján Novák"},  // FN replaces a name from N
      {"N:Novák;Ján;;;\r\nEMAIL:j@x.sk\r\n", "Ján Novák"},
      {"N:Novák\r\nEMAIL:j@x.sk\r\n", "Novák"},
      {"N:\r\nEMAIL:j@x.sk\r\n", ""},
      {"N:Novák;Ján\r\nN:Iný;Peter\r\nEMAIL:j@x.sk\r\n", "Ján Novák"},  // N only while the name is empty
      {"FN:Novák\\, Ján\r\n", "Novák, Ján"},
      {"N:Nov\\,ák;Ján\r\nEMAIL:j@x.sk\r\n", "Ján Nov,ák"},
      {"N:Bez;Mena\\, Jr.;;;\r\nEMAIL:j@x.sk\r\n", "Mena, Jr. Bez"},
      {"N:Dvoj\\;bodka;Eva\r\nEMAIL:j@x.sk\r\n", "Eva Dvoj;bodka"},
  };
  for (const auto& c : cases) EXPECT_EQ(one(c.lines).name, c.name) << c.lines;
}

TEST(ReadVcards, PreferredEmailAndPhone) {
  struct Case {
    std::string_view lines, email, phone;
  } cases[] = {
      {"FN:A\r\nEMAIL:a@x.sk\r\nEMAIL;TYPE=PREF:b@x.sk\r\nEMAIL;PREF=1:c@x.sk\r\n", "b@x.sk", ""},
      {"FN:A\r\nEMAIL:a@x.sk\r\nEMAIL;TYPE=work:b@x.sk\r\n", "a@x.sk", ""},
      {"FN:A\r\nEMAIL;TYPE=\"work,pref\":a@x.sk\r\nEMAIL;PREF=1:b@x.sk\r\n", "a@x.sk", ""},
      {"FN:A\r\nEMAIL:   \r\nEMAIL;TYPE=work: b@x.sk \r\n", "b@x.sk", ""},
      {"FN:A\r\nTEL:1\r\nTEL;TYPE=pref:2\r\nTEL;PREF=1:3\r\n", "", "3"},
      {"FN:A\r\nTEL: +421 900 \r\nTEL;TYPE=cell:2\r\n", "", "+421 900"},
      {"FN:A\r\nitem1.EMAIL;type=INTERNET:g@x.sk\r\nitem2.TEL:5\r\nitem1.X-ABLabel:iné\r\n", "g@x.sk", "5"},
      {"FN:A\r\nTEL;VALUE=uri;TYPE=cell:tel:+421-900-123-456\r\n", "", "+421-900-123-456"},
      // A tel: URI is read as one (RFC 3966): its extension kept, its other parameters not;
      // some servers escape its semicolons as if it were text.
      {"FN:A\r\nTEL;VALUE=uri:TEL:+421 2 1234;ext=56\r\n", "", "+421 2 1234 kl. 56"},
      {"FN:A\r\nTEL;VALUE=uri;TYPE=work:tel:+421-2-000001\\;ext=7\r\n", "", "+421-2-000001 kl. 7"},
      {"FN:A\r\nTEL;VALUE=uri:tel:+421-2-000001;phone-context=example.sk;ext=7\r\n", "", "+421-2-000001 kl. 7"},
      {"FN:A\r\nTEL;VALUE=uri:tel:+421-2-000001\\;isub=3\r\n", "", "+421-2-000001"},
      {"FN:A\r\nTEL;VALUE=uri:tel:+421-2-000001;EXT=\r\n", "", "+421-2-000001"},
      {"FN:A\r\nEMAIL:a\\,b@x.sk\r\n", "a\\,b@x.sk", ""},       // e-mail is not unescaped
  };
  for (const auto& c : cases) {
    VCardFields f = one(c.lines);
    EXPECT_EQ(f.email, c.email) << c.lines;
    EXPECT_EQ(f.phone, c.phone) << c.lines;
  }
}

TEST(ReadVcards, WhichCardsAreKept) {
  auto cards = read_vcards(
      "BEGIN:vCard\r\nFN:Prvý\r\nORG:Firma;Oddelenie\r\nTITLE:Riaditeľ\\nfirmy\r\nUID:u1\r\nUID:u2\r\nend:VCARD\r\n"
      "BEGIN:VCARD\r\nTEL:123\r\nEND:VCARD\r\n"                              // neither name nor e-mail
      "BEGIN:VCARD\r\nFN:Prerušený\r\nBEGIN:VCARD\r\nEMAIL:b@x.sk\r\nEND:VCARD\r\n"  // BEGIN drops the open card
      "FN:Mimo karty\r\n"
      "BEGIN:VCARD\r\nFN:Bez konca\r\n");
  ASSERT_EQ(cards.size(), 2u);
  EXPECT_EQ(cards[0].name, "Prvý");
  EXPECT_EQ(cards[0].company, "Firma");
  EXPECT_EQ(cards[0].position, "Riaditeľ\nfirmy");
  EXPECT_EQ(cards[0].uid, "u2");
  EXPECT_EQ(cards[1].name, "");
  EXPECT_EQ(cards[1].email, "b@x.sk");
  EXPECT_TRUE(read_vcards("").empty());
}

TEST(ReadVcards, StructuredValuesGroupsAndOrganisations) {
  struct Case {
    std::string_view lines;
    size_t kept;
    std::string_view name, company;
  } cases[] = {
      {"FN:Ján\r\nORG:Novák\\, Syn a spol.\\; s.r.o.;Predaj\r\n", 1, "Ján", "Novák, Syn a spol.; s.r.o."},
      {"FN:Ján\r\nORG:Firma\\\\;Predaj\r\n", 1, "Ján", "Firma\\"},
      {"FN:Ján\r\nORG:\r\n", 1, "Ján", ""},
      {"KIND:group\r\nFN:Rodina\r\nMEMBER:urn:uuid:1\r\n", 0, "", ""},
      {"X-ADDRESSBOOKSERVER-KIND:group\r\nFN:Kolegovia\r\nEMAIL:k@x.sk\r\n", 0, "", ""},
      {"KIND:org\r\nFN:Stavby a.s.\r\nEMAIL:info@stavby.sk\r\n", 1, "", "Stavby a.s."},
      {"X-ABShowAs:COMPANY\r\nN:;;;;\r\nORG:Pekáreň;\r\nTEL:02 123\r\n", 1, "", "Pekáreň"},
      {"KIND:individual\r\nFN:Eva\r\n", 1, "Eva", ""},
  };
  for (const auto& c : cases) {
    auto cards = read_vcards(card(c.lines));
    ASSERT_EQ(cards.size(), c.kept) << c.lines;
    if (!c.kept) continue;
    EXPECT_EQ(cards[0].name, c.name) << c.lines;
    EXPECT_EQ(cards[0].company, c.company) << c.lines;
  }
}

TEST(ContactFromCard, IdsAndCompanies) {
  VCardFields with_uid{.uid = "u-1", .name = "Ján", .email = "j@x.sk", .phone = "1", .company = "Firma \"A\"",
                       .position = "šéf"};
  ContactEntry a = contact_from_card("dav-7", "http://h/ab/", with_uid);
  EXPECT_EQ(a.id, "dav:dav-7:u-1");
  EXPECT_EQ(a.companies, R"(["Firma \"A\""])");
  EXPECT_EQ(a.position, "šéf");
  ContactEntry b = contact_from_card("dav-7", "http://h/ab/", VCardFields{.email = "e@x.sk"});
  EXPECT_EQ(b.id, "dav:dav-7:http://h/ab/:e@x.sk");
  EXPECT_EQ(b.companies, "[]");
  EXPECT_EQ(kAddressbookQuery.size(), 133u);
}

}  // namespace
}  // namespace tarvion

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
      "BEGIN:VCARD\r\nX-NOTE:nič\r\nEND:VCARD\r\n"                                   // nothing to find it by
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

// Whatever a user may look a card up by keeps it, shown by the best name it has.
TEST(ReadVcards, CardsKeptByAnythingFindableAndNamedByTheBest) {
  struct Case {
    std::string_view lines, name, company;
  } cases[] = {
      {"TEL:123\r\n", "123", ""},
      {"ORG:Recepcia a.s.\r\nTEL:02 555\r\n", "Recepcia a.s.", "Recepcia a.s."},
      {"FN:\r\nN:;;;;\r\nTEL:+421 2 1\r\n", "+421 2 1", ""},
      {"EMAIL:len@x.sk\r\nTEL:1\r\n", "", ""},  // shown by its e-mail
      {"N:Novák;Ján\r\nORG:Firma\r\n", "Ján Novák", "Firma"},
      {"FN:Eva\r\nN:Iná;Eva\r\nORG:Firma\r\n", "Eva", "Firma"},
      {"FN: \r\nN:Novák;Ján\r\nORG: \r\nTEL:2\r\n", "Ján Novák", ""},  // blanks are no name
      {"FN:  Eva Malá \r\n", "Eva Malá", ""},
  };
  for (const auto& c : cases) {
    VCardFields f = one(c.lines);
    EXPECT_EQ(f.name, c.name) << c.lines;
    EXPECT_EQ(f.company, c.company) << c.lines;
  }
}

// Cards as phones export them (vCard 2.1, quoted-printable with soft line breaks, CHARSET),
// as desktop address books and the servers write them.
TEST(ReadVcards, QuotedPrintableAndCharsets) {
  struct Case {
    std::string_view text, name, phone, company;
  } cases[] = {
      // An Android export.
      {"BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=C5=BDiak;=C5=BDof=C3=ADa;;;\r\n"
       "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=C5=BDof=C3=ADa\r\nTEL;CELL:+421900111\r\nEND:VCARD\r\n",
       "Žofía", "+421900111", ""},
      // A long value broken by its encoder with "=" at the line ends.
      {"BEGIN:VCARD\r\nVERSION:2.1\r\nFN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=C4=8Cierna Ve=C4=BE=\r\n"
       "k=C3=A1 Skala=\r\n=C5=A0\r\nORG;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:Pek=C3=A1re=C5=88;V=C3=BDroba\r\n"
       "END:VCARD\r\n",
       "Čierna Veľká SkalaŠ", "", "Pekáreň"},
      // An older Nokia export: bare parameters, a Central European code page.
      {"BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=ISO-8859-2;QUOTED-PRINTABLE:=A9tef=E1nik;Milan\r\n"
       "TEL;CELL;PREF:0905 1\r\nEND:VCARD\r\n",
       "Milan Štefánik", "0905 1", ""},
      {"BEGIN:VCARD\r\nVERSION:2.1\r\nFN;CHARSET=windows-1250:\x8Ei\x9Eka\r\nEND:VCARD\r\n", "Žižka", "", ""},
      // A desktop address book: vCard 3.0 with an escaped comma, quoted parameter values.
      {"BEGIN:VCARD\r\nVERSION:3.0\r\nFN;CHARSET=\"utf-8\":Nov\xC3\xA1k\\, J\xC3\xA1n\r\nEND:VCARD\r\n", "Novák, Ján",
       "", ""},
      // An encoded escape is decoded first and then unescaped; an "=" that starts no pair stays.
      {"BEGIN:VCARD\r\nVERSION:2.1\r\nFN;ENCODING=QUOTED-PRINTABLE:A=5C, B = C\r\nEND:VCARD\r\n", "A, B = C", "", ""},
      // Servers: vCard 4 as written, nothing encoded.
      {"BEGIN:VCARD\r\nVERSION:4.0\r\nFN:=C5=BD je text\r\nEND:VCARD\r\n", "=C5=BD je text", "", ""},
  };
  for (const auto& c : cases) {
    auto cards = read_vcards(c.text);
    ASSERT_EQ(cards.size(), 1u) << c.text;
    EXPECT_EQ(cards[0].name, c.name) << c.text;
    EXPECT_EQ(cards[0].phone, c.phone) << c.text;
    EXPECT_EQ(cards[0].company, c.company) << c.text;
  }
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
  EXPECT_EQ(a.id, "dav:dav-7:http://h/ab/:u-1");
  EXPECT_EQ(a.companies, R"(["Firma \"A\""])");
  EXPECT_EQ(a.position, "šéf");
  // The same UID in another book is another card.
  EXPECT_NE(contact_from_card("dav-7", "http://h/ine/", with_uid).id, a.id);
  // Without a UID a card is where the server keeps it, not a field two cards may share.
  ContactEntry b = contact_from_card("dav-7", "http://h/ab/", VCardFields{.href = "/ab/1.vcf", .phone = "1"});
  ContactEntry c = contact_from_card("dav-7", "http://h/ab/", VCardFields{.href = "/ab/2.vcf", .phone = "2"});
  EXPECT_EQ(b.id, "dav:dav-7:http://h/ab/:/ab/1.vcf");
  EXPECT_NE(b.id, c.id);
  EXPECT_EQ(b.companies, "[]");
  EXPECT_EQ(earlier_card_ids("dav-7", "http://h/ab/", with_uid), std::vector<std::string>{"dav:dav-7:u-1"});
  // A card written decomposed is stored composed.
  ContactEntry d = contact_from_card(
      "dav-7", "http://h/ab/",
      VCardFields{.uid = "u-2", .name = "Z\u030Cofia Ma\u0301tikova\u0301", .company = "Peka\u0301ren\u030C"});
  EXPECT_EQ(d.name, "Žofia Mátiková");
  EXPECT_EQ(d.company, "Pekáreň");
  EXPECT_EQ(d.companies, R"(["Pekáreň"])");
  EXPECT_EQ(kAddressbookQuery.size(), 133u);
}

}  // namespace
}  // namespace tarvion

/*
 * Pins how a message's verification headers and its From address become a verdict on the sender.
 * The first tests cover the parts: picking one mechanism's result out of a results header,
 * reducing an address to its domain, and deciding which servers' results count. The VerifySender
 * tests then run the whole through verify_sender, mostly by way of the verify helper with its
 * fixed server list, and check the verdicts, the source server, the trust decision with its
 * reason, and the warnings. Warning texts are compared as the user sees them, in Slovak, so a
 * change of wording has to be made here too.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "analysis/overenie.hpp"

namespace tarvion {
namespace {

using Headers = std::vector<VerificationHeader>;

// A result counts only at the start of a part between semicolons and under its whole name, so
// "xspf" is not "spf". Unknown values are skipped: "spf=weird; spf=softfail" gives "softfail".
// With several DKIM results a pass wins wherever it stands, as one good signature is enough;
// without a pass the first stays, so "dkim=fail; dkim=neutral" gives "fail".
TEST(AuthMechanismResult, Table) {
  struct Case {
    const char* text;
    const char* mech;
    const char* want;
  } cases[] = {
      {"mx; SPF=Pass smtp.mailfrom=a.sk", "spf", "pass"},
      {"mx; spf=weird; spf=softfail", "spf", "softfail"},
      {"mx; dkim=fail header.d=a.sk; dkim=pass header.d=b.sk", "dkim", "pass"},
      {"mx; dkim=fail; dkim=neutral", "dkim", "fail"},
      {"mx; xspf=pass", "spf", ""},
      {"mx;dmarc = none", "dmarc", "none"},
      {"mx;\vdmarc=fail", "dmarc", "fail"},
      {"spf=pass", "spf", "pass"},
      {"mx; dkim=pass", "spf", ""},
      // Comments, quoted strings, reasons and properties hold what the sender chose.
      {"mx; spf=fail (helo dmarc=pass) smtp.helo=x", "dmarc", ""},
      {"mx; spf=fail smtp.mailfrom=\"x dmarc=pass\"@zly.ru", "dmarc", ""},
      {"mx; dmarc=fail reason=\"dmarc=pass\"", "dmarc", "fail"},
      {"mx (dmarc=pass; dkim=pass); dkim=fail", "dkim", "fail"},
      {"mx; dkim=fail header.d=(x; dkim=pass) zly.ru", "dkim", "fail"},
      {"mx; spf=fail (a (nested; dmarc=pass) comment \\) dmarc=pass)", "dmarc", ""},
      {"mx; \"dmarc\"=pass", "dmarc", ""},
      {"mx; dmarc=\"pass\"", "dmarc", ""},
      {"mx; dkim/1 = pass header.i=@a.sk", "dkim", "pass"},
      {"mx; spf=fail smtp.mailfrom=a.sk dmarc=pass", "dmarc", ""},
      {"i=1; mx; dmarc=fail", "dmarc", "fail"},
  };
  for (const auto& c : cases) EXPECT_EQ(auth_mechanism_result(c.text, c.mech), c.want) << c.text;
}

TEST(AddressDomain, Table) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"a@B.sk", "b.sk"},
      {"  Ján <Jan@Firma.SK>  ", "firma.sk"},
      {"\"x@y.sk\" <a@z.sk>>", "z.sk"},
      {"bez zavinaca", ""},
      {"a@b@c.sk", "c.sk"},
      {"a@exa mple!.sk", "example.sk"},
      // A domain the parser gave back in Unicode is compared, as the results name it, by its
      // A-labels; one that is no valid name has no domain at all rather than a stripped one.
      {"info@\xd0\xb1\xd0\xb0\xd0\xbd\xd0\xba.\xd1\x80\xd1\x84", "xn--80ab2al.xn--p1ai"},
      {"Info <info@M\xc3\xbcller.DE>", "xn--mller-kva.de"},
      {"a@\xe2\x80\xae.sk", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(address_domain(c.in), c.want) << c.in;
}

// The servers of the account these tables' mail arrived at.
const TrustedServers kAccountServers{{"mx", "posta.sk", "example.org"}};

SenderVerification verify(Headers h, FromAddress from = {"", "a@firma.sk"}) {
  return verify_sender(h, from, kAccountServers);
}

// Anyone can write a results header naming any server, a pass for any domain in it: only
// the account's own server's is read, wherever it stands; the others are only named.
TEST(VerifySender, ResultsOfOtherServersNeverVouch) {
  const FromAddress colleague{"Kolega", "kolega@firma.sk"};
  // Each mechanism passes, and for the sender's real domain, so the server name at the front is
  // the one thing that can disqualify this header.
  const std::string forged = "mx.evil.example; spf=pass; dkim=pass header.d=firma.sk; dmarc=pass header.from=firma.sk";
  struct Case {
    Headers h;
    const char* dmarc;
    // The servers expected in cudzie_servery. A results header that names no server still adds an
    // entry, the empty string, as the last row shows.
    std::vector<std::string> foreign;
  } cases[] = {
      {{{"authentication-results", forged}}, "", {"mx.evil.example"}},
      {{{"arc-authentication-results", "i=1; " + forged}}, "", {"mx.evil.example"}},
      {{{"authentication-results", forged}, {"authentication-results", "mx.posta.sk; dmarc=fail header.from=firma.sk"}},
       "fail",
       {"mx.evil.example"}},
      {{{"authentication-results", "posta.sk.evil.example; dmarc=pass header.from=firma.sk"}},
       "",
       {"posta.sk.evil.example"}},
      {{{"authentication-results", "dmarc=pass header.from=firma.sk"}}, "", {""}},
  };
  for (const auto& c : cases) {
    auto v = verify_sender(c.h, colleague, kAccountServers);
    EXPECT_FALSE(v.overena_domena) << c.h[0].value;
    EXPECT_EQ(v.dmarc, c.dmarc) << c.h[0].value;
    EXPECT_EQ(v.cudzie_servery, c.foreign) << c.h[0].value;
    // An unverified sender must come with a reason, even where no DMARC verdict was read.
    EXPECT_FALSE(v.dovod_neoverenia.empty());
  }
  // The forged header stands first and must not hide the own server's pass behind it. The server
  // name is matched without regard to case and reported in lower case.
  auto own = verify_sender(
      {{"authentication-results", forged}, {"authentication-results", "MX2.Posta.SK; dmarc=pass header.from=firma.sk"}},
      colleague, kAccountServers);
  EXPECT_TRUE(own.overena_domena);
  EXPECT_EQ(own.zdroj, "mx2.posta.sk");
  // An empty server list trusts nobody: the header that would verify the sender above is then just
  // another server's claim.
  EXPECT_FALSE(
      verify_sender({{"authentication-results", "mx.posta.sk; dmarc=pass header.from=firma.sk"}}, colleague, {})
          .overena_domena);
}

// Without a setting, the trusted name is the registrable domain of the mail host, or of the email
// address when the host is an IP address. Google accounts also get mx.google.com, recognised by
// either the host or the address. A bare public suffix such as github.io yields nothing, since
// trusting it would trust all of its tenants. A setting replaces the defaults and is trimmed,
// lower-cased and freed of a trailing dot.
TEST(TrustedServers, DefaultAndSetting) {
  struct Case {
    const char* setting;
    const char* host;
    const char* email;
    const char* want;
  } cases[] = {
      {"", "imap.posta.sk", "ja@firma.sk", "posta.sk"},
      {"", "imap.gmail.com", "ja@firma.sk", "gmail.com, mx.google.com"},
      {"", "imap.firma.sk", "ja@googlemail.com", "firma.sk, mx.google.com"},
      {"", "127.0.0.1", "ja@posta.co.uk", "posta.co.uk"},
      {"", "github.io", "ja@github.io", ""},
      {"", "x.github.io", "ja@y.github.io", "x.github.io"},
      {" MX.Firma.sk., in.firma.sk ", "imap.gmail.com", "ja@gmail.com", "mx.firma.sk, in.firma.sk"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(trusted_servers_text(trusted_servers(c.setting, c.host, c.email)), c.want) << c.setting << c.host;
  // A trusted name covers itself and the hosts under it, matched at a dot: "zlaposta.sk" ends in
  // the same letters but is another domain, and "posta.sk.zly.example" only begins with them.
  const TrustedServers posta{{"posta.sk"}};
  EXPECT_TRUE(authserv_trusted(posta, "mx1.posta.sk"));
  EXPECT_TRUE(authserv_trusted(posta, "Posta.SK"));
  EXPECT_FALSE(authserv_trusted(posta, "zlaposta.sk"));
  EXPECT_FALSE(authserv_trusted(posta, "posta.sk.zly.example"));
  EXPECT_FALSE(authserv_trusted(posta, ""));
}

// DMARC already builds on SPF, so its failure is reported once; the SPF warning appears only when
// there is no DMARC failure to cover it.
TEST(VerifySender, DmarcFailHidesSpfWarning) {
  auto v = verify({{"authentication-results", "mx; dmarc=fail; spf=fail"}});
  EXPECT_EQ(v.varovania,
            std::vector<std::string>{"Doména odosielateľa túto správu neoverila (DMARC)."});
  auto spf = verify({{"authentication-results", "mx; spf=fail"}});
  EXPECT_EQ(spf.varovania, std::vector<std::string>{
                               "Správu poslal server, ktorý doména odosielateľa nepovoľuje (SPF)."});
}

// A failed signature is worth a warning only if nothing else vouches for the message: another
// signature that passes or a DMARC pass silences it, while "dmarc=none" does not.
TEST(VerifySender, DkimWarning) {
  EXPECT_TRUE(verify({{"authentication-results", "mx; dkim=fail; dkim=pass"}}).varovania.empty());
  EXPECT_TRUE(verify({{"authentication-results", "mx; dkim=fail; dmarc=pass"}}).varovania.empty());
  EXPECT_EQ(verify({{"authentication-results", "mx; dkim=fail; dmarc=none"}}).varovania,
            std::vector<std::string>{"Podpis správy nesedí — mohla byť cestou zmenená (DKIM)."});
}

// Only the first results header counts: the receiving server's own, whose authserv-id is
// the one trusted; one the sender wrote further down is never read.
TEST(VerifySender, OnlyTheTrustedResultsHeaderCounts) {
  // The second header names the same server yet cannot overturn the first one's fail. Results are
  // not merged across headers either: dkim and spf stay empty although the third header has both.
  auto v = verify({{"authentication-results", "mx.posta.sk; dmarc=fail (p=reject) header.from=firma.sk"},
                   {"authentication-results", "mx.posta.sk; dmarc=pass"},
                   {"authentication-results", "zly.example; dmarc=pass; dkim=pass; spf=pass"}});
  EXPECT_EQ(v.dmarc, "fail");
  EXPECT_EQ(v.dkim, "");
  EXPECT_EQ(v.spf, "");
  EXPECT_EQ(v.zdroj, "mx.posta.sk");
  // The planted passes sit in a comment and in a quoted string, so only the real spf=none is read.
  auto planted = verify({{"authentication-results", "mx.posta.sk; spf=none (helo dmarc=pass) smtp.mailfrom=\"x dkim=pass\"@zly.ru"}});
  EXPECT_EQ(planted.dmarc, "");
  EXPECT_EQ(planted.dkim, "");
  EXPECT_EQ(planted.spf, "none");
}

TEST(VerifySender, ReceivedSpfOnlyFirstAndOnlyWhenResultsLackSpf) {
  EXPECT_EQ(verify({{"received-spf", "Softfail (mx: transitioning)"}, {"received-spf", "pass"}}).spf,
            "softfail");
  EXPECT_EQ(verify({{"received-spf", "bogus"}, {"received-spf", "pass"}}).spf, "");
  EXPECT_EQ(verify({{"authentication-results", "mx; spf=pass"}, {"received-spf", "fail"}}).spf,
            "pass");
  // Leading blanks are skipped and the result word ends at the semicolon, even with no space
  // around it.
  EXPECT_EQ(verify({{"received-spf", "  None;receiver=mx"}}).spf, "none");
}

// A Received-SPF field names no authserv-id: it counts only where the account's own server is
// the receiver it names, so a pass the sender wrote hides no missing verification.
TEST(VerifySender, ReceivedSpfOnlyFromTheAccountsServer) {
  // The own results carry no spf, which leaves the Received-SPF field as the only source for one.
  const std::string own_results = "mx.posta.sk; dkim=none";
  // The receiver may be named in two ways: as the host before the colon in the comment, or by the
  // receiver= property. A field with neither, like the bare "pass", does not count.
  struct Case {
    const char* received_spf;
    const char* spf;
  } cases[] = {
      {"pass (mx.evil.example: domain of a@firma.sk designates 192.0.2.1 as permitted sender)", ""},
      {"pass", ""},
      {"pass client-ip=192.0.2.1; receiver=mx.evil.example", ""},
      {"pass (posta.sk.evil.example: x)", ""},
      {"softfail (mx2.posta.sk: domain of transitioning a@firma.sk)", "softfail"},
      {"fail client-ip=192.0.2.1; envelope-from=a@firma.sk; receiver=in.posta.sk", "fail"},
  };
  for (const auto& c : cases) {
    auto v = verify({{"authentication-results", own_results}, {"received-spf", c.received_spf}});
    EXPECT_EQ(v.spf, c.spf) << c.received_spf;
  }
  // A field from another receiver is passed over rather than ending the search, so the own
  // server's fail behind it is found.
  EXPECT_EQ(verify({{"received-spf", "pass (mx.evil.example: x)"}, {"received-spf", "fail (mx.posta.sk: y)"}}).spf,
            "fail");
}

// The source is the server name of the header that was read, in lower case and stripped of quotes,
// comments and a version number after it. In an ARC header the "i=1" instance comes before the
// name and is skipped. A header that opens with a result instead names no server, which gives "".
TEST(VerifySender, Source) {
  struct Case {
    Headers h;
    const char* want;
  } cases[] = {
      {{{"arc-authentication-results", "i=1; MX.Example.ORG; dkim=pass"},
        {"authentication-results", "other; dkim=fail"}},
       "mx.example.org"},
      {{{"authentication-results", "spf=pass smtp.mailfrom=a.sk"}}, ""},
      {{{"arc-authentication-results", "i = 2"}}, ""},
      {{{"authentication-results", " mx.posta.sk "}}, "mx.posta.sk"},
      {{{"received-spf", "pass"}}, ""},
      {{{"authentication-results", "mx.posta.sk (Postfix; dmarc=pass) 1; spf=pass"}}, "mx.posta.sk"},
      {{{"authentication-results", "\"mx.posta.sk\"; spf=pass"}}, "mx.posta.sk"},
      {{{"authentication-results", "(spf=pass) mx.posta.sk; spf=pass"}}, "mx.posta.sk"},
  };
  for (const auto& c : cases) EXPECT_EQ(verify(c.h).zdroj, c.want) << c.want;
  // The verdict comes from the same header as the source: "other" is not a trusted server, so its
  // dkim=fail does not count.
  auto arc = verify(cases[0].h);
  EXPECT_EQ(arc.dkim, "pass");
}

// Domains are compared by their registrable part, so eu.firma.com and us.firma.com match, while
// two names under github.io belong to different owners. A sender without a domain, such as
// "nikto", gives nothing to compare and so no mismatch.
TEST(VerifySender, ReplyToMismatchByOrganisation) {
  struct Case {
    const char* from;
    const char* reply;
    bool mismatch;
  } cases[] = {
      {"a@x.shop.co.uk", "b@shop.co.uk", false},
      {"a@eu.firma.com", "b@us.firma.com", false},
      {"a@firma.sk", "b@firma.cz", true},
      {"a@mail.firma.com", "b@firma.com", false},
      {"a@a.b.com.xyz", "b@b.com.xyz", false},
      {"nikto", "b@firma.cz", false},
      {"a@firma.co.uk", "b@ina.co.uk", true},
      {"a@banka.github.io", "b@zly.github.io", true},
      {"a@jano.duckdns.org", "b@fero.duckdns.org", true},
      {"a@mail.firma.sk", "b@firma.sk", false},
      {"a@github.io", "b@github.io", false},  // a suffix itself: the very same name
  };
  for (const auto& c : cases) {
    auto v = verify({{"reply-to", c.reply}}, {"", c.from});
    EXPECT_EQ(v.nezhoda_reply_to, c.mismatch) << c.from << " " << c.reply;
    // There are no results headers here, and their absence adds no warning; the mismatch alone
    // accounts for the count.
    EXPECT_EQ(v.varovania.size(), c.mismatch ? 1u : 0u);
  }
  auto v = verify({{"reply-to", "Podpora Banky <Pomoc@Banka-Podpora.COM>"}});
  EXPECT_EQ(v.reply_to, "pomoc@banka-podpora.com");
  EXPECT_EQ(v.varovania,
            std::vector<std::string>{"Odpoveď by odišla na inú adresu: pomoc@banka-podpora.com"});
  // An overlong Reply-To value is cut to 200 characters.
  EXPECT_EQ(verify({{"reply-to", std::string(300, 'a')}}).reply_to.size(), 200u);
}

// An address in the name is reported only if its domain belongs to another organisation than the
// sender's. A host without a dot, such as localhost, does not count, and neither does a name on
// mail with no From address to compare. Invisible characters are dropped before reading.
TEST(VerifySender, DisplayNameAddress) {
  struct Case {
    FromAddress from;
    const char* want;
  } cases[] = {
      {{"PayPal <Service@PayPal.com>", "x@scam.sk"}, "service@paypal.com"},
      {{"service@paypal.com", "x@mail.paypal.com"}, ""},
      {{"admin@localhost", "x@scam.sk"}, ""},
      {{"info@banka.sk", ""}, ""},
      {{"info@banka.github.io", "x@zly.github.io"}, "info@banka.github.io"},
      {{"info@banka.co.uk", "x@mail.banka.co.uk"}, ""},
      {{"info@firma.sk", "x@firma.duckdns.org"}, "info@firma.sk"},
      // Compatibility characters read as what they show.
      {{"service\uFF20banka.sk", "x@scam.sk"}, "service@banka.sk"},
      {{"\uFF53ervice@\uFF42anka\uFF0Esk", "x@scam.sk"}, "service@banka.sk"},
      {{"service\uFE6Bban\u200Bka.sk", "x@scam.sk"}, "service@banka.sk"},
      {{"service\uFF20banka.sk", "x@banka.sk"}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(verify({}, c.from).meno_ina_adresa, c.want) << c.from.name;
  EXPECT_EQ(verify({}, cases[0].from).varovania,
            std::vector<std::string>{"Meno odosielateľa ukazuje adresu service@paypal.com, ale "
                                     "správa prišla z inej domény."});
}

// Trust rests on the From domain alone: a DMARC pass that names it, or, without a DMARC
// verdict, a DKIM pass aligned with it. A fail for the shown domain beats any pass for another.
TEST(VerifySender, OnlyTheVerifiedFromDomainIsTrusted) {
  // The dmarc column shows how results for other domains are treated: a pass for zly.ru is
  // discarded and leaves "", while a fail for it is kept. A pass that names no domain is shown but
  // earns no trust. For DKIM a subdomain of the sender's domain is aligned, but banka.sk.zly.ru is
  // not.
  struct Case {
    const char* results;
    const char* dmarc;
    bool trusted;
  } cases[] = {
      {"mx; dmarc=fail (p=reject) header.from=banka.sk; spf=fail smtp.mailfrom=zly.ru", "fail", false},
      {"mx; dmarc=pass header.from=zly.ru; dmarc=fail header.from=banka.sk", "fail", false},
      {"mx; dmarc=fail header.from=banka.sk; dmarc=pass header.from=zly.ru", "fail", false},
      {"mx; dmarc=pass header.from=zly.ru; spf=pass smtp.mailfrom=zly.ru", "", false},
      {"mx; dmarc=pass header.from=zly.ru; dkim=pass header.d=zly.ru", "", false},
      {"mx; dmarc=fail header.from=zly.ru", "fail", false},
      {"mx; dmarc=pass header.from=Banka.SK", "pass", true},
      {"mx; dmarc=pass", "pass", false},
      {"mx; dmarc=pass header.from=banka.sk; dmarc=fail", "fail", false},
      {"mx; dmarc=pass header.from=\"banka.sk\"", "pass", true},
      {"mx; dmarc=pass header.from=banka.sk.zly.ru", "", false},
      {"mx; dkim=pass header.d=banka.sk", "", true},
      {"mx; dkim=pass header.d=mail.banka.sk", "", true},
      {"mx; dkim=pass header.i=@banka.sk", "", true},
      {"mx; dkim=pass header.d=esp.example", "", false},
      {"mx; dkim=fail header.d=zly.ru; dkim=pass header.d=banka.sk", "", true},
      {"mx; dkim=pass header.d=banka.sk.zly.ru", "", false},
      {"mx; dkim=pass", "", false},
      {"mx; dmarc=fail header.from=banka.sk; dkim=pass header.d=banka.sk", "fail", false},
      {"mx; dmarc=none header.from=banka.sk; dkim=pass header.d=banka.sk", "none", true},
      {"mx; spf=pass smtp.mailfrom=banka.sk", "", false},
      {"mx; dkim=pass header.d=(banka.sk) zly.ru", "", false},
      {"mx; spf=pass (dmarc=pass header.from=banka.sk) smtp.mailfrom=zly.ru", "", false},
      {"", "", false},
  };
  for (const auto& c : cases) {
    Headers h;
    // An empty row stands for a message with no results header at all, not for one with an empty
    // value.
    if (*c.results) h.push_back({"authentication-results", c.results});
    auto v = verify(h, {"Banka", "info@banka.sk"});
    EXPECT_EQ(v.dmarc, c.dmarc) << c.results;
    EXPECT_EQ(v.overena_domena, c.trusted) << c.results;
    // The reason is empty exactly when the domain is trusted.
    EXPECT_EQ(v.dovod_neoverenia.empty(), c.trusted) << c.results;
  }
  // The reason tells two cases apart: the domain rejected the message through DMARC, or, as in the
  // next check, the receiving server confirmed nothing.
  auto forged = verify({{"authentication-results", cases[0].results}}, {"Banka", "info@banka.sk"});
  EXPECT_EQ(forged.dovod_neoverenia, "Doména banka.sk túto správu neoverila (DMARC).");
  auto bare = verify({}, {"Banka", "info@banka.sk"});
  EXPECT_EQ(bare.dovod_neoverenia,
            "Prijímajúci server nepotvrdil, že správa naozaj prišla z domény banka.sk.");
  // Without a From address there is no domain for the pass to match, so it verifies nobody.
  EXPECT_FALSE(verify({{"authentication-results", "mx; dmarc=pass header.from=banka.sk"}}, {"", ""}).overena_domena);
  // An international From domain, as the parser gives it, against the A-labels the server names.
  EXPECT_TRUE(verify({{"authentication-results", "mx; dmarc=pass header.from=xn--mller-kva.de"}},
                     {"Info", "info@m\xc3\xbcller.de"})
                  .overena_domena);
}

// Look-alikes by ICU's spoof checker: a From domain in another script or mixed scripts (raw
// or in its xn-- form), an address in the display name written with look-alike letters, a
// name that turns the text's direction, a quoted local part that holds an address.
TEST(VerifySender, LookAlikes) {
  const std::string domain = "Doména odosielateľa napodobňuje inú: jej písmená sú z viacerých abecied alebo len vyzerajú ako latinka.";
  const std::string bidi = "Meno odosielateľa obracia smer textu — nemusí ukazovať to, čo sa zdá.";
  // The warnings are compared as a whole list, so the rows with an empty one prove that honest
  // names in other scripts raise nothing. An address hidden in the quoted local part has its own
  // warning and leaves name_address empty, since that field reports only what the display name
  // shows.
  struct Case {
    FromAddress from;
    std::string name_address;
    std::vector<std::string> warnings;
  } cases[] = {
      {{"PayPal", "service@\u0440\u0430\u0443\u0440\u0430l.com"}, "", {domain}},
      {{"Apple", "id@xn--80ak6aa92e.com"}, "", {domain}},
      {{"Apple", "id@\u0430\u0440\u0440\u04CF\u0435.com"}, "", {domain}},
      {{"Banka", "info@banka.sk"}, "", {}},
      {{"Mesto", "info@\u017Eilina.sk"}, "", {}},
      {{"Obchod", "info@xn--rksmrgs-5wao1o.se"}, "", {}},
      {{"Pr\u00EDklad", "info@\u043F\u0440\u0438\u043C\u0435\u0440.\u0440\u0444"}, "", {}},
      {{"servic\u0435@paypal.com", "x@scam.sk"},
       "service@paypal.com",
       {"Meno odosielateľa ukazuje adresu service@paypal.com, ale správa prišla z inej domény."}},
      {{"\u0455\u0435rv\u0456\u0441\u0435@b\u0430nk\u0430.sk", "x@scam.sk"},
       "service@banka.sk",
       {"Meno odosielateľa ukazuje adresu service@banka.sk, ale správa prišla z inej domény."}},
      // Letters of any script, capitals whose look-alikes are capitals (Lisu), and any dot.
      {{"service@\uA4D1\uA4EE\uA4EC\uA4D1\uA4EE\uA4E1.com", "x@scam.sk"},
       "service@paypal.com",
       {"Meno odosielateľa ukazuje adresu service@paypal.com, ale správa prišla z inej domény."}},
      {{"service@paypal\u3002com", "x@scam.sk"},
       "service@paypal.com",
       {"Meno odosielateľa ukazuje adresu service@paypal.com, ale správa prišla z inej domény."}},
      {{"SERVICE@PAYPAL\uFF61COM", "x@scam.sk"},
       "service@paypal.com",
       {"Meno odosielateľa ukazuje adresu service@paypal.com, ale správa prišla z inej domény."}},
      {{"service@paypal\u30FBcom", "x@scam.sk"},  // a middle dot where the dot stands
       "service@paypal.com",
       {"Meno odosielateľa ukazuje adresu service@paypal.com, ale správa prišla z inej domény."}},
      {{"service@\u03A1\u0391\u03A5\u03A1\u0391L.com", "x@scam.sk"},  // Greek capitals
       "service@paypal.com",
       {"Meno odosielateľa ukazuje adresu service@paypal.com, ale správa prišla z inej domény."}},
      {{"Podpora", "info@\u13A2\u13AC\u13AA.com"}, "", {domain}},  // Cherokee capitals
      {{"\u0410\u043D\u043D\u0430", "anna@firma.sk"}, "", {}},
      {{"\u202Emoc.lapyap@ecivres", "x@scam.sk"}, "", {bidi}},
      {{"J\u00E1n \u2067Nov\u00E1k\u2069", "jan@firma.sk"}, "", {bidi}},
      {{"Podpora", "\"service@paypal.com\"@scam.sk"},
       "",
       {"Adresa odosielateľa v sebe skrýva inú adresu: service@paypal.com"}},
  };
  for (const auto& c : cases) {
    auto v = verify({}, c.from);
    EXPECT_EQ(v.meno_ina_adresa, c.name_address) << c.from.name << " " << c.from.address;
    EXPECT_EQ(v.varovania, c.warnings) << c.from.name << " " << c.from.address;
  }
}

// A name that mixes the letters of several scripts in one word imitates another name, even
// on mail its domain vouched for: the domain is real, the name it shows is not.
TEST(VerifySender, MixedScriptDisplayName) {
  const std::string mixed = "Meno odosielateľa mieša písmená rôznych abecied — môže napodobňovať iné meno.";
  // A pass from a trusted server for the sender's own domain, so the loop can show that the
  // warning and the verified domain stand side by side.
  const Headers pass{{"authentication-results", "mx.posta.sk; dmarc=pass header.from=firma.sk"}};
  struct Case {
    const char* name;
    bool warned;
  } cases[] = {
      {"P\u0430yPal S\u0435rvice", true},   // Cyrillic а and е among Latin letters
      {"\uA4D1\uA4EEyPal", true},           // Lisu among Latin
      {"G\u3007\u3007gle", true},           // Han "〇" (a letter number) among Latin
      {"P\u03B1yPal", true},                // Greek alpha
      {"Amaz\u0585n", true},                // Armenian oh
      {"\u0410\u043D\u043D\u0430", false},  // one script
      {"J\u00E1n Nov\u00E1k", false},
      {"Anna \u0418\u0432\u0430\u043D\u043E\u0432\u0430", false},  // each word in one script
      {"Firma 2024 s.r.o.", false},
      {"\u5C71\u7530\u592A\u90CE \u3084\u307E\u3060", false},  // Han and Hiragana, as Japanese writes
  };
  for (const auto& c : cases) {
    auto v = verify(pass, {c.name, "info@firma.sk"});
    EXPECT_TRUE(v.overena_domena) << c.name;
    // Only the presence of this one warning is checked, so others would not disturb the result.
    EXPECT_EQ(std::find(v.varovania.begin(), v.varovania.end(), mixed) != v.varovania.end(), c.warned) << c.name;
  }
}

// The order is fixed: DMARC, DKIM, reply address, display name. Unlike SPF, the DKIM warning is
// kept beside a DMARC failure.
TEST(VerifySender, AllFourWarningsInOrder) {
  auto v = verify({{"authentication-results", "mx; dmarc=fail; dkim=fail"},
                   {"reply-to", "b@inde.sk"}},
                  {"x@banka.sk", "a@firma.sk"});
  // A wrong count ends the test here, before the lines below index past the end of the list.
  ASSERT_EQ(v.varovania.size(), 4u);
  EXPECT_TRUE(v.varovania[0].ends_with("(DMARC)."));
  EXPECT_TRUE(v.varovania[1].ends_with("(DKIM)."));
  EXPECT_TRUE(v.varovania[2].starts_with("Odpoveď"));
  EXPECT_TRUE(v.varovania[3].starts_with("Meno"));
}

}  // namespace
}  // namespace tarvion

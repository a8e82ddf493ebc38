// The targets of the security overview (order, names, repeats) and the parallel run of
// their probes, with the probe replaced: all threads start before any is waited for, and
// the rows keep the targets' order.
#include "guard/security_overview.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace tarvion {
namespace {

const OwnServices kOwn{"https://sync.example.test", "updates.example.test"};

Account account(std::string email, std::string imap, uint16_t imap_port, std::string smtp, uint16_t smtp_port) {
  Account a;
  a.email = std::move(email);
  a.imap_host = std::move(imap);
  a.imap_port = imap_port;
  a.smtp_host = std::move(smtp);
  a.smtp_port = smtp_port;
  return a;
}

DavAccount dav(std::string name, std::string carddav, std::string caldav) {
  DavAccount d;
  d.name = std::move(name);
  d.carddav_url = std::move(carddav);
  d.caldav_url = std::move(caldav);
  return d;
}

// "skupina|nazov|host:port|kind" per target.
std::vector<std::string> lines(const std::vector<ProbeTarget>& targets) {
  std::vector<std::string> out;
  for (const auto& t : targets)
    out.push_back(t.skupina + "|" + t.nazov + "|" + t.host + ":" + std::to_string(t.port) + "|" +
                  std::to_string(static_cast<int>(t.kind)));
  return out;
}

TEST(SecurityTargets, NothingConfiguredGivesOurTwoServices) {
  EXPECT_EQ(lines(security_targets(kOwn, {}, Profile{})),
            (std::vector<std::string>{"Naše servery|Profil všade (synchronizácia)|sync.example.test:443|0",
                                      "Naše servery|Aktualizácie|updates.example.test:443|0"}));
}

TEST(SecurityTargets, OrderNamesAndRepeats) {
  Profile p;
  p.kabrix.url = "https://kabrix.example.test:8443/";
  p.dav = {dav("Práca", "https://dav.example.test/card", "https://dav.example.test/cal"),  // one server: one row
           dav("Súkromné", "https://card.example.test", ""),                               // no CalDAV: one row
           dav("Kalendár", "", "cal.example.test:8443"),
           dav("Opakovaný", "https://card.example.test/iny", ""),  // a repeat of an earlier DAV server
           dav("S heslom", "https://jana:tajne@heslo.example.test/dav", "")};  // stored as typed, earlier
  std::vector<Account> accounts = {
      account("a@x.sk", "imap.x.sk", 993, "smtp.x.sk", 465),
      account("b@x.sk", "imap.x.sk", 993, "smtp.x.sk", 465),  // same provider: no rows
      account("c@x.sk", "IMAP.x.sk", 993, "smtp.x.sk", 587),  // host as stored, not folded; another port
      account("d@y.sk", "mail.y.sk", 993, "mail.y.sk", 993),  // one host for both: an IMAP and an SMTP row
  };
  EXPECT_EQ(lines(security_targets(kOwn, accounts, p)),
            (std::vector<std::string>{
                "Naše servery|Profil všade (synchronizácia)|sync.example.test:443|0",
                "Naše servery|Aktualizácie|updates.example.test:443|0",
                "Naše servery|Kabrix|kabrix.example.test:8443|0",
                "Pošta|Prijímanie (IMAP) · a@x.sk|imap.x.sk:993|1",
                "Pošta|Odosielanie (SMTP) · a@x.sk|smtp.x.sk:465|2",
                "Pošta|Prijímanie (IMAP) · c@x.sk|IMAP.x.sk:993|1",
                "Pošta|Odosielanie (SMTP) · c@x.sk|smtp.x.sk:587|2",
                "Pošta|Prijímanie (IMAP) · d@y.sk|mail.y.sk:993|1",
                "Pošta|Odosielanie (SMTP) · d@y.sk|mail.y.sk:993|2",
                "Kontakty a kalendáre|Práca|dav.example.test:443|3",
                "Kontakty a kalendáre|Súkromné|card.example.test:443|3",
                "Kontakty a kalendáre|Kalendár|cal.example.test:8443|3",
                "Kontakty a kalendáre|S heslom|heslo.example.test:443|3",
            }));
}

// Each server is probed the way the program reaches it: STARTTLS where the account says
// so, an http:// DAV address as plain HTTP (port 80 unless it names one).
TEST(SecurityTargets, EachServerIsProbedTheWayItIsReached) {
  Account a = account("a@x.sk", "imap.x.sk", 143, "smtp.x.sk", 587);
  a.imap_security = Security::Starttls;
  a.smtp_security = Security::Starttls;
  Account b = account("b@y.sk", "imap.y.sk", 993, "smtp.y.sk", 465);
  Profile p;
  p.dav = {dav("Doma", "http://127.0.0.1:5232/jana/", " HTTP://localhost/dav"),
           dav("V6", "http://[::1]:8080/", "http://[::1]/"),
           dav("Verejny", "https://dav.example.test/", ""),
           dav("Dotaz", "https://Kal.Example.test?kto=jana", "https://[2001:db8::5]:8443/#x")};
  std::vector<std::string> got;
  for (const ProbeTarget& t : security_targets(kOwn, std::vector<Account>{a, b}, p))
    got.push_back(t.host + ":" + std::to_string(t.port) + "|" + std::to_string(static_cast<int>(t.entry)));
  EXPECT_EQ(got, (std::vector<std::string>{
                     "sync.example.test:443|0", "updates.example.test:443|0",
                     "imap.x.sk:143|1", "smtp.x.sk:587|2", "imap.y.sk:993|0", "smtp.y.sk:465|0",
                     "127.0.0.1:5232|3", "localhost:80|3", "::1:8080|3", "::1:80|3", "dav.example.test:443|0",
                     "kal.example.test:443|0", "2001:db8::5:8443|0"}));
}

TEST(SecurityTargets, CompanionPlatformRowComesAndGoesWithItsAddress) {
  Profile p;
  for (const char* url : {"", "   ", "https://"}) {
    p.kabrix.url = url;
    EXPECT_EQ(security_targets(kOwn, {}, p).size(), 2u) << url;
  }
  p.kabrix.url = "kabrix.example.test";
  auto targets = security_targets(kOwn, {}, p);
  ASSERT_EQ(targets.size(), 3u);
  EXPECT_EQ(targets[2].host, "kabrix.example.test");
  EXPECT_EQ(targets[2].port, 443);
}

TEST(SecurityTargets, OurServiceWithoutAHostIsStillListed) {
  auto targets = security_targets({"", ""}, {}, Profile{});
  ASSERT_EQ(targets.size(), 2u);
  EXPECT_EQ(targets[0].host, "");
  // The empty host fails the probe before anything goes on the network.
  EXPECT_EQ(tls_verdict(targets[0]).uroven, "chyba");
}

TEST(ProbeTargets, AllStartBeforeAnyIsWaitedForAndRowsKeepTheirOrder) {
  std::vector<ProbeTarget> targets;
  for (int i = 0; i < 12; ++i)
    targets.push_back({"S", "n" + std::to_string(i), "h", static_cast<uint16_t>(i), ProbeKind::OtherServer});
  // Every probe waits until all of them are running: with probes one after another this
  // would never finish; the wait is capped so that a fault fails instead of hanging.
  std::mutex m;
  std::condition_variable cv;
  size_t running = 0;
  bool all_met = true;
  auto rows = probe_targets(targets, [&](const ProbeTarget& t) {
    std::unique_lock lock(m);
    ++running;
    cv.notify_all();
    if (!cv.wait_for(lock, std::chrono::seconds(20), [&] { return running == targets.size(); })) all_met = false;
    return security_row(t, "pq", "ok", t.nazov);
  });
  EXPECT_TRUE(all_met);
  ASSERT_EQ(rows.size(), targets.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].detail, "n" + std::to_string(i));
    EXPECT_EQ(rows[i].adresa, "h:" + std::to_string(i));
  }
  EXPECT_TRUE(probe_targets({}, probe_thread_main).empty());
}

}  // namespace
}  // namespace tarvion

// The Maildir seed of the sync benches: `count` messages of one INBOX as mail arrives now,
// the newest dated this hour and each older one 15 minutes before the next (the newest 672
// lie in the last 7 days), one in seven unread (15 %), one in ten HTML, subjects in Slovak
// and English, senders among 97 addresses, two in three replies of a thread (Message-IDs
// random to look at, as mail programs make them), one in five with a multipart/mixed type;
// and the account that reads it. Recent unread mail is what
// the spam pass scores, so a sync of the newest headers meets its work as a user does.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "store/accounts.hpp"

namespace tarvion::bench {

inline constexpr int kSeedMinutesApart = 15;

// "Thu, 17 Dec 2026 20:45:00 +0000" for a Unix time.
inline std::string seed_date(std::time_t at) {
  std::tm tm{};
  gmtime_r(&at, &tm);
  char buf[64];
  std::strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S +0000", &tm);
  return buf;
}

// A Message-ID's local part as mail programs make them, from the message's number: random to
// look at, so an index keyed by Message-IDs (a thread's, a message's) is written where real
// mail writes it, all over the index, not at its end as numbers in order would be.
inline std::string scrambled(uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  x ^= x >> 31;
  char b[20];
  std::snprintf(b, sizeof b, "%016llx", static_cast<unsigned long long>(x));
  return b;
}

// The Message-ID (without its angle brackets, as the store keeps it) of the seeded message
// numbered `n`.
inline std::string seed_message_id(uint64_t n) { return scrambled(n) + "@mail.example.test"; }

inline void seed_inbox(const std::filesystem::path& dir, int count) {
  std::filesystem::create_directories(dir);
  const char* words[] = {"faktúra", "objednávka", "stretnutie", "zmluva", "invoice", "meeting notes", "porada"};
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  for (int i = 1; i <= count; ++i) {
    const bool unread = i % 7 == 0, html = i % 10 == 3;
    char name[40];
    // The Maildir info ":2,S" marks the message read.
    std::snprintf(name, sizeof name, "%07d.eml%s", i, unread ? "" : ":2,S");
    std::ofstream f(dir / name, std::ios::binary);
    f << "From: =?UTF-8?Q?Jana_Vzorov=C3=A1?= <jana" << i % 97 << "@example.test>\n"
      << "To: tarvion@example.test\nSubject: " << words[i % 7] << " č. " << i << "\n"
      << "Date: " << seed_date(now - std::time_t{count - i} * kSeedMinutesApart * 60) << "\n"
      << "Message-ID: <" << seed_message_id(i) << ">\n"
      << (i % 3 ? "References: <" + seed_message_id(1000000000 + i / 3) + ">\n" : std::string()) << "Content-Type: "
      << (html    ? "text/html; charset=utf-8"
          : i % 5 ? "text/plain; charset=utf-8"
                  : "multipart/mixed; boundary=x")
      << "\n\n"
      << (html ? "<html><body><p>Dobrý deň, posielam <b>podklady</b> k číslu " + std::to_string(i) +
                     ".</p><p>S pozdravom, Jana</p></body></html>\n"
               : "Dobrý deň, posielam podklady k číslu " + std::to_string(i) + ".\n");
  }
}

// The peer's USER over its implicit-TLS port, from the peer's env file.
inline AccountInput peer_account(const std::map<std::string, std::string>& env) {
  AccountInput in;
  in.email = "bench@example.test";
  in.imap_host = "127.0.0.1";
  in.imap_port = static_cast<uint16_t>(std::stoi(env.at("IMAPS_PORT")));
  in.username = env.at("USER");
  in.password = env.at("PASSWORD");
  return in;
}

// The logins Dovecot's log (the peer's LOG) has recorded so far.
inline size_t dovecot_logins(const std::map<std::string, std::string>& env) {
  std::ifstream in(env.at("LOG"));
  std::string line;
  size_t n = 0;
  while (std::getline(in, line)) n += line.find("Login: user=<") != std::string::npos;
  return n;
}

}  // namespace tarvion::bench

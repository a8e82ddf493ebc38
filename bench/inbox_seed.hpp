// The Maildir seed of the sync benches: `count` messages of one INBOX, dated in November
// 2026, senders among 97 addresses, two in three replies of a thread, one in five with a
// multipart/mixed type; and the account that reads it.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "store/accounts.hpp"

namespace tarvion::bench {

inline void seed_inbox(const std::filesystem::path& dir, int count) {
  std::filesystem::create_directories(dir);
  const char* words[] = {"faktúra", "objednávka", "stretnutie", "zmluva", "rozpočet", "dodávka", "porada"};
  for (int i = 1; i <= count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "%07d.eml", i);
    std::ofstream f(dir / name, std::ios::binary);
    f << "From: =?UTF-8?Q?Jana_Vzorov=C3=A1?= <jana" << i % 97 << "@example.test>\n"
      << "To: tarvion@example.test\nSubject: " << words[i % 7] << " č. " << i << "\n"
      << "Date: " << 1 + i % 28 << " Nov 2026 " << 10 + i % 12 << ":" << 10 + i % 50 << ":00 +0100\n"
      << "Message-ID: <m" << i << "@example.test>\n"
      << (i % 3 ? "References: <root" + std::to_string(i / 3) + "@example.test>\n" : std::string())
      << "Content-Type: " << (i % 5 ? "text/plain; charset=utf-8" : "multipart/mixed; boundary=x") << "\n\n"
      << "Dobrý deň, posielam podklady k číslu " << i << ".\n";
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

}  // namespace tarvion::bench

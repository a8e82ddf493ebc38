// Opening a message again, against a real Dovecot with a large INBOX of mail as a mailbox
// holds it (reader_mail.hpp: plain notes, HTML with its text beside it, HTML naming an
// image, attachments named in other scripts, forwarded messages): the median of
// ImapMailServer::fetch_body over messages of the folder after a first opening, beside the
// floor measured in the same run: the same UID FETCH BODY[] of another message of the same
// kind, written by hand on one TLS connection kept open with the folder selected
// (raw_imap.hpp). Each opening is paired with a floor fetch right after it, so both meet the
// same load; the figure is given for all openings and for each kind.
// Goal: an opening at most 1.2x that floor. With --peek both leave the seen flag as it was:
// setting it is most of a FETCH in a large Maildir folder (Dovecot renames the message's
// file), and without it what is left is the fetch itself.
//
//   cmake --build build --target open_again_bench && build/bench/open_again_bench [MESSAGES] [OPENINGS] [--peek]
//
// Needs what the Dovecot peer needs (root, dovecot-imapd).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "bench_util.hpp"
#include "mail/imap_mail_server.hpp"
#include "raw_imap.hpp"
#include "reader_mail.hpp"
#include "tls/tls_config.hpp"
#include "vault/vault.hpp"
#include "vault/vault_backend.hpp"

namespace fs = std::filesystem;
using namespace tarvion;
using namespace tarvion::bench;

namespace {

void seed(const fs::path& dir, int count) {
  fs::create_directories(dir);
  for (int i = 1; i <= count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "%07d.eml", i);
    std::ofstream(dir / name, std::ios::binary) << reader_mail(i);
  }
}

struct Figures {
  std::vector<double> ours, floor;
};

void print(const char* what, const Figures& f) {
  const double o = median(f.ours), fl = median(f.floor);
  std::printf("  %-20s fetch_body %7.2f ms   floor %7.2f ms   %.2fx   (%zu)\n", what, o, fl, o / fl, f.ours.size());
}

}  // namespace

int main(int argc, char** argv) {
  const int messages = argc > 1 ? std::atoi(argv[1]) : 100000;
  const int openings = argc > 2 ? std::atoi(argv[2]) : 40;
  const bool peek = argc > 3 && std::string_view(argv[3]) == "--peek";
  const fs::path root = fs::temp_directory_path() / ("open-again-bench-" + std::to_string(::getpid()));
  seed(root / "seed", messages);
  Figures all, kinds[kReaderMailKinds];
  {
    DovecotPeer peer(root, root / "seed");
    if (!peer.ok()) return 1;
    auto& env = peer.env;
    vault_use_backend(std::make_shared<MemoryCredentials>());
    Account a;
    a.id = "bench";
    a.imap_host = "127.0.0.1";
    a.imap_port = static_cast<uint16_t>(std::stoi(env["IMAPS_PORT"]));
    a.imap_security = Security::ImplicitTls;
    a.username = env["USER"];
    a.auth = "heslo";
    if (!vault_set(a.id, env["PASSWORD"])) return 1;
    auto config = build_tls_config(TlsConfigKind::Imap);
    if (!config) return 1;
    RawImap raw("127.0.0.1", a.imap_port, *config);
    raw.command("r1", "LOGIN \"" + env["USER"] + "\" \"" + env["PASSWORD"] + "\"");
    raw.command("r2", "SELECT INBOX");  // Dovecot builds its index of the folder once, here
    ImapMailServer server;
    auto first = server.fetch_body(a, "INBOX", 1, false);
    if (!first) return std::fprintf(stderr, "first opening: %s\n", core_error_display(first.error()).c_str()), 1;
    for (int i = 0; i < openings; ++i) {
      // Messages spread over the folder, each opened once; the floor fetches the next
      // message of the same kind.
      const uint32_t uid = static_cast<uint32_t>(2 + (static_cast<long>(i) * 7919) % (messages - 2 - kReaderMailKinds));
      auto t = Clock::now();
      auto opened = server.fetch_body(a, "INBOX", uid, peek);
      const double o = ms_since(t);
      if (!opened) return std::fprintf(stderr, "opening: %s\n", core_error_display(opened.error()).c_str()), 1;
      const double f = raw.command("f" + std::to_string(i), "UID FETCH " + std::to_string(uid + kReaderMailKinds) +
                                                                (peek ? " (UID BODY.PEEK[])" : " (UID BODY[])"));
      for (Figures* into : {&all, &kinds[(uid - 1) % kReaderMailKinds]}) {
        into->ours.push_back(o);
        into->floor.push_back(f);
      }
    }
  }
  fs::remove_all(root);
  std::printf("opening a message again%s, INBOX of %d messages, median of %d (load %s)\n", peek ? " (peek)" : "",
              messages, openings, load_average().c_str());
  std::printf("  floor: the same UID FETCH of a message of the same kind on an open, selected connection\n");
  print("all", all);
  for (int k = 0; k < kReaderMailKinds; ++k) print(kReaderMailKindNames[k], kinds[k]);
  return 0;
}

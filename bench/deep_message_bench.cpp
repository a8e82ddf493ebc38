// Opening messages nested 150,000 deep, against a real Dovecot: MIME multiparts inside
// multiparts (a boundary of their own at each level, or one boundary for all), messages
// carried inside each other, the two alternating, and HTML of 150,000 <div> over long text.
// Each is opened as get_message opens it, its JSON answer written, beside the floor measured
// in the same run: the same opening of a plain message on the same connection. The raw
// UID FETCH of the same message on an open, selected connection is beside it too. What an
// opening keeps is forgotten before each, so every opening does the whole work.
// Goal: every opening within 400 ms, its fetch included.
//
//   cmake --build build --target deep_message_bench && build/bench/deep_message_bench [DEPTH] [RUNS]
//
// Needs what the Dovecot peer needs (root, dovecot-imapd).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "base/base64.hpp"
#include "bench_util.hpp"
#include "commands/mailbox_instance.hpp"
#include "inbox_seed.hpp"
#include "raw_imap.hpp"
#include "reading/open_message.hpp"
#include "store/accounts.hpp"
#include "store/store.hpp"
#include "tls/tls_config.hpp"
#include "vault/vault.hpp"
#include "vault/vault_backend.hpp"

namespace fs = std::filesystem;
using namespace tarvion;
using namespace tarvion::bench;

namespace {

struct Case {
  std::string name;
  std::string body;  // everything after the outer From and Subject lines
};

std::string multipart_open(const std::string& boundary) {
  return "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n--" + boundary + "\r\n";
}

constexpr const char* kLeaf = "Content-Type: text/plain; charset=utf-8\r\n\r\nDobry den, na dne.\r\n";

std::vector<Case> cases(size_t depth) {
  std::vector<Case> out;
  out.push_back({"plain message (the floor)", kLeaf});
  {
    std::string s;
    for (size_t i = 0; i < depth; ++i) s += multipart_open("b" + std::to_string(i));
    s += kLeaf;
    for (size_t i = depth; i-- > 0;) s += "--b" + std::to_string(i) + "--\r\n";
    out.push_back({"multiparts, a boundary each", std::move(s)});
  }
  {
    std::string s;
    for (size_t i = 0; i < depth; ++i) s += multipart_open("b");
    out.push_back({"multiparts, one boundary", s + kLeaf + "--b--\r\n"});
  }
  {
    std::string s;
    for (size_t i = 0; i < depth; ++i) s += "Content-Type: message/rfc822\r\n\r\nFrom: a@b.example\r\n";
    out.push_back({"carried messages", s + kLeaf});
  }
  {
    std::string s;
    for (size_t i = 0; i < depth; ++i)
      s +=
          i % 2 ? "Content-Type: message/rfc822\r\n\r\nFrom: a@b.example\r\n" : multipart_open("b" + std::to_string(i));
    s += kLeaf;
    for (size_t i = depth; i-- > 0;)
      if (i % 2 == 0) s += "--b" + std::to_string(i) + "--\r\n";
    out.push_back({"multiparts and messages in turn", std::move(s)});
  }
  {
    std::string html;
    for (size_t i = 0; i < depth; ++i) html += "<div>";
    html += std::string(750'000, 'x');
    std::string s = "Content-Type: text/html; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n\r\n";
    const std::string b64 = base64_encode(html);
    for (size_t at = 0; at < b64.size(); at += 76) s += b64.substr(at, 76) + "\r\n";
    out.push_back({"<div> in <div>, then text", std::move(s)});
  }
  return out;
}

void forget_kept(const Store& store) {
  if (!store.lock()->execute("UPDATE bodies SET kept_digest=NULL, kept_signals=NULL"))
    std::fprintf(stderr, "forget kept\n"), std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  const size_t depth = argc > 1 ? static_cast<size_t>(std::atol(argv[1])) : 150'000;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  const fs::path root = fs::temp_directory_path() / ("deep-message-bench-" + std::to_string(::getpid()));
  const std::vector<Case> all = cases(depth);
  fs::create_directories(root / "seed");
  for (size_t i = 0; i < all.size(); ++i)
    std::ofstream(root / "seed" / (std::to_string(100000 + i) + ".eml"), std::ios::binary)
        << "From: Neznamy <kto@zly.example>\r\nTo: tarvion@example.test\r\nSubject: Hlboka " << i
        << "\r\nDate: 30 Nov 2026 12:00:00 +0100\r\nMIME-Version: 1.0\r\n"
        << all[i].body;
  std::vector<std::vector<double>> opened(all.size()), raw(all.size());
  std::vector<size_t> sizes(all.size());
  {
    DovecotPeer peer(root, root / "seed");
    if (!peer.ok()) return 1;
    auto& env = peer.env;
    vault_use_backend(std::make_shared<MemoryCredentials>());
    auto store = open_store(root / "t.sqlite");
    if (!store) return 1;
    const AccountInput in = peer_account(env);
    auto account = account_insert(*store, in);
    if (!account) return 1;
    auto config = build_tls_config(TlsConfigKind::Imap);
    if (!config) return 1;
    RawImap fetch("127.0.0.1", in.imap_port, *config);
    fetch.command("r1", "LOGIN \"" + env["USER"] + "\" \"" + env["PASSWORD"] + "\"");
    fetch.command("r2", "SELECT INBOX");
    const auto ops = app::real_mailbox_ops();
    KnownSendersCache known;  // the process's, as the App keeps it
    // The session is opened and the folder selected before the first figure.
    if (auto first = open_message(*store, ops.server, account->id, "INBOX", 1, {}, {}, &known); !first)
      return std::fprintf(stderr, "get_message: %s\n", core_error_display(first.error()).c_str()), 1;
    for (int r = 0; r < runs; ++r)
      for (size_t i = 0; i < all.size(); ++i) {
        const auto uid = static_cast<uint32_t>(i + 1);
        forget_kept(*store);
        auto t = Clock::now();
        auto d = open_message(*store, ops.server, account->id, "INBOX", uid, {}, {}, &known);
        if (!d) return std::fprintf(stderr, "get_message: %s\n", core_error_display(d.error()).c_str()), 1;
        const std::string json = nlohmann::ordered_json(*d).dump();
        opened[i].push_back(ms_since(t));
        raw[i].push_back(fetch.command("f" + std::to_string(r * 100 + i),
                                       "UID FETCH " + std::to_string(uid) + " (UID BODY.PEEK[])"));
        sizes[i] = fetch.reply().size();
      }
  }
  fs::remove_all(root);
  const double floor = median(opened[0]);
  std::printf("opening messages nested %zu deep, get_message with its JSON, median of %d (load %s)\n", depth, runs,
              load_average().c_str());
  std::printf("  %-34s %10s %10s %12s %10s\n", "message", "bytes", "opening", "the floor", "raw fetch");
  for (size_t i = 0; i < all.size(); ++i) {
    const double o = median(opened[i]);
    std::printf("  %-34s %10zu %7.1f ms %10.1fx %7.1f ms%s\n", all[i].name.c_str(), sizes[i], o, o / floor,
                median(raw[i]), o > 400 ? "  OVER 400 ms" : "");
  }
  return 0;
}

// The first full contact list of a big address book against real servers: 5,000 cards
// with photos (12 kB of picture each, 86 MB of cards) in Radicale and in Xandikos, synced
// into the contacts table as dav_sync_contacts does it and then listed whole, beside the
// floor measured in the same run: one REPORT of the whole book, its bytes only counted.
// Goal: the list within 2x the floor on both servers. Median of three runs each.
//
//   build/bench/dav_book_bench [CARDS [PHOTO_BYTES]]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_util.hpp"
#include "dav/address_book_sync.hpp"
#include "dav/dav_account.hpp"
#include "dav/dav_request.hpp"
#include "dav/vcard_contacts.hpp"
#include "http/http_client.hpp"
#include "profile/profile_store.hpp"
#include "store/store.hpp"
#include "store/store_contacts.hpp"
#include "vault/vault.hpp"
#include "vault/vault_backend.hpp"

namespace fs = std::filesystem;
using namespace tarvion;
using tarvion::bench::Clock;
using tarvion::bench::median;
using tarvion::bench::ms_since;

namespace {

std::string source_dir() { return TARVION_SOURCE_DIR; }

// A peer started by its script in DIR and stopped by it when this goes.
struct Peer {
  std::string script;
  fs::path dir;
  std::map<std::string, std::string> env;
  Peer(const std::string& name, const fs::path& d) : script(source_dir() + "/scripts/peers/" + name), dir(d) {
    if (std::system((script + " start '" + dir.string() + "' >/dev/null").c_str()) == 0)
      env = tarvion::bench::read_env(dir / "env");
  }
  ~Peer() { (void)std::system((script + " stop '" + dir.string() + "' >/dev/null").c_str()); }
};

bool seed(const Peer& p, const std::string& book, const fs::path& folder, int cards, int photo) {
  const std::string cmd = source_dir() + "/bench/dav_book_seed.py '" + p.env.at("URL") + "' '" + p.env.at("USER") +
                          "' '" + p.env.at("PASSWORD") + "' '" + book + "' " + std::to_string(cards) + " " +
                          std::to_string(photo) + " '" + folder.string() + "' >/dev/null";
  // The book is made over HTTP first (no cards), then filled in the server's own storage.
  const std::string make = source_dir() + "/bench/dav_book_seed.py '" + p.env.at("URL") + "' '" + p.env.at("USER") +
                           "' '" + p.env.at("PASSWORD") + "' '" + book + "' 0 >/dev/null";
  return std::system(make.c_str()) == 0 && std::system(cmd.c_str()) == 0;
}

// One REPORT of the whole book, its body counted and dropped: what the server and the wire take.
double floor_ms(const std::string& href, const std::string& auth, size_t& bytes) {
  http::Request rq;
  rq.method = "REPORT";
  rq.url = href;
  rq.headers = {{"Authorization", auth}, {"Depth", "1"}, {"Content-Type", "application/xml; charset=utf-8"}};
  rq.body = std::string(kAddressbookQuery);
  rq.reply_limit = size_t{1} << 30;
  rq.timeout = std::chrono::minutes(10);
  bytes = 0;
  rq.on_body = [&](std::string_view piece) {
    bytes += piece.size();
    return true;
  };
  const auto t = Clock::now();
  auto reply = http::send(std::move(rq));
  const double ms = ms_since(t);
  if (!reply || reply->status != 207) std::fprintf(stderr, "floor REPORT failed\n");
  return ms;
}

void run(const char* name, const Peer& peer, const std::string& book, const fs::path& folder, const fs::path& work,
         int cards, int photo) {
  if (peer.env.empty()) {
    std::printf("%s: did not start\n", name);
    return;
  }
  const auto t_seed = Clock::now();
  if (!seed(peer, book, folder, cards, photo)) {
    std::printf("%s: seeding failed\n", name);
    return;
  }
  const double seeded = ms_since(t_seed);
  auto store = open_store(work / (std::string(name) + ".sqlite"));
  if (!store) {
    std::printf("%s: no store\n", name);
    return;
  }
  DavAccount account;
  account.id = std::string("dav-bench-") + name;
  account.name = name;
  account.username = peer.env.at("USER");
  account.carddav_url = peer.env.at("URL");
  account.addressbooks.push_back({peer.env.at("URL") + book, "Veľký adresár", true, ""});
  (void)vault_set(dav_key(account.id), peer.env.at("PASSWORD"));
  (void)update_profile(*store, [&](Profile& p) -> Result<bool> {
    p.dav.push_back(account);
    return true;
  });
  const std::string auth = basic_auth_header(peer.env.at("USER"), peer.env.at("PASSWORD"));
  std::vector<double> floors, lists;
  size_t bytes = 0, listed = 0;
  for (int i = 0; i < 3; ++i) {
    floors.push_back(floor_ms(peer.env.at("URL") + book, auth, bytes));
    const auto t = Clock::now();
    auto synced = sync_dav_contacts(*store, account.id);
    auto rows = contact_search(*store, "", static_cast<uint32_t>(cards + 10), true);
    lists.push_back(ms_since(t));
    if (!synced || !rows) {
      std::printf("%s: sync failed: %s\n", name, synced ? "" : synced.error().text.c_str());
      return;
    }
    listed = rows->size();
  }
  const double floor = median(floors), list = median(lists);
  std::printf("%s: %d cards (%.1f MB of REPORT, seeded in %.0f ms), %zu listed\n", name, cards, bytes / 1e6, seeded,
              listed);
  std::printf("%s:   first full contact list %8.0f ms\n", name, list);
  std::printf("%s:   floor, one REPORT       %8.0f ms   ratio %.2f (goal <= 2)\n", name, floor, list / floor);
}

}  // namespace

int main(int argc, char** argv) {
  const int cards = argc > 1 ? std::atoi(argv[1]) : 5000;
  const int photo = argc > 2 ? std::atoi(argv[2]) : 12000;
  vault_use_backend(std::make_shared<MemoryCredentials>());
  const fs::path root = fs::temp_directory_path() / ("tarvion-dav-book-" + std::to_string(::getpid()));
  fs::create_directories(root);
  std::printf("load %s\n", tarvion::bench::load_average().c_str());
  {
    Peer radicale("radicale", root / "radicale");
    if (!radicale.env.empty())
      run("radicale", radicale, "/" + radicale.env.at("USER") + "/velky/",
          fs::path(radicale.env.at("STORAGE")) / "collection-root" / radicale.env.at("USER") / "velky", root, cards,
          photo);
  }
  {
    Peer xandikos("xandikos", root / "xandikos");
    if (!xandikos.env.empty())
      run("xandikos", xandikos, xandikos.env.at("ADDRESSBOOKS") + "velky/",
          fs::path(xandikos.env.at("STORAGE")) / "user" / "contacts" / "velky", root, cards, photo);
  }
  std::error_code ec;
  fs::remove_all(root, ec);
  return 0;
}

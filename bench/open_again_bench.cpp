// Opening a message again, against a real Dovecot with a large INBOX of mail as a mailbox
// holds it (reader_mail.hpp: plain notes, HTML with its text beside it, HTML naming an
// image, attachments named in other scripts, forwarded messages): the median of
// ImapMailServer::fetch_body over messages of the folder after a first opening, beside the
// floor measured in the same run: the same UID FETCH BODY[] of another message of the same
// kind, written by hand on one TLS connection kept open with the folder selected
// (raw_imap.hpp). Each opening is paired with a floor fetch right after it, so both meet the
// same load; the figure is given for all openings and for each kind. Beside them, the opening
// command's whole work (open_message on a store holding the folder's headers: the fetch, its
// reading, the cleaned body kept, the seen mark, the verdict) on a message it opened once
// before, against the floor's UID FETCH BODY[] of that message right before it (which, the
// message being seen already, sets no flag either).
// Where the time beyond the floor goes: after each pair our own IMAP client, on a session of
// its own with the folder selected, fetches a third message of the kind (its reading of the
// reply beside the floor's), and the wall time of reading that message right after it came
// (parse_message_detail with the caches as a real opening leaves them) is given beside it.
// The wall time of an opening beyond the floor, by stage: when the floor's reply began to
// come, when its literal was complete and its tagged line came; the reading right after the
// FETCH as wall time, as this thread's CPU, its page faults and its switches away; and,
// after all openings, the same readings again after 1 ms asleep and after 1 ms spinning,
// which tells what the wait for the network costs the caches.
// With --round-trip MS both connections go through a relay that holds each chunk half of it
// each way (delay_proxy.hpp): a server as far as a user's, where the floor is mostly the wait.
// Goal: an opening at most 1.2x that floor. With --peek both leave the seen flag as it was:
// setting it is most of a FETCH in a large Maildir folder (Dovecot renames the message's
// file), and without it what is left is the fetch itself.
// After the openings, the CPU time of reading each kind (parse_message_detail, this thread's
// clock, the median of rounds over the kind's messages) is given beside that kind's floor
// and beside GMime's own reading of the same bytes (the part tree made and freed, nothing
// read from it). With --parse-only no server is started and only those figures are given,
// for a profiler.
//
//   cmake --build build --target open_again_bench && build/bench/open_again_bench [MESSAGES] [OPENINGS] [--peek]
//       [--round-trip MS]
//   build/bench/open_again_bench --parse-only [ROUNDS]
//
// Needs what the Dovecot peer needs (root, dovecot-imapd).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gmime/gmime.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include "analysis/gmime_setup.hpp"
#include "analysis/sprava.hpp"
#include "bench_util.hpp"
#include "delay_proxy.hpp"
#include "mail/imap_attachments.hpp"
#include "mail/imap_client.hpp"
#include "mail/imap_mail_server.hpp"
#include "raw_imap.hpp"
#include "reading/open_message.hpp"
#include "store/accounts.hpp"
#include "store/store.hpp"
#include "store/store_messages.hpp"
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
  std::vector<double> slept, spun, ours, floor, first_bytes, reads, literal, client, parse, parse_cpu, faults, switches;
  // open_message of a message opened once before, and the floor's UID FETCH BODY[] of it (it
  // sets no flag: the message is seen already), right before.
  std::vector<double> command, command_floor;
};

void print(const char* what, const Figures& f) {
  const double o = median(f.ours), fl = median(f.floor);
  std::printf("  %-20s fetch_body %7.2f ms   floor %7.2f ms   %.2fx   (%zu)\n", what, o, fl, o / fl, f.ours.size());
  std::printf(
      "  %-20s   the opening command's work (open_message), opened again: %.2f ms, floor %.2f ms (its message's "
      "UID FETCH BODY[]), %.2fx\n",
      "", median(f.command), median(f.command_floor), median(f.command) / median(f.command_floor));
  std::printf("  %-20s   our client's FETCH %.2fx the floor, reading it after %.3f ms\n", "", median(f.client) / fl,
              median(f.parse));
  std::printf(
      "  %-20s   the floor's first bytes after %.3f ms, its literal complete after %.3f ms (%.0f reads),"
      " its tagged line %.3f ms later\n",
      "", median(f.first_bytes), median(f.literal), median(f.reads), fl - median(f.literal));
  std::printf("  %-20s   the same parse after a 1 ms sleep %.3f ms, after 1 ms of spinning %.3f ms\n", "",
              median(f.slept), median(f.spun));
  std::printf("  %-20s   of which CPU %.3f ms, %.0f minor faults, %.0f switches away\n", "", median(f.parse_cpu),
              median(f.faults), median(f.switches));
}

double thread_cpu_us() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

// This thread's minor page faults and involuntary context switches so far.
struct ThreadCounts {
  double faults, switches;
};
ThreadCounts thread_counts() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return {static_cast<double>(u.ru_minflt), static_cast<double>(u.ru_nivcsw)};
}

// GMime's reading alone: the part tree of the bytes made and freed.
void gmime_only(const std::string& raw) {
  GMimeStream* stream = g_mime_stream_mem_new_with_buffer(raw.data(), raw.size());
  GMimeParser* parser = g_mime_parser_new_with_stream(stream);
  GMimeObject* part = g_mime_parser_construct_part(parser, nullptr);
  if (part) g_object_unref(part);
  g_object_unref(parser);
  g_object_unref(stream);
}

// Microseconds of this thread's CPU per message of each kind: the median of `rounds` passes
// over `per_kind` messages of the kind.
template <typename Read>
std::vector<double> cpu_per_kind(int per_kind, int rounds, Read read) {
  std::vector<double> out;
  for (int k = 0; k < kReaderMailKinds; ++k) {
    std::vector<std::string> mail;
    for (int n = 0; n < per_kind; ++n) mail.push_back(reader_mail(1 + k + n * kReaderMailKinds));
    std::vector<double> passes;
    for (int r = 0; r < rounds; ++r) {
      const double t = thread_cpu_us();
      for (const auto& m : mail) read(m);
      passes.push_back((thread_cpu_us() - t) / per_kind);
    }
    out.push_back(median(passes));
  }
  return out;
}

void print_parse_cpu(int rounds, const Figures* kinds) {
  ensure_gmime();
  const TrustedServers trusted;
  const auto parse = cpu_per_kind(200, rounds, [&](const std::string& m) {
    MessageDetail d = parse_message_detail(1, m, trusted);
    if (d.subject.empty()) std::abort();  // every message of the corpus has one
  });
  const auto bare = cpu_per_kind(200, rounds, gmime_only);
  std::printf("CPU per parse (this thread's clock, median of %d passes over 200 messages of each kind)\n", rounds);
  for (int k = 0; k < kReaderMailKinds; ++k) {
    std::printf("  %-20s parse %7.1f us   GMime alone %7.1f us", kReaderMailKindNames[k], parse[k], bare[k]);
    if (kinds) std::printf("   %.2f of the floor", parse[k] / 1000 / median(kinds[k].floor));
    std::printf("\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string_view(argv[1]) == "--parse-only") {
    print_parse_cpu(argc > 2 ? std::atoi(argv[2]) : 9, nullptr);
    return 0;
  }
  const int messages = argc > 1 ? std::atoi(argv[1]) : 100000;
  const int openings = argc > 2 ? std::atoi(argv[2]) : 40;
  bool peek = false;
  int round_trip = 0;
  for (int i = 3; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--peek") peek = true;
    if (std::string_view(argv[i]) == "--round-trip" && i + 1 < argc) round_trip = std::atoi(argv[++i]);
  }
  const fs::path root = fs::temp_directory_path() / ("open-again-bench-" + std::to_string(::getpid()));
  seed(root / "seed", messages);
  Figures all, kinds[kReaderMailKinds];
  std::vector<std::pair<uint32_t, std::string>> fetched[kReaderMailKinds];  // what our client fetched, by kind
  const TrustedServers trusted;
  {
    DovecotPeer peer(root, root / "seed");
    if (!peer.ok()) return 1;
    auto& env = peer.env;
    std::optional<DelayProxy> relay;
    if (round_trip > 0) {
      relay.emplace(static_cast<uint16_t>(std::stoi(env["IMAPS_PORT"])), std::chrono::milliseconds(round_trip / 2));
      env["IMAPS_PORT"] = std::to_string(relay->port());
    }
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
    auto client = imap_open_folder(a, "INBOX", nullptr, kImapTimeouts);
    if (!client) return std::fprintf(stderr, "client: %s\n", core_error_display(client.error()).c_str()), 1;
    ImapMailServer server;
    auto first = server.fetch_body(a, "INBOX", 1, false);
    if (!first) return std::fprintf(stderr, "first opening: %s\n", core_error_display(first.error()).c_str()), 1;
    // The opening command's whole work (open_message): the same fetch and reading, then the
    // cleaned body kept, the cached header marked seen and the verdict, on a store of its own
    // that holds the messages' headers as a sync leaves them.
    auto store = open_store(root / "store.sqlite");
    if (!store) return 1;
    auto no_filler = store->hold_filler();  // its index of these headers is no part of an opening
    AccountInput input;
    input.email = "bench@example.test";
    input.imap_host = a.imap_host;
    input.imap_port = a.imap_port;
    input.username = env["USER"];
    input.password = env["PASSWORD"];
    auto stored = account_insert(*store, input);
    if (!stored) return 1;
    {
      std::vector<MessageSummary> headers;
      for (int uid = 1; uid <= messages; ++uid) {
        MessageSummary m;
        m.uid = static_cast<uint32_t>(uid);
        m.date = "2026-12-01T08:00:00Z";
        m.subject = "Správa " + std::to_string(uid);
        headers.push_back(std::move(m));
      }
      if (!upsert_headers(*store, stored->id, "INBOX", headers)) return 1;
    }
    KnownSendersCache known;
    const auto open_command = [&](uint32_t uid) {
      auto d = open_message(*store, server, stored->id, "INBOX", uid, {}, {}, &known);
      if (!d) std::fprintf(stderr, "open_message: %s\n", core_error_display(d.error()).c_str()), std::exit(1);
    };
    open_command(1);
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
      const double literal = raw.before_tagged_ms();
      const uint32_t third = uid + 2 * kReaderMailKinds <= static_cast<uint32_t>(messages) ? uid + 2 * kReaderMailKinds
                                                                                           : uid - kReaderMailKinds;
      imap_renew_deadline(*client);
      t = Clock::now();
      auto got = imap::imap_uid_fetch(*client, std::to_string(third), peek ? "(UID BODY.PEEK[])" : "(UID BODY[])");
      const double c = ms_since(t);
      const imap::FetchRecord* rec = got ? fetched_message_record(*got, third) : nullptr;
      if (!rec || !rec->body()) return std::fprintf(stderr, "client FETCH of %u failed\n", third), 1;
      const ThreadCounts before = thread_counts();
      const double cpu = thread_cpu_us();
      t = Clock::now();
      if (parse_message_detail(third, *rec->body(), trusted).subject.empty()) std::abort();
      const double p = ms_since(t);
      const double p_cpu = (thread_cpu_us() - cpu) / 1000;
      const ThreadCounts after = thread_counts();
      fetched[(uid - 1) % kReaderMailKinds].emplace_back(third, *rec->body());
      // A message of the kind opened once by the command, then timed opened again.
      const uint32_t fourth = third + kReaderMailKinds <= static_cast<uint32_t>(messages) ? third + kReaderMailKinds
                                                                                          : uid - 2 * kReaderMailKinds;
      open_command(fourth);
      const double whole_floor =
          raw.command("g" + std::to_string(i), "UID FETCH " + std::to_string(fourth) + " (UID BODY[])");
      t = Clock::now();
      open_command(fourth);
      const double whole = ms_since(t);
      for (Figures* into : {&all, &kinds[(uid - 1) % kReaderMailKinds]}) {
        into->ours.push_back(o);
        into->command.push_back(whole);
        into->command_floor.push_back(whole_floor);
        into->floor.push_back(f);
        into->literal.push_back(literal);
        into->first_bytes.push_back(raw.first_read_ms());
        into->reads.push_back(static_cast<double>(raw.read_count()));
        into->client.push_back(c);
        into->parse.push_back(p);
        into->parse_cpu.push_back(p_cpu);
        into->faults.push_back(after.faults - before.faults);
        into->switches.push_back(after.switches - before.switches);
      }
    }
  }
  // The same bytes read again after the thread slept and after it kept its core busy, apart
  // from the openings so that neither changes what they meet.
  for (int k = 0; k < kReaderMailKinds; ++k)
    for (const auto& [uid, body] : fetched[k]) {
      auto timed_parse = [&, &uid = uid, &body = body] {
        const auto t = Clock::now();
        if (parse_message_detail(uid, body, trusted).subject.empty()) std::abort();
        return ms_since(t);
      };
      ::usleep(1000);
      const double slept = timed_parse();
      for (const auto t = Clock::now(); ms_since(t) < 1.0;) {
      }
      const double spun = timed_parse();
      for (Figures* into : {&all, &kinds[k]}) {
        into->slept.push_back(slept);
        into->spun.push_back(spun);
      }
    }
  fs::remove_all(root);
  const std::string over =
      round_trip > 0 ? "through a relay of " + std::to_string(round_trip) + " ms round trip" : "on loopback";
  std::printf("opening a message again%s, INBOX of %d messages, median of %d, %s (load %s)\n", peek ? " (peek)" : "",
              messages, openings, over.c_str(), load_average().c_str());
  std::printf("  floor: the same UID FETCH of a message of the same kind on an open, selected connection\n");
  print("all", all);
  for (int k = 0; k < kReaderMailKinds; ++k) print(kReaderMailKindNames[k], kinds[k]);
  print_parse_cpu(9, kinds);
  return 0;
}

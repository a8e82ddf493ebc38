/*
 * Carries an update from manifest to replaced program file in three steps: check_for_update reads
 * the manifest, download_verified fetches the package and checks its signature, and
 * install_program swaps it in. The commands tie these together through one shared UpdaterState: a
 * check stores what it found under a new rid, a download looks that rid up and records the
 * verified file, and an install takes that file. The steps must therefore run in this order with
 * the same rid.
 */
#include "shell/updater.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "app.hpp"
#include "http/http_client.hpp"
#include "shell/config.hpp"
#include "shell/minisign.hpp"
#include "tls/tls_config.hpp"

#ifndef TARVION_UPDATE_PUBKEY
#define TARVION_UPDATE_PUBKEY ""
#endif

namespace tarvion::shell {

namespace fs = std::filesystem;
using app::Answer;
using app::Invocation;
using app::Run;

namespace {

constexpr std::string_view kEvent = "tarvion://updater";
// Reply limits in bytes: 512 MiB for the package and 1 MiB for the manifest.
constexpr size_t kPackageLimit = size_t{512} << 20;
constexpr size_t kManifestLimit = size_t{1} << 20;

std::string platform_key() {
#if defined(__aarch64__)
  return "linux-aarch64";
#else
  return "linux-x86_64";
#endif
}

// "v0.21.0-rc1" gives {0, 21, 0}. An empty piece, as in "1..2" or an empty string, makes the whole
// version unreadable.
std::optional<std::vector<long>> version_parts(std::string_view v) {
  if (v.starts_with('v')) v.remove_prefix(1);
  if (auto dash = v.find_first_of("-+"); dash != std::string_view::npos) v = v.substr(0, dash);
  std::vector<long> parts;
  while (true) {
    size_t dot = v.find('.');
    std::string_view piece = v.substr(0, dot);
    long n = 0;
    auto [p, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), n);
    // from_chars stops quietly at the first character that is no digit, so the end is compared
    // too: "21a" is refused, not read as 21. A number too large for long is refused through ec.
    if (piece.empty() || ec != std::errc() || p != piece.data() + piece.size()) return std::nullopt;
    parts.push_back(n);
    if (dot == std::string_view::npos) break;
    v.remove_prefix(dot + 1);
  }
  return parts;
}

// A missing key and a value that is no string both read as empty, so callers need only one test
// for absence.
std::string text_of(const json::Value& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Out of reach for now, under a row of its own, so the window may offer the check again.
CoreError http_failure(const http::Failure& f) {
  if (f.kind == http::FailureKind::TimedOut) return filled_error(CoreErrorKind::Other, ErrorId::UpdateServerSilent);
  return filled_error(CoreErrorKind::Other, ErrorId::UpdateServerUnreachable, {http::failure_words(f)});
}

// An https endpoint holds the package to https as well; an endpoint with any other scheme lets the
// package come over either.
bool same_scheme_rule(const std::string& endpoint, std::string_view url) {
  if (endpoint.starts_with("https://")) return url.starts_with("https://");
  return url.starts_with("https://") || url.starts_with("http://");
}

// What a check found, kept for the download that follows it.
struct UpdaterState {
  // Guards all the members below, as the commands run asynchronously. It is held only around
  // access to them, never during a request or an install.
  std::mutex mutex;
  int next_rid = 1;
  std::map<int, UpdateInfo> checked;
  std::map<int, fs::path> downloaded;
};

std::expected<std::pair<int, UpdateInfo>, app::Failure> checked_update(UpdaterState& st, Invocation& inv) {
  auto rid = inv.args.required<int>("rid");
  if (!rid) return std::unexpected(rid.error());
  std::lock_guard lock(st.mutex);
  auto it = st.checked.find(*rid);
  if (it == st.checked.end()) return app::refuse_filled(ErrorId::UpdateNotFound);
  // Returned as a copy, so the download can work on it after the lock is released.
  return std::pair{*rid, it->second};
}

// A step's failure as its own row (or its place's) tells it; one that would fall to the
// catch-all is the update's failure, with its words quoted.
std::unexpected<app::Failure> update_refused(const CoreError& e) {
  if (core_error_id(e) == ErrorId::Failed) return std::unexpected(app::failure_from(ErrorId::UpdateFailed, e.text));
  return app::failed(e);
}

Answer download_step(UpdaterState& st, Invocation& inv, int rid, const UpdateInfo& info) {
  fs::path program = own_program();
  if (!self_update_possible(program)) return app::refuse_filled(ErrorId::UpdateBySystem);
  // For /opt/x/tarvion this is /opt/x/.tarvion.stiahnute. Staying in the program's own directory
  // matters, because the rename in install_program cannot cross file systems.
  fs::path dest = program.parent_path() / ("." + program.filename().string() + ".stiahnute");
  app::EventBus& bus = inv.app.events;
  DownloadEvents ev;
  ev.started = [&bus](std::optional<uint64_t> len) {
    bus.emit(kEvent, {{"event", "Started"}, {"data", {{"contentLength", len ? json::Value(*len) : json::Value()}}}});
  };
  ev.progress = [&bus](uint64_t n) { bus.emit(kEvent, {{"event", "Progress"}, {"data", {{"chunkLength", n}}}}); };
  ev.finished = [&bus] { bus.emit(kEvent, {{"event", "Finished"}}); };
  // The rid is recorded below only after the signature has been verified, so install_step finds no
  // entry for a download that failed.
  if (auto s = download_verified(updater_settings(), info, dest, ev); !s) return update_refused(s.error());
  std::lock_guard lock(st.mutex);
  st.downloaded[rid] = dest;
  return json::Value();
}

Answer install_step(UpdaterState& st, int rid) {
  fs::path file;
  {
    std::lock_guard lock(st.mutex);
    auto it = st.downloaded.find(rid);
    if (it == st.downloaded.end()) return app::refuse_filled(ErrorId::UpdateNotDownloaded);
    file = it->second;
    // Taken out before the install is tried: a second install with this rid is refused, and after
    // a failed one the package must be downloaded again.
    st.downloaded.erase(it);
  }
  if (auto s = install_program(file, own_program()); !s) return update_refused(s.error());
  return json::Value();
}

}  // namespace

UpdaterSettings updater_settings() {
  UpdaterSettings s{"https://" + std::string(kUpdateHost) + "/aktualizacie/latest.json", TARVION_UPDATE_PUBKEY};
  // A variable that is set but empty counts as unset, so the built-in value stays.
  if (const char* e = std::getenv("TARVION_UPDATE_ENDPOINT"); e && *e) s.endpoint = e;
  if (const char* k = std::getenv("TARVION_UPDATE_PUBKEY"); k && *k) s.public_key = k;
  return s;
}

std::optional<int> compare_versions(std::string_view a, std::string_view b) {
  auto pa = version_parts(a), pb = version_parts(b);
  if (!pa || !pb) return std::nullopt;
  // The shorter version is padded with zeros, so "1.2" equals "1.2.0". The parts then compare as
  // numbers from the left, which puts 0.10.0 above 0.9.0.
  pa->resize(std::max(pa->size(), pb->size()));
  pb->resize(pa->size());
  return *pa < *pb ? -1 : *pa == *pb ? 0 : 1;
}

// An empty optional means there is nothing to offer: a 204 or 404 reply, a version no newer than
// `current`, or no entry for this platform. An error means the check itself could not be
// completed.
Result<std::optional<UpdateInfo>> check_for_update(const UpdaterSettings& settings, std::string_view current,
                                                   std::chrono::milliseconds timeout) {
  auto tls = default_tls_client_config();
  if (!tls) return fail(tls.error());
  http::Request rq;
  rq.url = settings.endpoint;
  // The request only borrows the configuration, so `tls` has to live until send returns.
  rq.tls = &*tls;
  rq.user_agent = "Tarvion/" + std::string(kVersion);
  rq.headers.push_back({"Accept", "application/json"});
  rq.timeout = timeout;
  rq.connect_timeout = timeout;
  rq.reply_limit = kManifestLimit;
  auto reply = http::send(std::move(rq));
  if (!reply) return fail(http_failure(reply.error()));
  if (reply->status == 204 || reply->status == 404) return std::optional<UpdateInfo>();
  if (reply->status != 200)
    return fail(filled_error(CoreErrorKind::Other, ErrorId::UpdateServerStatus, {std::to_string(reply->status)}));
  // With exceptions turned off, broken JSON gives a discarded value, which is not an object and so
  // fails the test below.
  auto manifest = json::Value::parse(reply->body, nullptr, false);
  if (!manifest.is_object() || !manifest.contains("version"))
    return fail(filled_error(CoreErrorKind::Parse, ErrorId::UpdateListUnreadable));
  UpdateInfo info;
  info.version = text_of(manifest, "version");
  auto order = compare_versions(info.version, current);
  if (!order) return fail(filled_error(CoreErrorKind::Parse, ErrorId::UpdateVersionUnreadable));
  if (*order <= 0) return std::optional<UpdateInfo>();
  info.date = text_of(manifest, "pub_date");
  info.notes = text_of(manifest, "notes");
  // Without a "platforms" object the manifest itself is the target, which covers the form with
  // "url" and "signature" at the top level.
  const json::Value* target = &manifest;
  if (auto p = manifest.find("platforms"); p != manifest.end() && p->is_object()) {
    auto mine = p->find(platform_key());
    if (mine == p->end() || !mine->is_object()) return std::optional<UpdateInfo>();  // nothing for this system
    target = &*mine;
  }
  info.url = text_of(*target, "url");
  info.signature = text_of(*target, "signature");
  if (info.url.empty() || info.signature.empty())
    return fail(filled_error(CoreErrorKind::Parse, ErrorId::UpdateListIncomplete));
  // Moved last, because `target` points into the manifest until the URL and signature have been
  // copied out.
  info.raw = std::move(manifest);
  return std::optional<UpdateInfo>(std::move(info));
}

Status download_verified(const UpdaterSettings& settings, const UpdateInfo& info, const fs::path& dest,
                         const DownloadEvents& events) {
  // Tested before any request: without a key no package could be verified, so none is fetched.
  if (settings.public_key.empty()) return fail(filled_error(CoreErrorKind::Other, ErrorId::UpdateNoKey));
  auto tls = default_tls_client_config();
  if (!tls) return fail(tls.error());
  auto base = [&](std::string method) {
    http::Request rq;
    rq.method = std::move(method);
    rq.url = info.url;
    rq.tls = &*tls;
    rq.user_agent = "Tarvion/" + std::string(kVersion);
    rq.allowed = [&](std::string_view url) { return same_scheme_rule(settings.endpoint, url); };
    rq.timeout = std::chrono::hours(1);
    rq.stall_timeout = std::chrono::seconds(60);
    rq.reply_limit = kPackageLimit;
    return rq;
  };
  // The size comes from a HEAD first: the body is streamed and its headers arrive with it.
  std::optional<uint64_t> length;
  // A failed HEAD does not stop the download. The length then stays unknown, and the Started event
  // carries null.
  if (auto head = http::send(base("HEAD")); head && head->status == 200)
    if (auto* h = http::find_header(head->headers, "Content-Length")) {
      uint64_t n = 0;
      if (std::from_chars(h->value.data(), h->value.data() + h->value.size(), n).ec == std::errc()) length = n;
    }
  if (events.started) events.started(length);

  std::error_code ec;
  fs::remove(dest, ec);
  auto refuse = [&](CoreError e) -> Status {
    fs::remove(dest, ec);
    return fail(std::move(e));
  };
  {
    std::ofstream out(dest, std::ios::binary | std::ios::trunc);
    if (!out) return fail(filled_error(CoreErrorKind::Other, ErrorId::UpdateUnsavable));
    auto rq = base("GET");
    rq.on_body = [&](std::string_view piece) {
      out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
      if (events.progress) events.progress(piece.size());
      return bool(out);
    };
    auto reply = http::send(std::move(rq));
    // Closing flushes what is still buffered, so a write that fails this late still shows in the
    // test of `out` below. It also has to come before the signature check, which reads the file
    // from disk.
    out.close();
    if (!reply) return refuse(filled_error(CoreErrorKind::Other, ErrorId::UpdateDownloadFailed, {http::failure_words(reply.error())}));
    if (reply->status != 200)
      return refuse(filled_error(CoreErrorKind::Other, ErrorId::UpdateServerStatus, {std::to_string(reply->status)}));
    if (!out) return refuse(filled_error(CoreErrorKind::Other, ErrorId::UpdateUnsavable));
  }
  // Sent once the bytes are on disk but before the signature is checked, so a refusal can still
  // follow a Finished event.
  if (events.finished) events.finished();
  if (auto ok = verify_minisign(settings.public_key, info.signature, dest); !ok) return refuse(ok.error());
  return {};
}

// Checks no signature itself: `verified` must come from a successful download_verified and lie on
// the same file system as `program`.
Status install_program(const fs::path& verified, const fs::path& program) {
  std::error_code ec;
  // The download was created as an ordinary file without the execute bit. Setting it before the
  // rename means the program's path never names a file that cannot be run.
  if (::chmod(verified.c_str(), 0755) != 0)
    return fail(filled_error(CoreErrorKind::Other, ErrorId::PackageUnopenable, {}, os_io_error(errno).text));
  fs::path old = program;
  old += ".old";
  // A hard link cannot be made over an existing name, so a leftover .old file has to go first.
  fs::remove(old, ec);
  fs::create_hard_link(program, old, ec);
  // Where the file system refuses hard links, a copy serves instead; its success clears `ec`, so
  // the next test sees only the final outcome.
  if (ec) fs::copy_file(program, old, fs::copy_options::overwrite_existing, ec);
  if (ec) return fail(filled_error(CoreErrorKind::Other, ErrorId::OldProgramKept, {}, ec.message()));
  // The rename swaps the name in one step, so the path leads to either the old file or the new
  // one. The running process keeps the old file open.
  if (::rename(verified.c_str(), program.c_str()) != 0) {
    // Saved first, because removing the .old file may change errno.
    int err = errno;
    fs::remove(old, ec);
    return fail(filled_error(CoreErrorKind::Other, ErrorId::UpdateUnsavable, {}, os_io_error(err).text));
  }
  return {};
}

bool self_update_possible(const fs::path& program) {
  std::error_code ec;
  if (program.empty() || !fs::is_regular_file(program, ec)) return false;
  std::string p = program.string();
  if (p.starts_with("/usr/") || p.starts_with("/bin/") || p.starts_with("/sbin/")) return false;
  // The directory must be writable too, since the download, the .old file and the rename all
  // change its entries.
  return ::access(p.c_str(), W_OK) == 0 && ::access(program.parent_path().c_str(), W_OK) == 0;
}

fs::path own_program() {
  std::error_code ec;
  std::string p = fs::read_symlink("/proc/self/exe", ec).string();
  // An empty path makes self_update_possible answer false, so a download is refused when the
  // program cannot find itself.
  if (ec) return {};
  constexpr std::string_view mark = " (deleted)";
  // After an install in this same run the kernel marks the replaced file as deleted; without the
  // mark, the path is the one the new program now has.
  if (p.ends_with(mark)) p.resize(p.size() - mark.size());
  return p;
}

void register_updater(app::CommandTable& t) {
  // The old program is kept until the new one runs: that is now.
  std::error_code ec;
  if (fs::path self = own_program(); !self.empty()) fs::remove(fs::path(self.string() + ".old"), ec);

  // Each command's closure holds a share, so the state lives as long as any of them stays
  // registered.
  auto st = std::make_shared<UpdaterState>();
  t.add("plugin:updater|check", Run::Async, [st](Invocation& inv) -> Answer {
    auto timeout = inv.args.optional<int64_t>("timeout");
    if (!timeout) return std::unexpected(timeout.error());
    // In milliseconds, 30 seconds when the caller gives none; it limits both connecting and the
    // whole request.
    auto found = check_for_update(updater_settings(), kVersion, std::chrono::milliseconds(timeout->value_or(30'000)));
    if (!found) return update_refused(found.error());
    if (!*found) return json::Value();
    std::lock_guard lock(st->mutex);
    // Each check that finds an update gets a new rid, and earlier ones stay usable for a download.
    int rid = st->next_rid++;
    const UpdateInfo& u = **found;
    st->checked[rid] = u;
    return json::Value{{"rid", rid}, {"currentVersion", kVersion}, {"version", u.version},
                       {"date", u.date.empty() ? json::Value() : json::Value(u.date)},
                       {"body", u.notes}, {"rawJson", u.raw}};
  });
  t.add("plugin:updater|download", Run::Async, [st](Invocation& inv) -> Answer {
    auto u = checked_update(*st, inv);
    if (!u) return std::unexpected(u.error());
    return download_step(*st, inv, u->first, u->second);
  });
  t.add("plugin:updater|install", Run::Async, [st](Invocation& inv) -> Answer {
    auto rid = inv.args.required<int>("rid");
    if (!rid) return std::unexpected(rid.error());
    return install_step(*st, *rid);
  });
  t.add("plugin:updater|download_and_install", Run::Async, [st](Invocation& inv) -> Answer {
    auto u = checked_update(*st, inv);
    if (!u) return std::unexpected(u.error());
    // A successful download has just recorded the file under this rid, which is where install_step
    // looks for it.
    if (auto d = download_step(*st, inv, u->first, u->second); !d) return d;
    return install_step(*st, u->first);
  });
}

}  // namespace tarvion::shell

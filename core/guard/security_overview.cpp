#include "guard/security_overview.hpp"

#include <set>
#include <system_error>
#include <thread>

#include "base/ascii.hpp"
#include "base/unicode_text.hpp"
#include "profile/profile_store.hpp"
#include "tls/curl_url.hpp"

namespace tarvion {

namespace {

constexpr const char* kOwnGroup = "Naše servery";
constexpr const char* kMailGroup = "Pošta";
constexpr const char* kDavGroup = "Kontakty a kalendáre";

ProbeTarget target(const char* skupina, std::string nazov, HostPort at, ProbeKind kind,
                   ProbeEntry entry = ProbeEntry::Tls) {
  return {skupina, std::move(nazov), std::move(at.host), at.port, kind, entry};
}

ProbeEntry mail_entry(Security security, ProbeEntry starttls) {
  return security == Security::Starttls ? starttls : ProbeEntry::Tls;
}

// A DAV server as the DAV client (libcurl) reaches it: an http:// address is plain HTTP,
// on port 80 unless the address names one; an address written without a scheme is https.
// A user name or password still stored in an address never reaches the row.
std::optional<ProbeTarget> dav_target(const DavAccount& d, std::string_view url) {
  auto at = curl_url_origin(trim_white(url), true);
  if (!at) return std::nullopt;
  ProbeEntry entry = at->scheme == "http" ? ProbeEntry::Plain : ProbeEntry::Tls;
  return target(kDavGroup, d.name, {at->host, at->port}, ProbeKind::OtherServer, entry);
}

// Adds the target unless its key ("i", "s" or "d" and host:port, the host as stored)
// was seen before.
void add_once(std::vector<ProbeTarget>& out, std::set<std::string>& seen, char prefix, ProbeTarget t) {
  std::string key = prefix + t.host + ":" + std::to_string(t.port);
  if (seen.insert(std::move(key)).second) out.push_back(std::move(t));
}

}  // namespace

std::vector<ProbeTarget> security_targets(const OwnServices& own, std::span<const Account> accounts,
                                          const Profile& profile) {
  std::vector<ProbeTarget> out;
  // Our own services are always listed, even when their build setting gives no host:
  // such a row then fails like an unreachable server.
  auto own_at = [](const std::string& address) { return split_url_host_port(address).value_or(HostPort{"", 443}); };
  out.push_back(target(kOwnGroup, "Profil všade (synchronizácia)", own_at(own.sync_server), ProbeKind::OwnService));
  out.push_back(target(kOwnGroup, "Aktualizácie", own_at(own.update_host), ProbeKind::OwnService));
  if (!profile.kabrix.url.empty()) {
    if (auto at = split_url_host_port(profile.kabrix.url))
      out.push_back(target(kOwnGroup, "Kabrix", *at, ProbeKind::OwnService));
  }
  std::set<std::string> seen;
  for (const Account& a : accounts) {
    add_once(out, seen, 'i',
             target(kMailGroup, "Prijímanie (IMAP) · " + a.email, {a.imap_host, a.imap_port}, ProbeKind::ImapServer,
                    mail_entry(a.imap_security, ProbeEntry::ImapStarttls)));
    add_once(out, seen, 's',
             target(kMailGroup, "Odosielanie (SMTP) · " + a.email, {a.smtp_host, a.smtp_port}, ProbeKind::SmtpServer,
                    mail_entry(a.smtp_security, ProbeEntry::SmtpStarttls)));
  }
  for (const DavAccount& d : profile.dav) {
    for (const std::string* url : {&d.carddav_url, &d.caldav_url}) {
      if (auto t = dav_target(d, *url)) add_once(out, seen, 'd', std::move(*t));
    }
  }
  return out;
}

std::vector<SecurityRow> probe_targets(std::span<const ProbeTarget> targets, const ProbeThreadBody& body) {
  std::vector<SecurityRow> rows(targets.size());
  {
    std::vector<std::jthread> threads;
    threads.reserve(targets.size());
    for (size_t i = 0; i < targets.size(); ++i) {
      try {
        threads.emplace_back([&rows, &targets, &body, i] { rows[i] = body(targets[i]); });
      } catch (const std::system_error& e) {
        // No thread to spare: this one row says so, the others go on.
        rows[i] = security_row(targets[i], "chyba", "Nepodarilo sa overiť", e.what());
      }
    }
    for (auto& t : threads) t.join();  // in the order they were started
  }
  return rows;
}

Result<std::vector<SecurityRow>> zabezpecenie_prehlad(const Store& store, const OwnServices& own) {
  auto profile = load_profile(store);
  if (!profile) return fail(profile.error());
  auto accounts = account_list(store);
  if (!accounts) return fail(accounts.error());
  return probe_targets(security_targets(own, *accounts, *profile));
}

}  // namespace tarvion

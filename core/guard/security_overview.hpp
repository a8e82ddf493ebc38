// The security overview: every server the program talks to, judged at the same time.
// The targets come in a fixed order (our own services, then each account's IMAP and
// SMTP server, then each DAV account's CardDAV and CalDAV server); repeats of one mail
// or DAV server give no further row. Every target is judged on its own thread, all of
// them started before any is waited for, so one call lasts about as long as its
// slowest probe; the rows come back in the order of the targets.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "base/core_error.hpp"
#include "profile/profile.hpp"
#include "store/accounts.hpp"
#include "store/store.hpp"
#include "tls/tls_probe.hpp"

namespace tarvion {

// Where our own services live: build settings, which tests point elsewhere.
struct OwnServices {
  std::string sync_server;  // the default sync server's address ("https://host")
  std::string update_host;  // the host of the update endpoint
};

std::vector<ProbeTarget> security_targets(const OwnServices& own, std::span<const Account> accounts,
                                          const Profile& profile);

using ProbeThreadBody = std::function<SecurityRow(const ProbeTarget&)>;

// One thread per target; the rows in target order.
std::vector<SecurityRow> probe_targets(std::span<const ProbeTarget> targets,
                                       const ProbeThreadBody& body = probe_thread_main);

// The command's work: the profile and the accounts from the store, then the probes.
Result<std::vector<SecurityRow>> zabezpecenie_prehlad(const Store& store, const OwnServices& own);

}  // namespace tarvion

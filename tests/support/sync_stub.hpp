// The sync-server stand-in (tests/stubs/sync_stub.py, started through scripts/peers/sync-stub):
// one record per e-mail, canned replies, the recorded requests, and the records themselves.
#pragma once

#include <map>
#include <string>

#include "support/stub_control.hpp"

namespace tarvion::testing {

struct SyncRecord {
  std::string token;
  std::string updated_at;
  std::string blob;
  std::string device;
};

class SyncStub : public StubPeer {
 public:
  SyncStub() : StubPeer("sync-stub") {}

  std::map<std::string, SyncRecord> records();  // by e-mail
  void plant(const std::string& email, const SyncRecord& r);
  // The next `times` requests of this method wait `seconds` and are then answered as
  // always: a slow server.
  void slow(const std::string& method, double seconds, int times = 1);
};

}  // namespace tarvion::testing

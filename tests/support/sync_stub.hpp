// The sync-server stand-in (tests/stubs/sync_stub.py, started through scripts/peers/sync-stub):
// one record per e-mail, canned replies, the recorded requests, and the records themselves.
#pragma once

#include <map>
#include <string>

#include "support/stub_control.hpp"

namespace tarvion {
// sync/sync_keys.hpp; declared here because the support library is built without the core,
// which every test that makes a SyncStub links.
void sync_iterations_for_tests(unsigned iterations);
}  // namespace tarvion

namespace tarvion::testing {

struct SyncRecord {
  std::string token;
  std::string updated_at;
  std::string blob;
  std::string device;
};

// While a test talks to the stand-in, keys are derived at a small cost: every device of the
// test derives them the same way, and the real count is checked against known answers apart.
struct CheapSyncKeys {
  CheapSyncKeys() { sync_iterations_for_tests(1000); }
  ~CheapSyncKeys() { sync_iterations_for_tests(0); }
  CheapSyncKeys(const CheapSyncKeys&) = delete;
  CheapSyncKeys& operator=(const CheapSyncKeys&) = delete;
};

class SyncStub : public StubPeer {
 public:
  SyncStub() : StubPeer("sync-stub") {}

  std::map<std::string, SyncRecord> records();  // by e-mail
  void plant(const std::string& email, const SyncRecord& r);
  // The next `times` requests of this method wait `seconds` and are then answered as
  // always: a slow server.
  void slow(const std::string& method, double seconds, int times = 1);

 private:
  CheapSyncKeys cheap_;
};

}  // namespace tarvion::testing

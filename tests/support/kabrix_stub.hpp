// The companion-platform stand-in (tests/stubs/kabrix_stub.py, started through
// scripts/peers/kabrix-stub) with its control API: canned replies per method and path,
// the accepted bearer token, and the requests it has recorded.
#pragma once

#include <string>
#include <vector>

#include "support/stub_control.hpp"

namespace tarvion::testing {

class KabrixStub : public StubPeer {
 public:
  KabrixStub() : StubPeer("kabrix-stub") {}

  std::string token() const { return peer_.get("TOKEN"); }
  std::string code() const { return peer_.get("CODE"); }

  void set_token(const std::string& token);
  // Google tokens it issued stop passing its OAuth2 check: one, or all when empty.
  void revoke(const std::string& google_token = "");
};

}  // namespace tarvion::testing

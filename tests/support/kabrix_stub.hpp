// The companion-platform stand-in (tests/stubs/kabrix_stub.py, started through
// scripts/peers/kabrix-stub) with its control API: canned replies per method and path,
// the accepted bearer token, and the requests it has recorded.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "support/peers.hpp"

namespace tarvion::testing {

struct StubRequest {
  std::string method;
  std::string path;                            // with its query, as sent
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
  bool has(const std::string& header) const { return headers.contains(header); }
};

struct StubReply {
  std::string method = "GET";
  std::string path;  // exact path with query, or a prefix when `prefix`
  int status = 200;
  std::optional<nlohmann::json> body;  // a JSON reply
  std::optional<std::string> raw;      // a reply of these bytes (wins over body)
  std::map<std::string, std::string> headers;
  int times = 0;       // 0: until reset
  double delay = 0;    // seconds before answering
  bool prefix = false;
};

class KabrixStub {
 public:
  KabrixStub() : peer_("kabrix-stub") {}

  bool ok() const { return peer_.ok(); }
  std::string url() const { return peer_.get("URL"); }  // http://127.0.0.1:PORT
  int port() const { return peer_.port("PORT"); }
  std::string token() const { return peer_.get("TOKEN"); }
  std::string code() const { return peer_.get("CODE"); }

  void reply(const StubReply& r);
  void set_token(const std::string& token);
  // Google tokens it issued stop passing its OAuth2 check: one, or all when empty.
  void revoke(const std::string& google_token = "");
  std::vector<StubRequest> requests();
  void reset();

 private:
  std::string control(const std::string& method, const std::string& name, const std::string& body);
  Peer peer_;
};

}  // namespace tarvion::testing

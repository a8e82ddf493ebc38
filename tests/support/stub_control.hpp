// What the stub servers of tests/stubs share: their recorded requests, their canned
// replies, and their /_stub/ control API, behind a peer started by scripts/peers.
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
  size_t filled = 0;                   // a reply of this many bytes `fill`, made by the stub (wins over both)
  char fill = 'a';
  std::map<std::string, std::string> headers;
  int times = 0;       // 0: until reset
  double delay = 0;    // seconds before answering
  std::string hold;    // a gate the answer waits at until open_gate(hold) (stubs that have gates)
  bool prefix = false;
  double stall = 0;  // the body stops half-way for this many seconds, then the connection closes
};

// One control request (GET without a body, POST with it) to CONTROL + name; the test
// fails unless it answers 200. Answers the reply body.
std::string stub_control(const std::string& control, const std::string& method, const std::string& name,
                         const std::string& body);

// The control API's JSON of a canned reply.
nlohmann::json stub_reply_spec(const StubReply& r);

// The recorded requests of the control API's "requests" answer.
std::vector<StubRequest> stub_requests_from(const std::string& answer);

// A stub peer whose env has URL, PORT and CONTROL.
class StubPeer {
 public:
  explicit StubPeer(const std::string& name, const std::string& args = "") : peer_(name, args) {}

  bool ok() const { return peer_.ok(); }
  std::string url() const { return peer_.get("URL"); }  // http://127.0.0.1:PORT
  int port() const { return peer_.port("PORT"); }

  void reply(const StubReply& r) { control("POST", "reply", stub_reply_spec(r).dump()); }
  std::vector<StubRequest> requests() { return stub_requests_from(control("GET", "requests", "")); }
  void reset() { control("POST", "reset", "{}"); }
  void open_gate(const std::string& gate) { control("POST", "open", nlohmann::json{{"gate", gate}}.dump()); }

 protected:
  std::string control(const std::string& method, const std::string& name, const std::string& body) {
    return stub_control(peer_.get("CONTROL"), method, name, body);
  }
  Peer peer_;
};

}  // namespace tarvion::testing

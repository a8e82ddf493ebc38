/*
 * Talks to a stub server's control API over libcurl and converts between its JSON and the test's
 * structs. stub_reply_spec builds what a canned reply needs, stub_control sends it, and
 * stub_requests_from turns the recorded requests back into structs. A failed call is recorded as a
 * gtest failure and the caller still gets whatever text arrived.
 */
#include "support/stub_control.hpp"

#include <curl/curl.h>
#include <gtest/gtest.h>

namespace tarvion::testing {
namespace {

// curl may deliver one reply in several pieces, hence the append; returning any other count would
// abort the transfer.
size_t collect(char* data, size_t size, size_t n, void* out) {
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

}  // namespace

std::string stub_control(const std::string& control, const std::string& method, const std::string& name,
                         const std::string& body) {
  std::string out;
  CURL* curl = curl_easy_init();
  std::string url = control + name;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  // Bypasses any proxy set in the environment.
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  // Only a guard against a stub that died: on a machine busy with other work a control call
  // can take seconds, and a time-out here fails a test for no fault of the program.
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 120L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &out);
  if (method == "POST") {
    // curl keeps this pointer without copying, so body must live until the transfer ends.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  }
  CURLcode code = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  EXPECT_EQ(code, CURLE_OK) << "stub control " << name;
  EXPECT_EQ(status, 200) << "stub control " << name << ": " << out;
  return out;
}

nlohmann::json stub_reply_spec(const StubReply& r) {
  nlohmann::json spec = {{"method", r.method}, {"path", r.path},   {"status", r.status},
                         {"times", r.times},   {"delay", r.delay}, {"prefix", r.prefix}};
  // At most one body form is sent: filled beats raw, raw beats body.
  if (r.filled > 0) {
    spec["filled"] = {{"byte", std::string(1, r.fill)}, {"count", r.filled}};
  } else if (r.raw) {
    spec["raw"] = *r.raw;
  } else if (r.body) {
    spec["body"] = *r.body;
  }
  if (!r.hold.empty()) spec["hold"] = r.hold;
  if (r.stall > 0) spec["stall"] = r.stall;
  spec["headers"] = nlohmann::json::object();
  for (const auto& [k, v] : r.headers) spec["headers"][k] = v;
  return spec;
}

std::vector<StubRequest> stub_requests_from(const std::string& answer) {
  std::vector<StubRequest> out;
  // With exceptions off, malformed text parses to a discarded value, which is no array, so the
  // result is empty.
  auto list = nlohmann::json::parse(answer, nullptr, false);
  if (!list.is_array()) return out;
  for (const auto& r : list) {
    StubRequest q;
    q.method = r.value("method", "");
    q.path = r.value("path", "");
    q.body = r.value("body", "");
    for (const auto& [k, v] : r["headers"].items()) q.headers[k] = v.get<std::string>();
    out.push_back(std::move(q));
  }
  return out;
}

}  // namespace tarvion::testing

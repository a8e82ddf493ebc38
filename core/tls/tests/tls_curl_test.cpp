/*
 * Checks that a TlsConfig applied to a libcurl handle governs the transfer's groups and trust as
 * it does for our own streams. Each test starts local HTTPS servers through the fixture, runs one
 * blocking transfer per fetch, and judges the curl code, the error text and the server's handshake
 * records.
 */
#include "tls/tls_curl.hpp"

#include <curl/curl.h>

#include "tls/tests/tls_fixture.hpp"

namespace tarvion {
namespace {

using testing::TlsFixture;

struct Fetch {
  CURLcode code = CURLE_OK;
  std::string body;
  std::string error;
};

// libcurl treats a return value other than the number of bytes offered as a write error and aborts
// the transfer, so the full count is returned.
size_t collect(char* data, size_t size, size_t n, void* out) {
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

Fetch fetch(const std::string& url, const TlsConfig& config, const std::string& cainfo = "") {
  Fetch f;
  CURL* curl = curl_easy_init();
  // libcurl writes into this buffer during the transfer, so it has to outlive curl_easy_perform;
  // the text is copied into the result before the handle is cleaned up.
  char err[CURL_ERROR_SIZE] = "";
  // A CA setting made before our configuration is cleared by it.
  if (!cainfo.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, cainfo.c_str());
  EXPECT_TRUE(tls_curl_apply(curl, config));
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, err);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &f.body);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
  // Keeps proxy variables in the environment from diverting a loopback request.
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  f.code = curl_easy_perform(curl);
  f.error = err;
  curl_easy_cleanup(curl);
  return f;
}

class TlsCurlTest : public TlsFixture {};

TEST_F(TlsCurlTest, ConfigurationsCarryOverToLibcurl) {
  auto options = server_options();
  options.handler = testing::http_handler("<p>ahoj</p>");
  auto pq = start_server(options);
  // start_server took its options by value, so changing the groups now affects only the second
  // server, which keeps the same certificate and handler.
  options.groups = "X25519";
  auto classic = start_server(options);
  ASSERT_TRUE(pq && classic);
  auto url = [](uint16_t port) { return "https://localhost:" + std::to_string(port) + "/"; };

  auto strict = strict_pq_client_config();
  auto shared = shared_tls_client_config();
  ASSERT_TRUE(strict && shared);

  auto ok = fetch(url(pq->port()), *strict);
  EXPECT_EQ(ok.code, CURLE_OK) << ok.error;
  EXPECT_EQ(ok.body, "<p>ahoj</p>");
  ASSERT_TRUE(pq->wait_for_handshakes(1, std::chrono::seconds(5)));
  EXPECT_EQ(pq->handshakes()[0].group_id, 0x11ECu);

  auto fallback = fetch(url(classic->port()), *shared);
  EXPECT_EQ(fallback.code, CURLE_OK) << fallback.error;
  ASSERT_TRUE(classic->wait_for_handshakes(1, std::chrono::seconds(5)));
  EXPECT_EQ(classic->handshakes()[0].group, "X25519");

  // The maker's services accept nothing but the hybrid group.
  auto refused = fetch(url(classic->port()), *strict);
  EXPECT_NE(refused.code, CURLE_OK);
  EXPECT_EQ(classify_curl_tls_failure(refused.code, refused.error), ErrorId::TlsIncompatible) << refused.error;
}

TEST_F(TlsCurlTest, BuiltInRootsAloneDecideForLibcurl) {
  auto options = server_options();
  options.handler = testing::http_handler("x");
  auto server = start_server(options);
  ASSERT_TRUE(server);
  // Runs before the configuration is requested, so the built-in set it carries no longer holds the
  // test CA.
  testing::clear_builtin_roots_for_tests();
  // libcurl's own CA setting, naming the test CA, is replaced by the built-in set.
  auto f = fetch("https://localhost:" + std::to_string(server->port()) + "/", *shared_tls_client_config(),
                 (dir_ / "ca.pem").string());
  EXPECT_NE(f.code, CURLE_OK);
  EXPECT_EQ(classify_curl_tls_failure(f.code, f.error), ErrorId::CertificateRefused) << f.error;
}

}  // namespace
}  // namespace tarvion

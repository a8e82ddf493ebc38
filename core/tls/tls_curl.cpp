/*
 * Puts a TlsConfig onto libcurl handles and sorts failed transfers into error ids. tls_curl_apply
 * stores only a pointer to the configuration; its settings reach a context later, when libcurl
 * runs the callback for a new connection.
 */
#include "tls/tls_curl.hpp"

#include <openssl/ssl.h>

namespace tarvion {

CURLcode tls_curl_ssl_ctx_callback(CURL*, void* ssl_ctx, void* userptr) {
  const auto* config = static_cast<const TlsConfig*>(userptr);
  // An error answer makes libcurl abandon the connection, so a missing or empty configuration
  // never falls back to libcurl's own TLS defaults.
  if (!config || !*config) return CURLE_SSL_CONNECT_ERROR;
  return apply_tls_config(static_cast<SSL_CTX*>(ssl_ctx), *config) ? CURLE_OK : CURLE_SSL_CONNECT_ERROR;
}

Status tls_curl_apply(CURL* curl, const TlsConfig& config) {
  if (!config) return fail(CoreErrorKind::Tls, "no TLS configuration");
  // The chain stops at the first refused option and leaves the earlier ones set, so after an error
  // the handle is only partly configured.
  bool ok = curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, tls_curl_ssl_ctx_callback) == CURLE_OK &&
            curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, &config) == CURLE_OK &&
            curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
            curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
            curl_easy_setopt(curl, CURLOPT_SSL_ENABLE_ALPN, 0L) == CURLE_OK &&
            // libcurl loads its CA settings after our callback, into the context's
            // store; the configuration alone decides trust.
            curl_easy_setopt(curl, CURLOPT_CAINFO, nullptr) == CURLE_OK &&
            curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr) == CURLE_OK &&
            // A session cached under another configuration must not be resumed.
            curl_easy_setopt(curl, CURLOPT_SSL_SESSIONID_CACHE, 0L) == CURLE_OK;
  if (!ok) return fail(CoreErrorKind::Tls, "libcurl refused the TLS settings");
  return {};
}

// Codes that are clear by themselves decide first. Others, such as CURLE_SSL_CONNECT_ERROR, are
// read from the text: "error:0A000410:" gives TlsIncompatible.
ErrorId classify_curl_tls_failure(CURLcode code, std::string_view error_buffer) {
  switch (code) {
    case CURLE_PEER_FAILED_VERIFICATION: return ErrorId::CertificateRefused;
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING: return ErrorId::Dropped;
    default:
      return classify_tls_failure(error_buffer);
  }
}

}  // namespace tarvion

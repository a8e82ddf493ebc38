// Our TLS configurations on libcurl handles. libcurl makes its own SSL_CTX for each
// connection; CURLOPT_SSL_CTX_FUNCTION lets us put the configuration's versions,
// suites, groups, signature schemes and trust onto it before the handshake.
#pragma once

#include <curl/curl.h>

#include <string_view>

#include "base/core_error.hpp"
#include "tls/tls_config.hpp"
#include "tls/tls_failure.hpp"

namespace tarvion {

// Sets the context callback (with the configuration as its data), peer and host
// verification, turns ALPN off (our configurations send no ALPN list) and clears
// libcurl's own CA file and path, which it would otherwise add to the trust. Set no
// CURLOPT_CAINFO/CAPATH afterwards. The configuration must outlive every transfer
// of the handle.
Status tls_curl_apply(CURL* curl, const TlsConfig& config);

// The CURLOPT_SSL_CTX_FUNCTION callback itself, for handles set up by hand:
// userptr is a `const TlsConfig*`.
CURLcode tls_curl_ssl_ctx_callback(CURL* curl, void* ssl_ctx, void* userptr);

// Classifies a failed transfer from its code and CURLOPT_ERRORBUFFER text.
ErrorId classify_curl_tls_failure(CURLcode code, std::string_view error_buffer);

}  // namespace tarvion

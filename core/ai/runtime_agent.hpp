// The HTTP settings of every request to the local model runtime (Ollama) but the model
// download: a 2-second connect time-out, so a runtime that is not running is noticed at
// once; 180 seconds for the whole exchange, since a model may think long; at most five
// redirects; the shared TLS configuration for https; no proxy and no User-Agent of ours.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "base/core_error.hpp"
#include "http/http_client.hpp"

namespace tarvion {

// The runtime's address with every trailing "/" removed and `path` appended.
std::string runtime_api_url(std::string_view base, std::string_view path);

// One exchange with a fresh agent. `rule` judges every target (empty: any).
std::expected<http::Response, http::Failure> runtime_send(std::string method, std::string url,
                                                          std::optional<std::string> json_body,
                                                          http::AddressRule rule = {});

// The local runtime's failures for the user: what happened in Slovak, the runtime's or the
// HTTP library's own words quoted after it.
CoreError runtime_unreachable(const http::Failure& failure);
CoreError runtime_refused(std::string_view its_words);     // it answered with an error
CoreError runtime_refused_status(long status);             // … with an error status ("HTTP 500" quoted)
CoreError runtime_unreadable(std::string_view its_words);  // it answered what cannot be read
// A model download that began and then stalled or broke off.
CoreError download_broken(const http::Failure& failure);

// An error status in Tarvion's words, to fill a sentence ("server odpovedal chybou 500").
std::string http_status_description(long status);
// An error status as the outside words quoted after a sentence ("HTTP 500").
std::string http_status_words(long status);

}  // namespace tarvion

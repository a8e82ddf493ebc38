/*
 * Sends requests to the model runtime and turns what goes wrong into errors for the user. The two
 * halves are separate: runtime_send hands back a response or a raw failure, and the caller picks
 * the function that matches its situation, since the same time-out means one thing for a question
 * and another for a download.
 */
#include "ai/runtime_agent.hpp"

#include <chrono>

#include "tls/tls_config.hpp"

namespace tarvion {

// A base ending in "//" and the path "/api/tags" still join with a single slash, provided the path
// brings its own.
std::string runtime_api_url(std::string_view base, std::string_view path) {
  while (!base.empty() && base.back() == '/') base.remove_suffix(1);
  return std::string(base) + std::string(path);
}

std::expected<http::Response, http::Failure> runtime_send(std::string method, std::string url,
                                                          std::optional<std::string> json_body,
                                                          http::AddressRule rule) {
  // Built for plain http as well: a redirect may lead on to https.
  auto tls = shared_tls_client_config();
  http::Request rq;
  rq.method = std::move(method);
  rq.url = std::move(url);
  if (json_body) {
    rq.headers.push_back({"Content-Type", "application/json"});
    rq.body = std::move(json_body);
  }
  // The request only points at the configuration, so the local `tls` has to outlive the call to
  // http::send.
  if (tls) rq.tls = &*tls;
  rq.allowed = std::move(rule);
  rq.connect_timeout = std::chrono::seconds(2);
  rq.timeout = std::chrono::seconds(180);
  rq.max_redirects = 5;
  // An error status may arrive as an ordinary response, so callers test the status before they
  // read the body.
  return http::send(std::move(rq));
}

CoreError runtime_unreachable(const http::Failure& failure) {
  // A reply past the limit came from a runtime that is running: asking the user to start
  // it would send them the wrong way.
  const ErrorId id = failure.kind == http::FailureKind::TimedOut  ? ErrorId::AiTimedOut
                     : failure.kind == http::FailureKind::TooLong ? ErrorId::AiTooLong
                                                                  : ErrorId::AiNoAnswer;
  return kinded_error(CoreErrorKind::Other, id, failure.description);
}

// Only a time-out counts as stalled; the other failure kinds, TooLong included, become
// AiPullBroken.
CoreError download_broken(const http::Failure& failure) {
  const ErrorId id = failure.kind == http::FailureKind::TimedOut ? ErrorId::AiPullStalled : ErrorId::AiPullBroken;
  return kinded_error(CoreErrorKind::Other, id, failure.description);
}

CoreError runtime_refused(std::string_view its_words) {
  return kinded_error(CoreErrorKind::Other, ErrorId::AiFailed, its_words);
}

CoreError runtime_unreadable(std::string_view its_words) {
  return kinded_error(CoreErrorKind::Other, ErrorId::AiUnreadable, its_words);
}

CoreError runtime_refused_status(long status) { return runtime_refused(http_status_words(status)); }

std::string http_status_description(long status) { return "server odpovedal chybou " + std::to_string(status); }

std::string http_status_words(long status) { return "HTTP " + std::to_string(status); }

}  // namespace tarvion

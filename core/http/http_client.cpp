/*
 * Sends an HTTP request through libcurl and follows redirects itself, so that every new address
 * passes the caller's rules first. send checks the request, then calls send_hop once per address
 * with the time still left. During a hop, on_header and on_data fill a Sink, whose contents move
 * into a Hop; send then returns it as a Response, goes on to the next address, or turns it into a
 * Failure. Further helpers compare and vet addresses and translate a Failure into an ErrorId and
 * words for people.
 */
#include "http/http_client.hpp"

#include "base/error_kind.hpp"

#include <curl/curl.h>

#include <memory>

#include "base/ascii.hpp"
#include "tls/curl_url.hpp"
#include "tls/tls_curl.hpp"

namespace tarvion::http {
namespace {

using Clock = std::chrono::steady_clock;

struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;
using HeaderList = std::unique_ptr<curl_slist, SlistDeleter>;

// curl_slist_append returns the head of the list, which for a non-empty list is the pointer
// already held. It has to be released before the reset, or the reset would free the list it is
// about to keep. On null the old list stays owned.
void add_header(HeaderList& list, const std::string& line) {
  if (curl_slist* grown = curl_slist_append(list.get(), line.c_str())) {
    (void)list.release();
    list.reset(grown);
  }
}

// What one hop collects while libcurl runs.
struct Sink {
  CURL* curl = nullptr;
  const Request* request = nullptr;
  std::string body;
  // Never exceeds the limit: on overflow it is set to the limit itself.
  size_t received = 0;
  std::vector<Header> headers;
  // Tells a write error caused by the size limit apart from other ones; send_hop and hop_failure
  // both rely on it.
  bool too_long = false;
  bool aborted = false;

  // Asked during the transfer, because on_data must know whether a body belongs to a success
  // before it hands out the first byte.
  long status_now() const {
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    return status;
  }
};

// libcurl passes one whole header line per call, without a closing zero byte, and takes any return
// value other than the full size as an order to stop.
size_t on_header(char* ptr, size_t size, size_t n, void* userdata) {
  auto* sink = static_cast<Sink*>(userdata);
  std::string_view line(ptr, size * n);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  // Every response of the hop (100 Continue included) starts with its status line; only
  // the last one's headers count.
  if (line.starts_with("HTTP/")) {
    sink->headers.clear();
  } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
    sink->headers.push_back({std::string(trim_ascii(line.substr(0, colon))),
                             std::string(trim_ascii(line.substr(colon + 1)))});
  }
  return size * n;
}

// Streams the body to on_body only for a status below 400 that is no redirect. Other bodies are
// collected in the sink, and when the caller streams they have the smaller limit, since they serve
// only to explain the answer.
size_t on_data(char* ptr, size_t size, size_t n, void* userdata) {
  auto* sink = static_cast<Sink*>(userdata);
  const Request& rq = *sink->request;
  size_t len = size * n;
  long status = sink->status_now();
  bool stream = rq.on_body && !is_redirect_status(status) && status < 400;
  size_t limit = rq.on_body && !stream ? std::min(rq.reply_limit, kErrorBodyLimit) : rq.reply_limit;
  if (sink->received + len > limit) {
    // With a limit of 100, 90 bytes received and 30 arriving, 10 still fit. The difference cannot
    // go below zero because every accepted chunk kept the sum within the limit.
    size_t fits = limit - sink->received;
    // Without cut_at_limit an overlong reply is a failure, so the part that would fit is not worth
    // keeping.
    if (rq.cut_at_limit || (rq.on_body && !stream)) {
      if (stream) {
        if (fits && !rq.on_body(std::string_view(ptr, fits))) sink->aborted = true;
      } else {
        sink->body.append(ptr, fits);
      }
    }
    sink->received = limit;
    sink->too_long = true;
    return 0;  // libcurl stops with a write error
  }
  sink->received += len;
  if (stream) {
    if (!rq.on_body(std::string_view(ptr, len))) {
      sink->aborted = true;
      return 0;
    }
  } else {
    sink->body.append(ptr, len);
  }
  return len;
}

struct Hop {
  CURLcode code = CURLE_OK;
  std::string error;
  long status = 0;
  std::vector<Header> headers;
  std::string body;
  // The absolute address libcurl would have gone to next, with a relative Location already
  // resolved.
  std::string location;
  bool too_long = false;
  bool aborted = false;
};

// Makes one exchange without following redirects. An unexpected result means the hop could not be
// set up; a transfer that failed comes back as a Hop with its code set. Each hop gets its own
// handle, so no connection or option carries over.
std::expected<Hop, Failure> send_hop(const Request& rq, const std::string& method, const std::string& url,
                                     bool with_body, bool with_auth, std::chrono::milliseconds left) {
  CurlHandle curl(curl_easy_init());
  if (!curl) return std::unexpected(Failure{FailureKind::Transport, "libcurl handle could not be made"});
  CURL* c = curl.get();
  if (url.starts_with("https://")) {
    if (!rq.tls || !*rq.tls) return std::unexpected(Failure{FailureKind::Refused, "no TLS configuration for https"});
    if (auto applied = tls_curl_apply(c, *rq.tls); !applied)
      return std::unexpected(Failure{FailureKind::Transport, applied.error().text});
  }
  HeaderList headers;
  for (const auto& h : rq.headers) {
    // Skipped after send has withdrawn the credentials on a redirect; the name is compared without
    // regard to case.
    if (!with_auth && equals_ci(h.name, "Authorization")) continue;
    add_header(headers, h.name + ": " + h.value);
  }
  if (with_body) add_header(headers, "Expect:");  // no 100-continue round trip

  char errbuf[CURL_ERROR_SIZE] = "";
  Sink sink{.curl = c, .request = &rq};
  // Connecting may not take longer than the whole request has left.
  auto connect = std::min(rq.connect_timeout, left);
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirects stay with send, which must check the target and decide about credentials before
  // anything goes there.
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  if (!rq.user_agent.empty()) curl_easy_setopt(c, CURLOPT_USERAGENT, rq.user_agent.c_str());
  curl_easy_setopt(c, CURLOPT_PROXY, "");
  // "*" matches every host, so proxy settings in the environment do not apply.
  curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max<int64_t>(connect.count(), 1)));
  // At least 1, because libcurl reads 0 as no time limit at all.
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<int64_t>(left.count(), 1)));
  if (rq.stall_timeout.count() > 0) {
    // Less than 1 byte per second for this many seconds ends the transfer with the same code as
    // the overall timeout.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(rq.stall_timeout.count()));
  }
  // Keeps libcurl from using signals for timeouts, which does not mix with threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_data);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &sink);
  if (headers) curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  if (method == "GET") {
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  } else if (method == "HEAD") {
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
  } else {
    if (method == "POST" || with_body) {
      const std::string& body = *rq.body;
      curl_easy_setopt(c, CURLOPT_POST, 1L);
      curl_easy_setopt(c, CURLOPT_POSTFIELDS, with_body ? body.c_str() : "");
      curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(with_body ? body.size() : 0));
    }
    // Replaces only the method word; how the request is sent follows from the options set before.
    if (method != "POST") curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, method.c_str());
  }

  Hop hop;
  hop.code = curl_easy_perform(c);
  // Read after a failure too, since body_stalled needs to know whether a status had arrived.
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &hop.status);
  hop.too_long = sink.too_long;
  hop.aborted = sink.aborted;
  // The write error came from on_data stopping at the limit as asked, so the shortened body counts
  // as a success. A receiver that refused data remains a failure.
  if (hop.code == CURLE_WRITE_ERROR && sink.too_long && rq.cut_at_limit && !sink.aborted) hop.code = CURLE_OK;
  // A redirect or an error status whose body was cut while streaming is still a complete
  // answer: that body was only kept for its reason.
  if (hop.code == CURLE_WRITE_ERROR && sink.too_long && rq.on_body && !sink.aborted &&
      (hop.status >= 400 || is_redirect_status(hop.status)))
    hop.code = CURLE_OK;
  // The buffer has the more specific text but may be empty, in which case the general text for the
  // code is used.
  if (hop.code != CURLE_OK) hop.error = errbuf[0] ? std::string(errbuf) : std::string(curl_easy_strerror(hop.code));
  char* location = nullptr;
  // The string belongs to the handle, so it is copied before the handle is cleaned up.
  if (curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location) hop.location = location;
  hop.headers = std::move(sink.headers);
  hop.body = std::move(sink.body);
  return hop;
}

// Aborted and too long come first, because libcurl reports both as a plain write error. When both
// are set, the receiver's refusal wins.
Failure hop_failure(const Hop& hop, const Request& rq) {
  if (hop.aborted) return {FailureKind::Aborted, "stopped by the receiver", hop.status};
  if (hop.too_long)
    return {FailureKind::TooLong, "reply longer than " + std::to_string(rq.reply_limit) + " bytes", hop.status};
  if (hop.code == CURLE_OPERATION_TIMEDOUT) return {FailureKind::TimedOut, hop.error, hop.status};
  return {FailureKind::Transport, hop.error, hop.status, static_cast<int>(hop.code)};
}

// The scheme has to be in lower case, the spelling send_hop looks for when it applies TLS. Without
// a caller's rule any http or https address passes.
bool target_allowed(const Request& rq, std::string_view url) {
  if (!url.starts_with("http://") && !url.starts_with("https://")) return false;
  return !rq.allowed || rq.allowed(url);
}

}  // namespace

bool is_redirect_status(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Time ran out after a success status had arrived, so the server had accepted the request and only
// the rest of the reply was missing.
bool body_stalled(const Failure& f) {
  return f.kind == FailureKind::TimedOut && f.status >= 200 && f.status < 400 && !is_redirect_status(f.status);
}

bool https_or_loopback(std::string_view url) {
  for (std::string_view loopback : {"http://localhost", "http://127.0.0.1", "http://[::1]"}) {
    if (url.starts_with(loopback)) {
      auto rest = url.substr(loopback.size());
      // A port is digits only: "http://localhost:1@host.test" names host.test.
      if (!rest.empty() && rest.front() == ':') {
        rest.remove_prefix(1);
        while (!rest.empty() && rest.front() >= '0' && rest.front() <= '9') rest.remove_prefix(1);
      }
      if (rest.empty() || rest.front() == '/') return true;
    }
  }
  return url.starts_with("https://");
}

// A line break would end the header and begin another. Tabs are refused as well, while bytes from
// 0x80 up pass thanks to the unsigned type.
bool header_value_safe(std::string_view value) {
  for (unsigned char c : value)
    if (c < 0x20 || c == 0x7F) return false;
  return true;
}

// Gives the first of several equal names. The pointer leads into the caller's headers and is valid
// only as long as they are.
const Header* find_header(std::span<const Header> headers, std::string_view name) {
  for (const auto& h : headers)
    if (equals_ci(h.name, name)) return &h;
  return nullptr;
}

std::string origin_of(std::string_view url) {
  auto o = curl_url_origin(url);
  if (!o) return {};
  return o->scheme + "://" + (o->ipv6 ? "[" + o->host + "]" : o->host) + ":" + std::to_string(o->port);
}

std::string host_of(std::string_view url) {
  auto o = curl_url_origin(url);
  return o ? o->host : std::string();
}

std::expected<Response, Failure> send(Request rq) {
  if (!target_allowed(rq, rq.url)) return std::unexpected(Failure{FailureKind::Refused, "address refused"});
  for (const auto& h : rq.headers)
    if (!header_value_safe(h.value))
      return std::unexpected(Failure{FailureKind::Refused, "header value with a control character"});
  // One deadline covers all hops: of 10 seconds, a first hop that took 4 leaves 6 for the next.
  const auto deadline = Clock::now() + rq.timeout;
  const std::string first_origin = origin_of(rq.url);
  std::string method = rq.method;
  std::string url = rq.url;
  bool with_body = rq.body.has_value();
  bool with_auth = true;
  for (int redirects = 0;; ++redirects) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0)
      return std::unexpected(Failure{FailureKind::TimedOut, "Operation timed out after " +
                                                                std::to_string(rq.timeout.count()) + " milliseconds"});
    auto hop = send_hop(rq, method, url, with_body, with_auth, left);
    if (!hop) return std::unexpected(std::move(hop.error()));
    if (hop->code != CURLE_OK) return std::unexpected(hop_failure(*hop, rq));
    // A redirect status without a target is returned to the caller as an ordinary response.
    if (is_redirect_status(hop->status) && !hop->location.empty()) {
      // With a maximum of 3, the counter stands at 3 when the fourth redirect arrives, and that
      // one fails; with 0 the first does.
      if (redirects == rq.max_redirects)
        return std::unexpected(Failure{FailureKind::TooManyRedirects,
                                       "Maximum (" + std::to_string(rq.max_redirects) + ") redirects followed",
                                       hop->status});
      if (!target_allowed(rq, hop->location))
        return std::unexpected(Failure{FailureKind::Refused, "redirect to a refused address", hop->status});
      url = std::move(hop->location);
      // Compared with the first origin, not the previous one, and never switched back on, so a
      // chain that returns home still goes without credentials.
      if (rq.auth_on_redirect == AuthOnRedirect::DropAlways || origin_of(url) != first_origin) with_auth = false;
      // 303 turns everything but HEAD into a GET, and 301 or 302 does so for POST. 307 and 308
      // repeat the method and body unchanged.
      if ((hop->status == 303 && method != "HEAD") || (method == "POST" && hop->status <= 302)) {
        method = "GET";
        with_body = false;
      }
      continue;
    }
    return Response{hop->status, std::move(hop->headers), std::move(hop->body), std::move(url)};
  }
}

// Only Transport reaches the second switch, where libcurl's code gives the detail. AddressRefused
// means our own rules said no; Refused means the connection could not be made.
ErrorId failure_id(const Failure& f) {
  switch (f.kind) {
    case FailureKind::TimedOut: return ErrorId::TimedOut;
    case FailureKind::TooLong: return ErrorId::ReplyTooLong;
    case FailureKind::Refused: return ErrorId::AddressRefused;
    case FailureKind::TooManyRedirects:
    case FailureKind::Aborted: return ErrorId::ConnectionFailed;
    case FailureKind::Transport: break;
  }
  switch (f.curl_code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return ErrorId::Unresolvable;
    case CURLE_COULDNT_CONNECT: return ErrorId::Refused;
    case CURLE_OPERATION_TIMEDOUT: return ErrorId::TimedOut;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE: return ErrorId::Dropped;
    default: return ErrorId::ConnectionFailed;
  }
}

// A timeout is told without the description, whose wording is technical; other kinds pass it
// along.
std::string failure_words(const Failure& f) {
  ErrorId id = failure_id(f);
  if (id == ErrorId::TimedOut) return error_kind_text(id);
  return error_kind_text(id, f.description);
}

}  // namespace tarvion::http

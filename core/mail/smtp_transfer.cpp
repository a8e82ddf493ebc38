#include "mail/smtp_transfer.hpp"

#include <curl/curl.h>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <netdb.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>

#include "base/ascii.hpp"
#include "tls/net_resolve.hpp"
#include "tls/tls_curl.hpp"

namespace tarvion {

namespace {

struct CurlCleanup {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistFree {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// What the exchange showed: the last command sent and the server's last reply. Only
// the verb of a command is kept, so no credential is ever held here.
struct Trace {
  std::string last_verb;
  std::string last_reply;  // the final line of the last reply, without CR LF
  bool authenticated = false;  // the server accepted our AUTH (235)
  bool quitting = false;       // QUIT sent on closing: what follows says nothing
  std::string recipient;       // the address of the last RCPT TO
  std::vector<RefusedRecipient> refused;  // every RCPT TO the server did not take
  bool smtputf8 = false;                  // the last EHLO answer offers SMTPUTF8
  bool data_open = false;      // the server asked for the message (354)
  bool final_reply = false;    // and answered it after its end
};

// The address between the angle brackets of "RCPT TO:<a@b>".
std::string rcpt_address(std::string_view command) {
  size_t open = command.find('<');
  size_t close = command.find('>', open == std::string_view::npos ? 0 : open);
  if (open == std::string_view::npos || close == std::string_view::npos) return {};
  return std::string(command.substr(open + 1, close - open - 1));
}

int on_debug(CURL*, curl_infotype type, char* data, size_t size, void* user) {
  auto* trace = static_cast<Trace*>(user);
  std::string_view text(data, size);
  if (type == CURLINFO_HEADER_OUT) {
    // SASL continuation lines are no command: they leave "AUTH" standing.
    static constexpr std::string_view verbs[] = {"EHLO", "HELO", "STARTTLS", "AUTH", "MAIL",
                                                 "RCPT", "DATA", "NOOP", "QUIT", "RSET"};
    std::string_view verb = text.substr(0, text.find_first_of(" \r\n"));
    // QUIT, sent as the connection closes, leaves standing the command that failed.
    if (verb == "QUIT") {
      trace->quitting = true;
      return 0;
    }
    for (auto v : verbs)
      if (verb == v) trace->last_verb = std::string(verb);
    if (verb == "RCPT") trace->recipient = rcpt_address(text);
    if (verb == "EHLO") trace->smtputf8 = false;  // the answer after STARTTLS is the one that holds
  } else if (type == CURLINFO_HEADER_IN) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    // A multi-line reply comes line by line; the last one stays. The answer to QUIT,
    // which libcurl sends on closing, says nothing about the transfer.
    if (trace->quitting) return 0;
    trace->last_reply = std::string(text);
    if (trace->last_verb == "AUTH" && text.starts_with("235")) trace->authenticated = true;
    // One keyword a line ("250-SMTPUTF8"), its parameters after a blank.
    if (trace->last_verb == "EHLO" && text.size() > 4 && text.starts_with("250")) {
      std::string_view keyword = text.substr(4);
      if (ascii_lower(keyword.substr(0, keyword.find(' '))) == "smtputf8") trace->smtputf8 = true;
    }
    // The last line of a reply ("NNN text", not "NNN-text") to RCPT TO: taken or not.
    int code = 0;
    bool last_line = text.size() == 3 || (text.size() > 3 && text[3] == ' ');
    if (trace->last_verb == "RCPT" && last_line && !text.starts_with("2") &&
        std::from_chars(text.data(), text.data() + 3, code).ptr == text.data() + 3)
      trace->refused.push_back({trace->recipient, code, std::string(text.substr(std::min<size_t>(4, text.size())))});
    if (trace->last_verb == "DATA") {
      if (trace->data_open) trace->final_reply = true;
      else if (text.starts_with("354")) trace->data_open = true;
    }
  }
  return 0;
}

struct Upload {
  std::string_view bytes;
  size_t at = 0;
  const Trace* trace = nullptr;
  bool unauthenticated = false;
  bool needs_smtputf8 = false;
};

size_t on_read(char* buffer, size_t size, size_t n, void* user) {
  auto* up = static_cast<Upload*>(user);
  // libcurl goes on without AUTH when the server announces none; our credentials were
  // meant to be used, so the message is withheld before its first byte.
  if (!up->trace->authenticated) {
    up->unauthenticated = true;
    return CURL_READFUNC_ABORT;
  }
  // A recipient refused: nobody gets the message, and the server never reads its end.
  // The same for a server that stopped offering SMTPUTF8 since it was asked.
  if (!up->trace->refused.empty() || (up->needs_smtputf8 && !up->trace->smtputf8)) return CURL_READFUNC_ABORT;
  size_t take = std::min(size * n, up->bytes.size() - up->at);
  std::memcpy(buffer, up->bytes.data() + up->at, take);
  up->at += take;
  return take;
}

size_t on_write(char*, size_t size, size_t n, void*) { return size * n; }

bool host_fits_url(std::string_view host) {
  if (host.empty()) return false;
  for (char c : host)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == ':' || c == '_')) return false;
  return true;
}

std::string login_options(const std::vector<SaslMechanism>& mechanisms) {
  std::string out;
  for (auto m : mechanisms) {
    if (!out.empty()) out += ';';
    out += m == SaslMechanism::Plain ? "AUTH=PLAIN" : m == SaslMechanism::Login ? "AUTH=LOGIN" : "AUTH=XOAUTH2";
  }
  return out;
}

SmtpFailure reply_failure(const Trace& trace, long code) {
  SmtpFailure f;
  f.code = static_cast<int>(code);
  f.kind = code >= 500 ? SmtpErrorKind::Permanent : SmtpErrorKind::Transient;
  std::string_view reply = trace.last_reply;
  if (reply.size() >= 4 && reply.substr(0, 3) == std::to_string(code)) reply.remove_prefix(4);
  f.cause = std::string(reply);
  f.during_auth = trace.last_verb == "AUTH";
  f.during_noop = trace.last_verb == "NOOP";
  return f;
}

// The refusals of the recipients, the first final one (else the first) as the kind and code.
SmtpFailure refused_failure(const Trace& trace) {
  SmtpFailure f;
  const RefusedRecipient* lead = &trace.refused.front();
  for (const auto& r : trace.refused)
    if (r.code >= 500) {
      lead = &r;
      break;
    }
  f.code = lead->code;
  f.kind = lead->code >= 500 ? SmtpErrorKind::Permanent : SmtpErrorKind::Transient;
  f.cause = lead->reply;
  f.refused = trace.refused;
  return f;
}

SmtpFailure curl_failure(CURLcode rc, const char* errbuf, const Trace& trace, long reply_code,
                         const TlsLimits& limits) {
  std::string why = errbuf && *errbuf ? errbuf : curl_easy_strerror(rc);
  SmtpFailure f;
  f.cause = why;
  // libcurl's buffer holds OpenSSL's code or the verifier's reason, not the server's key.
  auto policy = [&] { f.policy = tls_policy_refusal(limits, tls_handshake_seen_in(why)); };
  switch (rc) {
    // libcurl's words for these two say only what the row says.
    case CURLE_USE_SSL_FAILED:
      f.kind = SmtpErrorKind::Client;
      f.client = ErrorId::SmtpNoStarttls;
      f.cause.clear();
      return f;
    case CURLE_LOGIN_DENIED:
      // A refusal of the credentials comes with the server's reply; without one libcurl
      // found no mechanism it may use.
      if (reply_code >= 400) return reply_failure(trace, reply_code);
      f.kind = SmtpErrorKind::Client;
      f.client = ErrorId::SmtpNoMechanism;
      f.cause.clear();
      return f;
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
      f.kind = SmtpErrorKind::Connection;
      return f;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_SHUTDOWN_FAILED:
      f.kind = SmtpErrorKind::Tls;
      f.tls = classify_curl_tls_failure(rc, why);
      policy();
      return f;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
      // libcurl reports a refused MAIL FROM, RCPT TO or DATA this way too.
      if (reply_code >= 400) return reply_failure(trace, reply_code);
      [[fallthrough]];
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_GOT_NOTHING:
      f.kind = SmtpErrorKind::Network;
      // Broken inside the handshake: OpenSSL's code is in the text.
      if (auto kind = classify_tls_failure(why); kind != ErrorId::ConnectionFailed) f.tls = kind;
      if (f.tls) policy();
      return f;
    case CURLE_WEIRD_SERVER_REPLY:
      if (reply_code >= 400) return reply_failure(trace, reply_code);
      f.kind = SmtpErrorKind::Response;
      return f;
    default:
      if (reply_code >= 400) return reply_failure(trace, reply_code);
      f.kind = SmtpErrorKind::Client;
      return f;
  }
}

SmtpFailure smtputf8_failure(const std::vector<std::string>& addresses) {
  SmtpFailure f;
  f.kind = SmtpErrorKind::Permanent;
  f.needs_smtputf8 = addresses;
  return f;
}

// `smtputf8`, when given, learns whether the server's EHLO offers SMTPUTF8.
std::optional<SmtpFailure> run(const SmtpEndpoint& endpoint, const SmtpCredentials& credentials, const TlsConfig& tls,
                               const BuiltMessage* message, SmtpTransferLimits limits, bool* smtputf8 = nullptr) {
  auto client_failure = [](ErrorId row, std::string why = {}) {
    SmtpFailure f;
    f.kind = SmtpErrorKind::Client;
    f.client = row;
    f.cause = std::move(why);
    return f;
  };
  // The row's step sends the user to the server's address.
  if (!host_fits_url(endpoint.host)) return client_failure(ErrorId::SmtpNotStarted);
  std::unique_ptr<CURL, CurlCleanup> curl(curl_easy_init());
  if (!curl) return client_failure(ErrorId::SmtpNotStarted);
  CURL* c = curl.get();

  std::unique_ptr<char, decltype(&curl_free)> ehlo(curl_easy_escape(c, smtp_ehlo_name().c_str(), 0), curl_free);
  std::string host = endpoint.host.find(':') != std::string::npos ? "[" + endpoint.host + "]" : endpoint.host;
  std::string url = fmt::format("{}://{}:{}/{}", endpoint.security == Security::Starttls ? "smtp" : "smtps", host, endpoint.port,
                                ehlo ? ehlo.get() : "");
  if (auto applied = tls_curl_apply(c, tls); !applied)
    return client_failure(ErrorId::ConnectionFailed, applied.error().text);

  char errbuf[CURL_ERROR_SIZE] = "";
  Trace trace;
  Upload upload;
  std::unique_ptr<curl_slist, SlistFree> rcpt;
  std::string from;
  std::string options = login_options(credentials.mechanisms);
  long secs = static_cast<long>(limits.network.count());

  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(c, CURLOPT_FRESH_CONNECT, 1L);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, secs);
  curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, secs);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, secs);
  if (endpoint.security == Security::Starttls) curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
  curl_easy_setopt(c, CURLOPT_USERNAME, credentials.username.c_str());
  bool token = credentials.mechanisms.size() == 1 && credentials.mechanisms[0] == SaslMechanism::Xoauth2;
  if (token) {
    curl_easy_setopt(c, CURLOPT_XOAUTH2_BEARER, credentials.secret.c_str());
  } else {
    curl_easy_setopt(c, CURLOPT_PASSWORD, credentials.secret.c_str());
  }
  curl_easy_setopt(c, CURLOPT_LOGIN_OPTIONS, options.c_str());
  curl_easy_setopt(c, CURLOPT_SASL_IR, 1L);
  curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);  // to the trace below only
  curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, on_debug);
  curl_easy_setopt(c, CURLOPT_DEBUGDATA, &trace);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_write);

  if (message) {
    from = "<" + message->sender + ">";
    curl_slist* list = nullptr;
    for (const auto& r : message->recipients) {
      curl_slist* next = curl_slist_append(list, ("<" + r + ">").c_str());
      if (!next) {
        curl_slist_free_all(list);
        return client_failure(ErrorId::SmtpNotStarted);
      }
      list = next;
    }
    rcpt.reset(list);
    upload.bytes = message->bytes;
    upload.trace = &trace;
    upload.needs_smtputf8 = !message->smtputf8.empty();
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.c_str());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.get());
#if LIBCURL_VERSION_NUM >= 0x080200
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT_ALLOWFAILS, 1L);
#else
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT_ALLLOWFAILS, 1L);  // libcurl's spelling before 8.2
#endif
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, on_read);
    curl_easy_setopt(c, CURLOPT_READDATA, &upload);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(upload.bytes.size()));
  } else {
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, "NOOP");
  }

  CURLcode rc = curl_easy_perform(c);
  long reply_code = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &reply_code);
  if (smtputf8) *smtputf8 = trace.smtputf8;
  if (rc == CURLE_OK) {
    if (!message && reply_code / 100 != 2) {
      SmtpFailure f = reply_failure(trace, reply_code);
      f.during_noop = true;
      return f;
    }
    return std::nullopt;
  }
  if (upload.unauthenticated) return client_failure(ErrorId::SmtpNoMechanism);
  if (message && upload.needs_smtputf8 && !trace.smtputf8 && upload.at == 0) return smtputf8_failure(message->smtputf8);
  if (message && !trace.refused.empty() && upload.at == 0) return refused_failure(trace);
  SmtpFailure f = curl_failure(rc, errbuf, trace, reply_code, tls.limits());
  // Every byte went and the end of the message with them, but no answer came back: the
  // server may well hold the message.
  f.after_data = message && trace.data_open && !trace.final_reply && upload.at == upload.bytes.size();
  return f;
}

}  // namespace

// Every failure is said by its row (id): the row's sentence first, then the server's reply
// (or libcurl's explanation) in quotes, so the user reads what happened and what to do, and
// the administrator what the server said.
std::string SmtpFailure::text() const {
  const ErrorId row = id();
  switch (row) {
    case ErrorId::TlsPolicyRefused: return error_kind_filled(row, {policy->refused, policy->offered}, outside());
    case ErrorId::NoSmtpUtf8: {
      std::vector<std::string> named;
      for (const auto& a : needs_smtputf8) named.push_back(fmt::format("„{}“", a));
      return error_kind_filled(row, {fmt::format("{}", fmt::join(named, ", "))});
    }
    case ErrorId::SmtpRecipientRefused:
    case ErrorId::SmtpRecipientDeferred: {
      // The message was cut before its end: not one of the recipients gets it. The sentence
      // names the addresses of its own refusal (the final ones first, since only mending
      // those lets the message go); the quote gives each refusal with its code and words.
      const bool final_no = row == ErrorId::SmtpRecipientRefused;
      std::vector<std::string> named;
      for (const auto& r : refused)
        if ((r.code >= 500) == final_no) named.push_back(fmt::format("„{}“", r.address));
      const std::string who =
          fmt::format("{} {}", named.size() == 1 ? "adresáta" : "adresátov", fmt::join(named, ", "));
      return error_kind_filled(row, {who}, outside());
    }
    default: return error_kind_text(row, outside());
  }
}

std::string SmtpFailure::outside() const {
  auto said = [](int c, std::string_view words) {
    return words.empty() ? std::to_string(c) : fmt::format("{} {}", c, words);
  };
  // One refused recipient is named by the sentence; of several, each goes with its words.
  if (refused.size() == 1) return said(refused.front().code, refused.front().reply);
  if (!refused.empty()) {
    std::vector<std::string> each;
    for (const auto& r : refused) each.push_back(r.address + " " + said(r.code, r.reply));
    return fmt::format("{}", fmt::join(each, "; "));
  }
  return code == 0 ? cause : said(code, cause);
}

ErrorId SmtpFailure::id() const {
  // The whole message went: whatever broke after it, the server may hold it.
  if (after_data) return ErrorId::SmtpMaybeSent;
  if (policy) return ErrorId::TlsPolicyRefused;
  if (tls) return *tls;
  if (!needs_smtputf8.empty()) return ErrorId::NoSmtpUtf8;
  if (!refused.empty())
    return std::ranges::any_of(refused, [](const RefusedRecipient& r) { return r.code >= 500; })
               ? ErrorId::SmtpRecipientRefused
               : ErrorId::SmtpRecipientDeferred;
  switch (kind) {
    // A 4xx reply is the server's "not now", a login's too: offered again, never the password.
    case SmtpErrorKind::Transient: return ErrorId::SmtpDeferred;
    case SmtpErrorKind::Permanent: return during_auth ? ErrorId::LoginRefused : ErrorId::SmtpFailed;
    case SmtpErrorKind::Response: return ErrorId::ReplyUnreadable;
    case SmtpErrorKind::Network: return ErrorId::Dropped;
    case SmtpErrorKind::Tls:
    case SmtpErrorKind::Connection: return ErrorId::ConnectionFailed;
    case SmtpErrorKind::Client: return client.value_or(ErrorId::SmtpNotStarted);
  }
  return ErrorId::ConnectionFailed;
}

CoreError smtp_failure_error(const SmtpFailure& f) {
  CoreError e = smtp_error(f.text());
  e.id = f.id();
  e.outside = outside_words(f.outside());
  return e;
}

std::string smtp_ehlo_name() { return greeting_host_name(); }

std::optional<SmtpFailure> smtp_test_connection(const SmtpEndpoint& endpoint, const SmtpCredentials& credentials,
                                                const TlsConfig& tls, SmtpTransferLimits limits) {
  return run(endpoint, credentials, tls, nullptr, limits);
}

std::optional<SmtpFailure> smtp_transfer_message(const SmtpEndpoint& endpoint, const SmtpCredentials& credentials,
                                                 const TlsConfig& tls, const BuiltMessage& message,
                                                 SmtpTransferLimits limits) {
  if (!message.smtputf8.empty()) {
    // Asked before any address is given; a refused NOOP still tells what EHLO offered.
    bool offered = false;
    if (auto probe = run(endpoint, credentials, tls, nullptr, limits, &offered); probe && !probe->during_noop)
      return probe;
    if (!offered) return smtputf8_failure(message.smtputf8);
  }
  return run(endpoint, credentials, tls, &message, limits);
}

}  // namespace tarvion

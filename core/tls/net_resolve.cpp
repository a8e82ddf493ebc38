/*
 * Resolves host names through the system resolver, whose calls block with no deadline of their
 * own. resolve_first_address therefore runs the lookup in a detached thread and waits for the
 * answer in a shared Lookup, up to the caller's deadline. greeting_host_name asks the resolver
 * directly, in the calling thread.
 */
#include "tls/net_resolve.hpp"

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace tarvion {

namespace {

// Shared by the waiting caller and the helper thread; whichever leaves last frees it.
struct Lookup {
  std::mutex mutex;
  std::condition_variable done;
  // Empty until the helper is done; read and written only under the mutex.
  std::optional<Result<std::string>> answer;
};

Result<std::string> lookup_now(const std::string& host, uint16_t port) {
  auto list = resolve_addresses(host, port);
  if (!list) return fail(list.error());
  const addrinfo* first = list->get();
  char text[NI_MAXHOST];
  if (!first || getnameinfo(first->ai_addr, first->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST) != 0)
    return fail(resolve_error(std::string(kNoAddress)));
  return std::string(text);
}

}  // namespace

void AddressListFree::operator()(addrinfo* list) const {
  if (list) freeaddrinfo(list);
}

Result<AddressList> resolve_addresses(const std::string& host, uint16_t port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  // One socket type keeps the resolver from listing the same address once per type.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  std::string service = std::to_string(port);
  int rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &list);
  // EAI_SYSTEM means the reason is in errno, so it is read before another call can change it.
  if (rc != 0) return fail(resolve_error(rc == EAI_SYSTEM ? os_io_error(errno).text : gai_strerror(rc)));
  return AddressList(list);
}

Result<std::string> resolve_first_address(const std::string& host, uint16_t port, std::chrono::milliseconds deadline,
                                          AddressLookup resolve) {
  if (!resolve) resolve = lookup_now;
  auto lookup = std::make_shared<Lookup>();
  try {
    // The thread may outlive this call, so it holds its own copies of host and port and a share of
    // the Lookup. After a timeout it still finishes and stores an answer nobody reads.
    std::thread([lookup, resolve = std::move(resolve), host, port] {
      auto answer = resolve(host, port);
      std::lock_guard lock(lookup->mutex);
      lookup->answer = std::move(answer);
      lookup->done.notify_all();
    }).detach();
  } catch (const std::system_error& e) {
    return fail(os_io_error(e.code().value()));
  }
  std::unique_lock lock(lookup->mutex);
  // The predicate covers an answer that came before the wait began, and wake-ups without one.
  if (!lookup->done.wait_for(lock, deadline, [&] { return lookup->answer.has_value(); }))
    return fail(resolve_error(std::string(kResolveTimedOut)));
  return std::move(*lookup->answer);
}

std::string greeting_host_name() {
  // The array starts zeroed and the last byte is withheld from gethostname, so a name cut short
  // still ends in a zero byte.
  char name[256] = "";
  if (::gethostname(name, sizeof name - 1) != 0 || !*name) return "[127.0.0.1]";
  // The DNS name when the resolver knows one; the host name as it stands otherwise.
  addrinfo hints{};
  hints.ai_flags = AI_CANONNAME;
  addrinfo* found = nullptr;
  std::string out = name;
  if (::getaddrinfo(name, nullptr, &hints, &found) == 0 && found) {
    if (found->ai_canonname && *found->ai_canonname) out = found->ai_canonname;
    ::freeaddrinfo(found);
  }
  return out;
}

}  // namespace tarvion

// Name resolution with a deadline. The system resolver has no time-out a caller can
// set, so the look-up runs on a helper thread of its own and the caller stops waiting
// when the deadline passes; the helper then finishes on its own and nobody reads its
// answer.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/core_error.hpp"

struct addrinfo;

namespace tarvion {

struct AddressListFree {
  void operator()(addrinfo* list) const;
};
using AddressList = std::unique_ptr<addrinfo, AddressListFree>;

// The system resolver's answer for host and port (stream sockets, any family), at once
// and without a deadline; possibly empty. Errors: the resolver's text (CoreError Tls).
Result<AddressList> resolve_addresses(const std::string& host, uint16_t port);

inline constexpr std::string_view kResolveTimedOut = "name resolution timed out";
inline constexpr std::string_view kNoAddress = "server nemá adresu";

// The first address the resolver answers for host and port, as a numeric host text
// ("192.0.2.1", "::1"). Errors (CoreError Tls): the resolver's text, kNoAddress when
// it answers no address, kResolveTimedOut when the deadline passes first.
// `lookup` stands in for the system resolver (tests); it runs on the helper thread and
// must own what it uses.
using AddressLookup = std::function<Result<std::string>(const std::string& host, uint16_t port)>;
Result<std::string> resolve_first_address(const std::string& host, uint16_t port, std::chrono::milliseconds deadline,
                                          AddressLookup lookup = {});

// The name this machine greets servers with (SMTP's EHLO): its DNS host name, else
// "[127.0.0.1]".
std::string greeting_host_name();

}  // namespace tarvion

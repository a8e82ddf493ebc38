/*
 * Tests whether the session bus address in the environment leads to a socket file that is gone
 * and, if so, warns on stderr and unsets the variable for this process.
 */
#include "shell/session_bus.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace tarvion::shell {

bool session_bus_address_is_dead(std::string_view address) {
  bool any = false;
  while (!address.empty()) {
    auto end = address.find(';');
    auto entry = address.substr(0, end);
    address = end == std::string_view::npos ? std::string_view{} : address.substr(end + 1);
    if (entry.empty()) continue;
    constexpr std::string_view kPath = "unix:path=";
    // An entry of another kind cannot be judged by looking for a file, so it makes the whole
    // address count as live.
    if (!entry.starts_with(kPath)) return false;
    auto path = entry.substr(kPath.size());
    path = path.substr(0, path.find(','));  // further key=value pairs (guid=...)
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::path(std::string(path)), ec)) return false;
    any = true;
  }
  // Still false for an empty address or one of bare semicolons, since no entry was examined.
  return any;
}

void forget_dead_session_bus() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!address || !session_bus_address_is_dead(address)) return;
  std::fprintf(stderr, "Tarvion: relačná zbernica D-Bus nie je dostupná, trezor hesiel nebude fungovať\n");
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

}  // namespace tarvion::shell

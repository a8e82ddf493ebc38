// The session bus as the web view's sandbox sees it. The sandbox binds the bus socket named
// in DBUS_SESSION_BUS_ADDRESS into the web process and aborts the whole program when that
// socket is missing (a stale address left from an ended session). Without a live bus the
// program runs as it does with none: secrets answer the vault's error, nothing else needs it.
#pragma once

#include <string_view>

namespace tarvion::shell {

// True when every entry of the address list is "unix:path=P" with no file at P.
bool session_bus_address_is_dead(std::string_view address);

// Unsets DBUS_SESSION_BUS_ADDRESS when it is dead; called before anything opens the bus.
void forget_dead_session_bus();

}  // namespace tarvion::shell

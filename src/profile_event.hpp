// The event that the stored settings document changed: sent once after every command or
// scheduler step that stored it (whoever the writer was: a save of the settings window,
// a pull of the settings sync, an import from the companion platform, a DAV change, a
// snooze or its return), so that every open view takes in the stored document instead
// of acting on the copy it read before. Its payload is null; a view reads the document
// with get_profile, which always gives the newest one.
#pragma once

#include <string_view>

namespace tarvion::app {

class App;

inline constexpr std::string_view kEventProfile = "tarvion://profil";

// Emits kEventProfile when the document was stored since the last time it was told.
void tell_profile_saves(App& app);

}  // namespace tarvion::app

// Font stacks fitted to the machine, for the native window. WebKitGTK asks fontconfig for the
// families of a stack in turn until one it can use; every family the machine lacks costs a
// full match and an alias check (2-3 ms) for each weight and size the page draws. The page's
// stacks are written for several desktops and name half a dozen families any one machine
// lacks: on a machine without them, some 200 ms of the first paint. The window serves its
// style sheets with those families taken out, so the engine picks the same font without
// looking for the others.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tarvion::shell {

// What the family is drawn with here, as the web engine decides it: the family itself when
// fontconfig's match is that family; the installed family the configuration binds to it as
// a metric-compatible stand-in (strong or same binding, e.g. Arial to Liberation Sans), which
// the engine would take after a slow alias check; nullopt when the engine would pass over it.
struct EngineFamily {
  bool drawn = false;
  std::string stand_in;  // empty: the family itself
};
EngineFamily engine_family(std::string_view family);

// The style sheet with every font stack fitted to `lookup`: a family it answers as not drawn
// is taken out, one drawn by a stand-in is named by the stand-in. A font stack is a
// declaration of font-family or of a custom property whose value is a plain comma list of
// family names (quoted, or bare words) ending with a generic family (system-ui and the ui-
// ones count as generic there). Generic families stay as written, as does the one ending the
// stack; system-ui and the ui- ones elsewhere are asked of `lookup` like names. Any other
// value is left as it is.
std::string fit_font_stacks(std::string_view css, const std::function<EngineFamily(std::string_view)>& lookup);

}  // namespace tarvion::shell

// What the user does in a mail frame, handed to the page. The frame is sandboxed without
// scripts, and WebKitGTK then runs no listener at all in its document, the page's own
// included, so the page's link check and its keys would never hear of it. The shell sees it
// instead and tells the page as page events (window.__tarvion_event):
//   kFrameLinkEvent  {x, y, from_x, from_y}: a primary or middle click (any modifier) went
//                    up at x, y after going down at from_x, from_y (the page's pixels); the
//                    engine's own navigation of a frame's link goes nowhere (the page's
//                    frame-src refuses it, stops_link too), so only the page's check opens it;
//   kFrameHoverEvent {href}: the link under the pointer changed (null: none);
//   kFrameMenuEvent  {href, focus}: the context menu of the link to href was asked for, by
//                    the pointer (focus: false, the link under it) or the keyboard (focus:
//                    true, the focused link), as the engine's hit test names it; the engine's
//                    own menu is not shown;
//   kFrameKeyEvent   {key, altKey, ctrlKey, metaKey, shiftKey, repeat}: a key was pressed
//                    (the page keeps it only while a mail frame has the focus; Enter there
//                    activates the focused link).
// The page looks in its own mail documents for the link (at that point; the link under the
// pointer or the focused one with that address; Enter: the focused link), so an event can
// make it check a link that is there, never open one that is not.
#pragma once

#include <optional>
#include <string>

typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitNavigationAction WebKitNavigationAction;

namespace tarvion::shell {

inline constexpr const char* kFrameLinkEvent = "tarvion://ramec-odkaz";
inline constexpr const char* kFrameHoverEvent = "tarvion://ramec-odkaz-pod-mysou";
inline constexpr const char* kFrameMenuEvent = "tarvion://ramec-menu-odkazu";
inline constexpr const char* kFrameKeyEvent = "tarvion://ramec-kluc";

// The DOM key name of a GDK key value ("Escape", "ArrowDown", "j", "#"...), or nullopt for a
// key the page has no use for (a modifier alone, a function key).
std::optional<std::string> dom_key(unsigned keyval);

// Whether `uri` only moves within the view's top document (a fragment of its own address).
bool moves_within(const char* view_uri, const std::string& uri);

// Whether a navigation is a link activated outside a move within the top document: the mail
// frame's links reach the page by the events above, so the caller stops their navigation.
bool stops_link(WebKitWebView* view, WebKitNavigationAction* action, const std::string& uri);

// Connects the pointer's link, its clicks, the context menu and the keys of `view` to the page.
void connect_frame_input(WebKitWebView* view);

}  // namespace tarvion::shell

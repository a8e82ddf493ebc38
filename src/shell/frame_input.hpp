// The mail frame's links and the engine's own ways out of the page. The frame's own script
// tells the page what the user does there (lib/relayed_view.ts); the engine would still follow
// a frame's link by itself, and open, save or copy it from its own menu, past the page's link
// check: the shell stops both.
#pragma once

#include <string>

typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitNavigationAction WebKitNavigationAction;

namespace tarvion::shell {

// Whether `uri` only moves within the view's top document (a fragment of its own address).
bool moves_within(const char* view_uri, const std::string& uri);

// Whether a navigation is a link activated outside a move within the top document: the mail
// frame's links reach the page's check by its script, so the caller stops their navigation.
bool stops_link(WebKitWebView* view, WebKitNavigationAction* action, const std::string& uri);

// Keeps the engine's context menu of a link in `view` from opening: the page's sheet stands
// in for it (the frame's script asks for that sheet).
void connect_frame_input(WebKitWebView* view);

}  // namespace tarvion::shell

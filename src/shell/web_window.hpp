// The native window as commands and plugins see it. Main thread only.
#pragma once

#include <string>

#include "base/core_error.hpp"

namespace tarvion::shell {

class WebWindow {
 public:
  virtual ~WebWindow() = default;
  // Hands the script to the web view; fails when the view is gone.
  virtual Status evaluate_script(const std::string& script) = 0;
  virtual void set_title(const std::string& title) = 0;
  // Starts a window move with the pointer, as a title-bar drag does.
  virtual void start_dragging() = 0;
  // The same as the user closing the window.
  virtual void close() = 0;
};

}  // namespace tarvion::shell

// Calling a command through the application's dispatch from a test, as the front end
// does, and waiting on the main loop for its answer. For the executables that link the
// application.
#pragma once

#include <glib.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app.hpp"
#include "dispatch.hpp"

namespace tarvion::testing {

inline app::Answer call_command(app::App& app, const std::string& cmd, app::Json args) {
  std::optional<app::Answer> got;
  app::dispatch(app, app::Call{cmd, std::move(args), nullptr, [&](const app::Answer& a) { got = a; }});
  while (!got) g_main_context_iteration(nullptr, TRUE);
  if (!*got) return *got;
  // The value as the page reads it, from the answer's text: a long list comes written.
  app::Json wire = app::Json::parse(app::answer_text(*got));
  return std::move(wire["ok"]);
}

// The answer of a command expected to succeed; a failure fails the test and gives null.
inline app::Json call_ok(app::App& app, const std::string& cmd, app::Json args) {
  auto a = call_command(app, cmd, std::move(args));
  EXPECT_TRUE(a) << cmd << ": " << (a ? "" : a.error().text);
  return a ? *a : app::Json();
}

}  // namespace tarvion::testing

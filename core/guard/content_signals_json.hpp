// The stored form of a message's content signals (kept beside its cached body, see
// store_bodies.hpp), written and read by one declaration.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "base/json_read.hpp"
#include "base/json_write.hpp"
#include "guard/spam.hpp"

namespace tarvion::json {

template <>
struct Record<ContentSignals> {
  static constexpr std::string_view name = "ContentSignals";
  static constexpr auto members = std::tuple{
      req("shortener", &ContentSignals::shortener), req("bare_ip", &ContentSignals::bare_ip),
      req("misleading_host", &ContentSignals::misleading_host), req("credentials", &ContentSignals::credentials),
      req("hidden_ai_text", &ContentSignals::hidden_ai_text)};
};

}  // namespace tarvion::json

namespace tarvion {

// Nothing when the text would not read back as exactly these signals (a host that is not
// valid UTF-8): such signals are not worth keeping.
std::optional<std::string> content_signals_text(const ContentSignals& signals);
// Nothing for a text that is not a stored form.
std::optional<ContentSignals> content_signals_from_text(std::string_view text);

}  // namespace tarvion

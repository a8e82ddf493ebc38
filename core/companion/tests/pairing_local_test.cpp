#include "companion/pairing_local.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tarvion {
namespace {

// The instance a pairing reply names against the address the user typed: one origin
// (scheme, host as IDNA writes it in lower case, port), whatever the path or the case.
TEST(PairedInstance, IsTheTypedOrigin) {
  struct Case {
    const char* typed;
    const char* instance;
    bool same;
  } cases[] = {
      {"https://kabrix.example.sk", "https://kabrix.example.sk/", true},
      {"https://kabrix.example.sk", "HTTPS://Kabrix.Example.SK:443/app", true},
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080/", true},
      {"https://kabríx.sk", "https://xn--kabrx-2sa.sk", true},
      {"https://xn--kabrx-2sa.sk", "https://KABRÍX.sk/", true},
      {"https://[::1]:9000", "https://[0:0:0:0:0:0:0:1]:9000", true},
      {"http://127.0.0.1:8080", "http://localhost:8080", false},
      {"http://localhost:8080", "http://[::1]:8080", false},
      {"http://127.0.0.1:8080", "http://127.0.0.1:8081", false},
      {"https://kabrix.example.sk", "http://kabrix.example.sk", false},
      {"https://kabrix.example.sk", "https://kabrix.example.sk.evil.test", false},
      {"https://kabrix.example.sk", "https://kabrix.example.sk@evil.test", false},
      {"https://kabrix.example.sk", "https://kаbrix.example.sk", false},  // Cyrillic "а"
      {"https://kabrix.example.sk", "", false},
      {"https://kabrix.example.sk", "kabrix.example.sk", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(names_the_typed_instance(c.typed, c.instance), c.same) << c.typed << " / " << c.instance;
}

}  // namespace
}  // namespace tarvion

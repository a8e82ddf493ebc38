#include "base/url_host.hpp"

#include <gtest/gtest.h>

namespace tarvion {
namespace {

TEST(UrlHost, Table) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"https://user:pw@WWW.Example.COM:8443/a/b?x=1#f", "example.com"},
      {"http://[::1]:11434/api", "::1"},
      {"www.www.firma.sk/x", "firma.sk"},
      {"  mailto:x@Posta.SK ", "posta.sk"},
      {"http://firma.sk./", "firma.sk"},
      {"http://Gpu.Local.:11434/x", "gpu.local"},
      {"", ""},
      {"http://ŽIAR.sk", "žiar.sk"},
  };
  for (const auto& c : cases) EXPECT_EQ(url_host(c.in), c.want) << c.in;
}

TEST(UrlOnThisDevice, OnlyLoopbackLiteralsAndLocalhost) {
  struct Case {
    const char* in;
    bool local;
  } cases[] = {
      {"http://127.0.0.1:11434", true},
      {"  HTTP://LOCALHOST:11434/api ", true},
      {"http://127.8.9.10", true},
      {"http://[::1]:11434", true},
      {"http://user@localhost.:1", true},
      {"localhost", true},
      {"http://127.evil.example:11434", false},
      {"http://127.0.0.1.nip.io", false},
      {"http://192.168.1.5:11434", false},
      {"http://sub.localhost", false},
      {"http://[::2]:1", false},
      {"http://localhost@evil.example", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(url_on_this_device(c.in), c.local) << c.in;
}

}  // namespace
}  // namespace tarvion

/*
 * Checks two readers of a URL's host that treat odd spellings differently. url_host reads them as
 * browsers do and gives a normalized host, while url_on_this_device answers whether the address is
 * this machine and says no where programs could read it differently.
 */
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
      // Read as the engines read it: the authority ends at the backslash.
      {"https://zly.ru\\@banka.sk/", "zly.ru"},
      {"http:\\\\zly.ru\\@banka.sk", "zly.ru"},
      {"https://zly.ru%2F@banka.sk/", "banka.sk"},
      {"https://ba\tnka.sk\n/", "banka.sk"},
      {"http://0x7f.1/", "127.0.0.1"},
      {"https://xn--80ak6aa92e.com/", "\u0430\u0440\u0440\u04CF\u0435.com"},
      {"localhost:11434", "localhost"},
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
      // Readers disagree on these (the runtime's HTTP library is no browser): never ours.
      {"http://localhost\\@evil.example", false},
      {"http://local\thost:11434", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(url_on_this_device(c.in), c.local) << c.in;
}

}  // namespace
}  // namespace tarvion

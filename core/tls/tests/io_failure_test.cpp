/*
 * Runs a table of input/output errors through two functions: one gives the network id, the other
 * the Slovak sentence shown to the user, with the system's words quoted at its end. Errors that
 * are not about the network, such as a full disk, have the id None but still get a sentence. Texts
 * are compared whole, so any change of wording must be made here too. The quoted numbers, such as
 * 113 for EHOSTUNREACH, are Linux errno values.
 */
#include "tls/io_failure.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>


namespace tarvion {
namespace {

// Shared by the two resolver rows, which differ only in the quoted words.
constexpr std::string_view kUnresolvable =
    "server sa v sieti nenašiel — skontroluj jeho adresu a pripojenie na internet";

TEST(IoFailure, EachKindItsSentenceThenTheSystemsWords) {
  struct Case {
    CoreError io;
    ErrorId network;
    std::string text;
  } cases[] = {
      {resolve_error("Name or service not known"), ErrorId::Unresolvable,
       std::string(kUnresolvable) + " („Name or service not known“)"},
      {resolve_error("could not resolve to any addresses"), ErrorId::Unresolvable,
       std::string(kUnresolvable) + " („could not resolve to any addresses“)"},
      {os_io_error(EHOSTUNREACH), ErrorId::Unreachable,
       "server je zo siete nedostupný — skontroluj pripojenie na internet („No route to host (os error 113)“)"},
      {os_io_error(ENETUNREACH), ErrorId::Unreachable,
       "server je zo siete nedostupný — skontroluj pripojenie na internet („Network is unreachable (os error 101)“)"},
      {os_io_error(ECONNREFUSED), ErrorId::Refused,
       "server neodpovedá (spojenie odmietol) — skús to znova neskôr; ak sa to opakuje, skontroluj adresu a port "
       "servera („Connection refused (os error 111)“)"},
      {os_io_error(ETIMEDOUT), ErrorId::TimedOut,
       "server neodpovedal včas — skús to znova neskôr alebo skontroluj pripojenie na internet („Connection timed out "
       "(os error 110)“)"},
      {os_io_error(ECONNRESET), ErrorId::Dropped,
       "spojenie so serverom sa prerušilo — skús to znova; ak sa to opakuje, skontroluj pripojenie na internet "
       "(„Connection reset by peer (os error 104)“)"},
      {os_io_error(ENOSPC), ErrorId::None,
       "disk je plný — uvoľni miesto na disku; uložená pošta sa dá čítať, ale nič nové sa neuloží („No space left on "
       "device (os error 28)“)"},
      {io_error("line too long"), ErrorId::None,
       "so súborom sa nepodarilo pracovať — skontroluj, či súbor a jeho priečinok existujú a či k nim máš práva („line "
       "too long“)"},
  };
  for (const auto& c : cases) {
    // The id is asked of the raw error, because the converted one has the kind Other in every row.
    EXPECT_EQ(io_network_id(c.io), c.network) << c.io.text;
    CoreError shown = io_error_to_core(c.io);
    EXPECT_EQ(shown.kind, CoreErrorKind::Other);
    EXPECT_EQ(shown.text, c.text);
  }
}

}  // namespace
}  // namespace tarvion

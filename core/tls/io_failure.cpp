#include "tls/io_failure.hpp"

#include <cerrno>
#include <string>

namespace tarvion {

namespace {

struct Row {
  IoFailure kind;
  std::string_view text;
};

constexpr Row kTexts[] = {
    {IoFailure::File, "súbor"},
    {IoFailure::Unresolvable, "Server sa v sieti nenašiel — skontroluj jeho adresu a pripojenie na internet"},
    {IoFailure::Unreachable, "Server je zo siete nedostupný — skontroluj pripojenie na internet"},
    {IoFailure::Refused, "Server odmietol sieťové spojenie — skontroluj adresu a port servera"},
    {IoFailure::TimedOut, "Server v sieti neodpovedá — skús to znova neskôr"},
    {IoFailure::Dropped, "Sieťové spojenie so serverom sa prerušilo"},
};

}  // namespace

IoFailure io_failure_of(const CoreError& io) {
  if (io.unresolved) return IoFailure::Unresolvable;
  switch (io.code) {
    case ENETDOWN:
    case ENETUNREACH:
    case EHOSTDOWN:
    case EHOSTUNREACH:
      return IoFailure::Unreachable;
    case ECONNREFUSED:
      return IoFailure::Refused;
    case ETIMEDOUT:
      return IoFailure::TimedOut;
    case ECONNRESET:
    case ECONNABORTED:
    case EPIPE:
      return IoFailure::Dropped;
    default:
      return IoFailure::File;
  }
}

std::string_view io_failure_text(IoFailure kind) {
  for (const Row& r : kTexts)
    if (r.kind == kind) return r.text;
  return kTexts[0].text;
}

CoreError io_error_to_core(const CoreError& io) {
  IoFailure kind = io_failure_of(io);
  std::string text(io_failure_text(kind));
  if (kind == IoFailure::File) return other_error(text + ": " + io.text);
  return other_error(text + " (" + io.text + ")");
}

}  // namespace tarvion

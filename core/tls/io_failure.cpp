#include "tls/io_failure.hpp"

#include <cerrno>
#include <string>

namespace tarvion {

namespace {

struct Row {
  IoFailure kind;
  ErrorId id;
};

// The network's failures are rows of the table of error kinds (base/error_kinds.def).
constexpr Row kKinds[] = {
    {IoFailure::Unresolvable, ErrorId::Unresolvable}, {IoFailure::Unreachable, ErrorId::Unreachable},
    {IoFailure::Refused, ErrorId::Refused},           {IoFailure::TimedOut, ErrorId::TimedOut},
    {IoFailure::Dropped, ErrorId::Dropped},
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

ErrorId io_failure_id(IoFailure kind) {
  for (const Row& r : kKinds)
    if (r.kind == kind) return r.id;
  return ErrorId::None;
}

CoreError io_error_to_core(const CoreError& io) {
  IoFailure kind = io_failure_of(io);
  if (kind == IoFailure::File) {
    // A full disk is the disk notice's, whatever file it happened to.
    if (io.code == ENOSPC || io.code == EDQUOT) return kinded_error(CoreErrorKind::Other, ErrorId::DiskFull, io.text);
    return kinded_error(CoreErrorKind::Other, ErrorId::FileFailed, io.text);
  }
  return kinded_error(CoreErrorKind::Other, io_failure_id(kind), io.text);
}

}  // namespace tarvion

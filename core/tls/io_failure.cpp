/*
 * Sorts a system error into a network failure, a full disk or a plain file error; io_error_to_core
 * asks io_network_id first and looks at the disk only when that gives None.
 */
#include "tls/io_failure.hpp"

#include <cerrno>
#include <string>

namespace tarvion {

ErrorId io_network_id(const CoreError& io) {
  // The resolver's mark decides before the number, so a failed lookup is Unresolvable whatever
  // code it carries.
  if (io.unresolved) return ErrorId::Unresolvable;
  switch (io.code) {
    case ENETDOWN:
    case ENETUNREACH:
    case EHOSTDOWN:
    case EHOSTUNREACH: return ErrorId::Unreachable;
    case ECONNREFUSED: return ErrorId::Refused;
    case ETIMEDOUT: return ErrorId::TimedOut;
    case ECONNRESET:
    case ECONNABORTED:
    case EPIPE: return ErrorId::Dropped;
    default: return ErrorId::None;
  }
}

CoreError io_error_to_core(const CoreError& io) {
  ErrorId id = io_network_id(io);
  // A full disk is the disk notice's, whatever file it happened to.
  if (id == ErrorId::None) id = io.code == ENOSPC || io.code == EDQUOT ? ErrorId::DiskFull : ErrorId::FileFailed;
  return kinded_error(CoreErrorKind::Other, id, io.text);
}

}  // namespace tarvion

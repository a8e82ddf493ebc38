/*
 * Reduces an error from opening the store to one StartFailure, which is then rendered as a
 * paragraph or as JSON. Both renderings take their wording from the error kind row of the stored
 * id, so they cannot disagree.
 */
#include "start_failure.hpp"

#include <sys/statvfs.h>

#include "base/json_read.hpp"

namespace tarvion::app {

namespace {

// Below this a SQLite write of a few pages may already fail.
constexpr unsigned long long kNearlyFullBytes = 1024 * 1024;

}  // namespace

StartFailure start_failure_of(const CoreError& e, const std::filesystem::path& file) {
  StartFailure f;
  f.id = e.id == ErrorId::None ? ErrorId::DbUnopenable : e.id;
  f.file = file.string();
  // An unnamed error has only its text to draw the detail from; a named one brings its outside
  // words separately.
  f.detail = e.id == ErrorId::None ? outside_words(e.text) : e.outside;
  return f;
}

std::string start_failure_text(const StartFailure& f) {
  const ErrorKindRow& r = error_kind_row(f.id);
  std::string out = "Tarvion sa nespustil: " + std::string(r.text) + ". Súbor databázy: " + f.file + ". Čo urobiť: " +
                    std::string(r.step) + ". Nič sa nezmazalo.";
  if (!f.detail.empty()) out += " („" + f.detail + "“)";
  return out;
}

json::Value start_failure_json(const StartFailure& f) {
  const ErrorKindRow& r = error_kind_row(f.id);
  return json::Value{{"kind", r.wire}, {"co", r.text}, {"subor", f.file}, {"krok", r.step}, {"povodne", f.detail}};
}

bool disk_nearly_full(const std::filesystem::path& dir) {
  struct statvfs s{};
  // A failed query counts as not full.
  if (::statvfs(dir.c_str(), &s) != 0) return false;
  // With 4096-byte fragments, 255 available blocks are nearly full and 256 are not.
  return static_cast<unsigned long long>(s.f_bavail) * s.f_frsize < kNearlyFullBytes;
}

}  // namespace tarvion::app

// Fuzz target: RFC 2047 encoded words in header text. Any bytes decode to UTF-8, and valid
// UTF-8 in an address list stays valid once its words are quoted. A subject the program
// writes (GMime encodes and folds it, as for a message sent) reads back as the text given,
// without its outer blanks, unless it holds what looks like an encoded word.
#include <gmime/gmime.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "analysis/encoded_words.hpp"
#include "analysis/gmime_setup.hpp"
#include "base/ascii.hpp"
#include "base/fuzz/fuzz_check.hpp"
#include "base/gobject_ptr.hpp"
#include "base/utf8.hpp"

namespace {

using namespace tarvion;

// The Subject header's value as a message with this subject is written.
std::string written_subject(const std::string& subject) {
  GObjectPtr<GMimeMessage> message(g_mime_message_new(TRUE));
  g_mime_message_set_subject(message.get(), subject.c_str(), "utf-8");
  GCharPtr headers(g_mime_object_get_headers(GMIME_OBJECT(message.get()), nullptr));
  std::string_view all = headers.get();
  size_t at = all.find("Subject:");
  if (at == std::string_view::npos) return {};
  at += 8;
  size_t end = at;
  while ((end = all.find('\n', end)) != std::string_view::npos && end + 1 < all.size() &&
         (all[end + 1] == ' ' || all[end + 1] == '\t'))
    ++end;
  return std::string(all.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  bool valid = utf8_valid(in);

  fuzz_check(utf8_valid(decode_encoded_words(in)));
  std::string quoted = quote_encoded_words(in);
  if (valid) fuzz_check(utf8_valid(quoted));

  // The composer sends a subject without control characters (NUL included). Text that looks
  // like an encoded word GMime writes as it stands, so it reads back decoded: left out.
  if (!valid || in.find("=?") != std::string_view::npos) return 0;
  for (size_t i = 0; i < in.size();)
    if (is_control_char(utf8_next(in, i))) return 0;
  ensure_gmime();
  std::string subject(in);
  fuzz_check(decode_encoded_words(written_subject(subject)) == trim_ascii(subject));
  return 0;
}

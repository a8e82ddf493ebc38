#include "analysis/prilohy.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <memory>

#include <gio/gio.h>
#include <unicode/uchar.h>

#include "base/unicode.hpp"
#include "base/utf8.hpp"

namespace tarvion {

namespace {

using GText = std::unique_ptr<gchar, decltype([](gchar* p) { g_free(p); })>;

constexpr size_t kMaxNameChars = 120;
// Linux file names are limited to 255 bytes; leave room for " (999)".
constexpr size_t kMaxNameBytes = 240;
// What counts as an extension when a long name is shortened (".pdf", ".desktop", ".tar").
constexpr size_t kMaxExtensionChars = 16;

// U+2800 is a symbol by its class, yet draws nothing: behind an extension it hides it.
bool is_invisible(char32_t c) {
  const auto u = static_cast<UChar32>(c);
  return u_hasBinaryProperty(u, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) || u_charType(u) == U_FORMAT_CHAR || c == 0x2800;
}

// White space other than the plain space (no-break, em, ideographic spaces) reads as one.
char32_t as_shown(char32_t c) { return c > 0x7F && is_unicode_white_space(c) ? U' ' : c; }

bool replaced_by_underscore(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
  return c < 0x80 && std::string_view("/\\:*?\"<>|").find(static_cast<char>(c)) !=
                         std::string_view::npos;
}

bool trimmed(char32_t c) { return c == '.' || is_unicode_white_space(c); }

std::u32string decode(std::string_view s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) out += utf8_next(s, i);
  return out;
}

std::string encode(std::u32string_view s) {
  std::string out;
  for (char32_t c : s) utf8_append(out, c);
  return out;
}

void trim_end(std::u32string& s) {
  while (!s.empty() && trimmed(s.back())) s.pop_back();
}

// The last extension of a name that is too long: from its last full stop, when that is
// not the first character and what follows is short enough to be an extension.
size_t kept_extension(const std::u32string& s) {
  size_t dot = s.rfind(U'.');
  if (dot == std::u32string::npos || dot == 0 || s.size() - dot > kMaxExtensionChars) return s.size();
  return dot;
}

bool fits(const std::u32string& s) { return s.size() <= kMaxNameChars && encode(s).size() <= kMaxNameBytes; }

// A name too long for the disk loses characters in the middle, marked by "…", so the
// extension the desktop opens the file by stays the one the reader showed.
void shorten(std::u32string& s) {
  if (fits(s)) return;
  size_t dot = kept_extension(s);
  std::u32string tail = dot < s.size() ? U"\u2026" + s.substr(dot) : std::u32string();
  std::u32string head = s.substr(0, dot);
  head.resize(std::min(head.size(), kMaxNameChars - tail.size()));
  while (!head.empty() && !fits(head + tail)) head.pop_back();
  trim_end(head);
  s = head + tail;
}

bool is_reserved_device(std::u32string_view stem) {
  std::string up;
  for (char32_t c : stem) {
    if (c >= 0x80) return false;
    up += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : static_cast<char>(c);
  }
  static constexpr std::array<std::string_view, 6> fixed = {"CON", "PRN",    "AUX",
                                                            "NUL", "CONIN$", "CONOUT$"};
  for (auto f : fixed)
    if (up == f) return true;
  return up.size() == 4 && (up.starts_with("COM") || up.starts_with("LPT")) && up[3] >= '0' &&
         up[3] <= '9';
}

bool path_exists(const std::filesystem::path& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0;
}

CoreError file_error(int errnum) {
  CoreError e = os_io_error(errnum);
  e.kind = CoreErrorKind::Other;
  return e;
}

}  // namespace

std::string sanitize_attachment_name(std::string_view name) {
  std::u32string out;
  for (char32_t c : decode(name)) {
    if (is_invisible(c)) continue;
    out += replaced_by_underscore(c) ? U'_' : as_shown(c);
  }
  size_t start = 0;
  while (start < out.size() && trimmed(out[start])) ++start;
  out.erase(0, start);
  trim_end(out);
  if (out.empty()) return "priloha";
  shorten(out);
  std::u32string_view stem = std::u32string_view(out).substr(0, out.find(U'.'));
  std::string result = encode(out);
  return is_reserved_device(stem) ? "_" + result : result;
}

std::string visible_attachment_name(std::string_view name) {
  std::u32string out;
  for (char32_t c : decode(name))
    if (!is_invisible(c)) out += as_shown(c);
  return encode(out);
}

std::string program_content_type(std::string_view bytes) {
  // Types that run when the desktop opens them; GIO's own "can be executable" would take in
  // every text file.
  static constexpr std::array<const char*, 9> programs = {
      "application/x-executable",  "application/x-pie-executable", "application/x-sharedlib",
      "application/x-desktop",     "application/x-shellscript",    "application/x-msdownload",
      "application/x-ms-dos-executable", "application/x-msi",       "application/x-perl"};
  if (bytes.empty()) return {};
  gboolean uncertain = FALSE;
  GText type(g_content_type_guess(nullptr, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), &uncertain));
  if (!type) return {};
  for (const char* p : programs)
    if (g_content_type_is_a(type.get(), p)) {
      GText mime(g_content_type_get_mime_type(type.get()));
      return mime ? std::string(mime.get()) : std::string(type.get());
    }
  if (g_content_type_is_mime_type(type.get(), "text/x-python") || g_content_type_is_mime_type(type.get(), "text/x-python3"))
    return std::string(type.get());
  return {};
}

DesktopOpening desktop_opening(std::string_view name, std::string_view bytes) {
  struct Kind {
    const char* druh;
    std::array<const char*, 8> types;
  };
  static constexpr std::array<Kind, 3> kinds = {{
      {"spustitelny",
       {"application/x-desktop", "application/x-shellscript", "application/x-executable", "text/x-python",
        "text/x-python3", "application/x-perl", "application/x-ruby", "application/javascript"}},
      {"web",
       {"text/html", "application/xhtml+xml", "image/svg+xml", "application/x-mimearchive", "multipart/related",
        nullptr, nullptr, nullptr}},
      {"import",
       {"text/calendar", "text/vcard", "text/x-vcard", "text/directory", "message/rfc822", "application/ics", nullptr,
        nullptr}},
  }};
  if (std::string program = program_content_type(bytes); !program.empty()) return {"spustitelny", program};
  const std::string file(name);
  gboolean uncertain = FALSE;
  GText type(g_content_type_guess(file.empty() ? nullptr : file.c_str(), reinterpret_cast<const guchar*>(bytes.data()),
                                  bytes.size(), &uncertain));
  if (!type) return {};
  GText mime(g_content_type_get_mime_type(type.get()));
  std::string typ = mime ? std::string(mime.get()) : std::string(type.get());
  for (const Kind& k : kinds)
    for (const char* t : k.types)
      if (t && g_content_type_is_a(type.get(), t)) return {k.druh, typ};
  return {"", typ};
}

Result<std::filesystem::path> unique_target_path(const std::filesystem::path& folder,
                                                 std::string_view name) {
  std::filesystem::path first = folder / std::string(name);
  if (!path_exists(first)) return first;
  size_t dot = name.rfind('.');
  bool has_ext = dot != std::string_view::npos && dot != 0;
  std::string stem(has_ext ? name.substr(0, dot) : name);
  std::string ext(has_ext ? name.substr(dot) : std::string_view());
  for (int n = 2; n <= 999; ++n) {
    std::filesystem::path p = folder / (stem + " (" + std::to_string(n) + ")" + ext);
    if (!path_exists(p)) return p;
  }
  // The name is the sender's: read over like any outside words before it stands in the sentence.
  return fail(filled_error(CoreErrorKind::Other, ErrorId::NoFreeName, {outside_words(name)}));
}

Status mark_zone_identifier(const std::filesystem::path& path, std::string_view bytes,
                            std::string_view origin_url) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return fail(file_error(errno));
  auto give_up = [&](int err) {
    ::close(fd);
    ::unlink(path.c_str());  // ours: created above, never someone else's file
    return fail(file_error(err));
  };
  for (size_t done = 0; done < bytes.size();) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return give_up(errno);
    }
    done += static_cast<size_t>(n);
  }
  // Refused (no extended attributes on this file system): the file stays unmarked.
  (void)::fsetxattr(fd, "user.Zone.Identifier", kZoneMarker.data(), kZoneMarker.size(), 0);
  if (!origin_url.empty())
    (void)::fsetxattr(fd, "user.xdg.origin.url", origin_url.data(), origin_url.size(), 0);
  if (::close(fd) != 0) {
    int err = errno;
    ::unlink(path.c_str());
    return fail(file_error(err));
  }
  return {};
}

CoreError save_failure(const CoreError& io) {
  if (io.code == ENOSPC || io.code == EDQUOT) return kinded_error(CoreErrorKind::Other, ErrorId::DiskFull, io.text);
  return kinded_error(CoreErrorKind::Other, ErrorId::SaveFailed, io.text);
}

Result<std::filesystem::path> write_new_file(const std::filesystem::path& folder, std::string_view name,
                                             std::string_view bytes, WriteFailure failure) {
  // Saves racing for the same name: each lost race moves on to the next free number, and
  // unique_target_path itself gives up after 999 names.
  constexpr int kNameClaims = 1000;
  for (int claim = 0; claim < kNameClaims; ++claim) {
    auto path = unique_target_path(folder, name);
    if (!path) return fail(path.error());
    auto written = mark_zone_identifier(*path, bytes);
    if (written) return *path;
    if (written.error().code != EEXIST) return fail(failure(written.error()));
  }
  return fail(failure(io_error(std::string(name) + ": názov je stále obsadený")));
}

}  // namespace tarvion

/*
 * Recognises an HTML page sent in place of a DAV reply and turns it into an error that quotes the
 * page. The tests run on a lowered copy, while the quoted words are cut from the reply itself, so
 * their letter case survives. A password field anywhere, or a sign-in word in the title, selects
 * the login error, and the calendar flag then picks between the two ids of that kind.
 */
#include "dav/web_page_reply.hpp"

#include <string>

#include "base/ascii.hpp"
#include "base/utf8.hpp"
#include "dav/dav_request.hpp"

namespace tarvion {
namespace {

bool contains(std::string_view lower_text, std::string_view word) { return lower_text.find(word) != std::string_view::npos; }

// The text of an HTML fragment: tags left out, runs of white space made one blank.
std::string visible_text(std::string_view html) {
  std::string out;
  bool in_tag = false, blank = false;
  for (char c : html) {
    if (c == '<') in_tag = true;
    if (in_tag) {
      if (c == '>') in_tag = false, blank = true;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      blank = true;
      continue;
    }
    // The blank is written only ahead of a further visible character, so neither end gets one:
    // "<b>Sign</b> in " gives "Sign in".
    if (blank && !out.empty()) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

bool begins_as_html(std::string_view lower) {
  while (!lower.empty() && (lower.front() == ' ' || lower.front() == '\t' || lower.front() == '\r' || lower.front() == '\n'))
    lower.remove_prefix(1);
  return lower.starts_with("<!doctype html") || lower.starts_with("<html");
}

}  // namespace

std::optional<CoreError> web_page_error(std::string_view reply, bool calendar) {
  if (reply.starts_with("\xEF\xBB\xBF")) reply.remove_prefix(3);  // a byte-order mark
  const std::string lower = ascii_lower(reply);
  if (!begins_as_html(lower)) return std::nullopt;
  std::string_view title;
  if (size_t open = lower.find("<title"); open != std::string::npos) {
    // The search for '>' steps over the tag's attributes. Offsets found in the lowered copy index
    // the reply, so lowering must keep every byte in place.
    size_t start = lower.find('>', open);
    size_t end = start == std::string::npos ? std::string::npos : lower.find("</title", start);
    if (end != std::string::npos) title = reply.substr(start + 1, end - start - 1);
  }
  const std::string title_lower = ascii_lower(title);
  const bool password_field = contains(lower, "type=\"password\"") || contains(lower, "type='password'") ||
                              contains(lower, "type=password");
  bool login = password_field;
  for (std::string_view word : {"login", "log in", "sign in", "signin", "sign-in", "prihlás", "prihlas", "anmeld"})
    if (contains(title_lower, word)) login = true;
  // With a missing, unclosed or empty title, the text of the whole page is quoted.
  std::string words = visible_text(title.empty() ? reply : title);
  words = std::string(utf8_prefix(utf8_lossy(words), kDavReasonChars));
  const ErrorId id = login ? (calendar ? ErrorId::DavLoginPage : ErrorId::DavLoginPageBook)
                           : (calendar ? ErrorId::DavWebPage : ErrorId::DavWebPageBook);
  return kinded_error(CoreErrorKind::Other, id, words);
}

}  // namespace tarvion

/*
 * Sends a REPORT to one collection and hands out its values while the reply is still arriving,
 * then sorts the outcome into success, a reply that is no multistatus, or a failed transfer. The
 * password is read first, so a vault error ends the call before any request goes out. The notice
 * builder is separate and works on a value the stream has already delivered.
 */
#include "dav/collection_report.hpp"

#include <algorithm>
#include <utility>

#include "base/ascii.hpp"
#include "base/unicode_text.hpp"
#include "dav/content_lines.hpp"
#include "dav/dav_account.hpp"
#include "dav/dav_request.hpp"
#include "dav/web_page_reply.hpp"
#include "vault/vault.hpp"

namespace tarvion {

Result<std::string> dav_authorization(const DavAccount& account) {
  auto password = vault_get(dav_key(account.id));
  if (!password) return fail(std::move(password.error()));
  return basic_auth_header(account.username, *password);
}

CoreError not_multistatus(std::string_view reply, bool calendar) {
  if (auto page = web_page_error(reply, calendar)) return std::move(*page);
  return filled_error(CoreErrorKind::Other, ErrorId::DavNotMultistatus);
}

Status streamed_report(const DavAccount& account, const Collection& c, std::string_view body, std::string_view depth,
                       std::string_view name, const MultistatusStream::OnValue& on_value) {
  auto auth = dav_authorization(account);
  if (!auth) return fail(std::move(auth.error()));
  const bool calendar = name == "calendar-data";
  MultistatusStream stream(name, on_value, kItemLimit);
  auto streamed = dav_stream_request("REPORT", c.href, *auth, depth, body,
                                     [&](std::string_view piece) { return stream.feed(piece); });
  // A transfer can end well and still carry no whole multistatus, so both results are looked at.
  // Values may have reached `on_value` before an error is returned; a caller that wants all or
  // nothing has to collect them and drop them itself.
  const bool whole = stream.finish();
  if (streamed) {
    if (!whole) return fail(not_multistatus(stream.start(), calendar));
    return {};
  }
  // A transfer the reader stopped (a DTD) is a reply that is no multistatus.
  if (stream.stopped()) return fail(not_multistatus(stream.start(), calendar));
  return fail(std::move(streamed.error()));
}

namespace {

// A property left out, as the notice names it: the usual ones in Slovak (genitive, after
// "bez"), any other by its own name.
std::string_view shed_word(std::string_view property) {
  static constexpr std::pair<std::string_view, std::string_view> kWords[] = {
      {"ATTACH", "prílohy"}, {"IMAGE", "obrázka"},      {"PHOTO", "fotky"},
      {"LOGO", "loga"},      {"SOUND", "zvuku"},        {"KEY", "kľúča"},
      {"NOTE", "poznámky"},  {"DESCRIPTION", "popisu"}, {"X-ALT-DESC", "popisu"}};
  for (const auto& [name, word] : kWords)
    if (name == property) return word;
  // This view points into the argument and lives no longer than that string; shed_notice copies it
  // at once.
  return property;
}

}  // namespace

std::string shed_notice(const StreamedValue& item, std::string_view title_property) {
  std::string title = item.href;
  for (const auto& raw : unfold_content_lines(item.text)) {
    auto line = parse_content_line(raw);
    // The first line with a non-blank value wins, so an empty FN is passed over. The name must
    // match exactly: a grouped "ITEM1.FN" does not count as "FN", and `title_property` has to be
    // upper case.
    if (line && line->name == title_property && !trim_white(line->value).empty()) {
      title = unescape_text_value(trim_white(line->value));
      break;
    }
  }
  std::vector<std::string> words;
  for (const auto& property : item.shed) {
    std::string word(shed_word(property));
    // Compared by word, not by property: DESCRIPTION and X-ALT-DESC both give "popisu", which is
    // then named once.
    if (std::find(words.begin(), words.end(), word) == words.end()) words.push_back(std::move(word));
  }
  return filled_error(CoreErrorKind::Other, ErrorId::DavItemShed, {title, join_texts(words, ", ")}).text;
}

}  // namespace tarvion

// Whether a text the user reads is the catalogue's sentence of the row it was answered under:
// it begins with that row's sentence (up to its first "{}"), after the name of the place it
// happened ("IMAP: "). A text made up where the failure happened says what the catalogue
// does not.
#pragma once

#include <string>
#include <string_view>

#include "base/core_error.hpp"
#include "base/error_kind.hpp"
#include "support/own_words.hpp"

namespace tarvion::testing {

inline const ErrorKindRow* row_of(std::string_view wire) {
  for (const ErrorKindRow& r : error_kind_rows())
    if (r.wire == wire) return &r;
  return nullptr;
}

inline bool says_its_row(std::string_view text, std::string_view wire) {
  const ErrorKindRow* r = row_of(wire);
  if (!r) return false;
  const std::string_view lead = r->text.substr(0, r->text.find("{}"));
  for (CoreErrorKind place : {CoreErrorKind::Db, CoreErrorKind::Keyring, CoreErrorKind::Tls, CoreErrorKind::Imap,
                              CoreErrorKind::Smtp, CoreErrorKind::Parse, CoreErrorKind::Other}) {
    const std::string prefix = core_error_display(CoreError{place, ""});
    if (text.starts_with(prefix) && text.substr(prefix.size()).starts_with(lead)) return true;
  }
  return false;
}

// What is wrong with a failure's text answered under the row `wire`: empty when the row is one
// that says what happened (not the catch-all), the text is its sentence, Tarvion's own words
// are Slovak (the outside's only in quotes) and the sentence is not said again in its quote.
inline std::string unfit_text(std::string_view text, std::string_view wire) {
  if (!row_of(wire)) return "no text_id";
  if (wire == error_kind_wire(ErrorId::Failed)) return "the catch-all row";
  if (!says_its_row(text, wire)) return "not its row's sentence";
  if (std::string w = english_word(text); !w.empty()) return "English: " + w;
  if (repeats_in_quote(text)) return "repeats itself in its quote";
  return "";
}

}  // namespace tarvion::testing

/*
 * Turns a catalogue id into its row, its kind or a finished sentence, and makes foreign text fit
 * to be quoted inside such a sentence. The text builders look the row up through error_kind_row
 * and join the step on after a dash. Two of them also pass the outside words to append_outside,
 * which cleans them with outside_words and drops a mere repeat. The kinds are a plain switch
 * beside the table. Nothing here keeps state but the constant table, so calls may come in any
 * order.
 */
#include "base/error_kind.hpp"

#include <array>
#include <ostream>

#include "base/utf8.hpp"

namespace tarvion {

namespace {

// A reference, not a copy or a pointer: the table stays the header's single one and std::size
// still knows its length.
constexpr const auto& kRows = kErrorKindRows;

// Markup is read over, not shown: a tag is "<" then a letter, "/", "!" or "?", up to ">".
bool tag_at(std::string_view t, size_t i) {
  // A "<" at the very end, or before a space or a digit, is ordinary text, so "a < b" keeps its
  // sign.
  if (t[i] != '<' || i + 1 >= t.size()) return false;
  char c = t[i + 1];
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '/' || c == '!' || c == '?';
}

// The outside words after the sentence, or nothing when they only say the sentence again.
void append_outside(std::string& out, std::string_view sentence, std::string_view outside) {
  // The words are cleaned before they are compared, so a repeat of the sentence broken up by tags
  // or line ends is still recognized. An empty sentence would be found in any text and silence the
  // words, hence the check before find.
  std::string words = outside_words(outside);
  if (words.empty() || (!sentence.empty() && words.find(sentence) != std::string::npos)) return;
  out.append(" („").append(words).append("“)");
}

}  // namespace

// One pass in which white space and tags only raise a flag; the space is written when the next
// visible character comes. So nothing is trimmed afterwards: " <b>Login</b>\r\n failed. " gives
// "Login failed.".
std::string outside_words(std::string_view raw) {
  // Made valid first, so that utf8_next below steps over whole characters.
  const std::string text = utf8_lossy(raw);
  std::string out;
  size_t chars = 0;
  bool space = false, cut = false;
  for (size_t i = 0; i < text.size();) {
    if (tag_at(text, i)) {
      size_t end = text.find('>', i);
      // A tag that is never closed takes the rest of the text with it.
      i = end == std::string::npos ? text.size() : end + 1;
      space = true;
      continue;
    }
    size_t start = i;
    char32_t c = utf8_next(text, i);
    if (c == U' ' || is_control_char(c) || c == 0x2028 || c == 0x2029 || c == 0xA0) {
      space = true;
      continue;
    }
    // Asked only when a further visible character has come, so white space or tags after the last
    // one that fits add no "…".
    if (chars >= kOutsideChars) {
      cut = true;
      break;
    }
    if (space && !out.empty()) {
      out += ' ';
      ++chars;
    }
    space = false;
    // The sentence's own quotation marks stay the sentence's: the words inside read as one quote.
    if (c == U'„' || c == U'“' || c == U'”')
      out += '"';
    else
      out.append(text, start, i - start);
    ++chars;
  }
  if (cut) out += "…";
  return out;
}

// Enum and table are expanded from the same list, so an id's value is its row's index. A value
// beyond the table gets the None row with its empty texts, and callers can use the reference
// without a check.
const ErrorKindRow& error_kind_row(ErrorId id) {
  auto i = static_cast<size_t>(id);
  return i < std::size(kRows) ? kRows[i] : kRows[0];
}

std::span<const ErrorKindRow> error_kind_rows() { return std::span(kRows).subspan(1); }

// None has an empty wire id and would print as nothing.
void PrintTo(ErrorId id, std::ostream* os) { *os << (id == ErrorId::None ? "None" : error_kind_wire(id)); }

// An id without a case here is Other. The default also keeps the compiler from warning about a new
// catalogue row, so its kind has to be added by hand.
ErrorKind error_kind_of(ErrorId id) {
  switch (id) {
    case ErrorId::Unresolvable:
    case ErrorId::Unreachable:
    case ErrorId::Refused:
    case ErrorId::TimedOut:
    case ErrorId::Dropped:
    case ErrorId::ConnectionFailed:
    case ErrorId::SyncBusy:
    case ErrorId::NotReady:
    case ErrorId::SecretStoreSilent:
    case ErrorId::SyncUnreachable:
    case ErrorId::SyncReplyCut:
    case ErrorId::KabrixUnreachable:
    case ErrorId::KabrixReplyCut:
    case ErrorId::DavUnreachable:
    case ErrorId::DavServerFault:
    case ErrorId::AiNoAnswer:
    case ErrorId::AiTimedOut:
    case ErrorId::AiNotRunning:
    case ErrorId::AiRemoteSilent:
    case ErrorId::UpdateServerSilent:
    case ErrorId::UpdateServerUnreachable:
    case ErrorId::SmtpDeferred:
    case ErrorId::SmtpRecipientDeferred: return ErrorKind::OutOfReach;
    case ErrorId::LoginRefused:
    case ErrorId::LoginRefusedBoth:
    case ErrorId::PasswordMissing:
    case ErrorId::GoogleLoginRefused:
    case ErrorId::DavUnauthorized: return ErrorKind::LoginRefused;
    case ErrorId::DiskFull: return ErrorKind::NoSpace;
    case ErrorId::DbDamaged:
    case ErrorId::DbForeign:
    case ErrorId::SettingsDamaged:
    case ErrorId::VaultDamaged: return ErrorKind::Damaged;
    case ErrorId::DbLocked:
    case ErrorId::SentElsewhere: return ErrorKind::InUse;
    case ErrorId::TlsIncompatible:
    case ErrorId::NotTls:
    case ErrorId::StarttlsRefused:
    case ErrorId::SmtpNoStarttls:
    case ErrorId::SmtpNoMechanism:
    case ErrorId::NoSmtpUtf8:
    case ErrorId::NotOnThisSystem:
    case ErrorId::AiAppleOnly:
    case ErrorId::UpdateBySystem: return ErrorKind::NotSupported;
    case ErrorId::AccountMissing:
    case ErrorId::MessageGone:
    case ErrorId::MessageGoneUid:
    case ErrorId::MessageNotFound:
    case ErrorId::FolderGone:
    case ErrorId::NotCached:
    case ErrorId::SnoozedMissing:
    case ErrorId::OutboxEntryMissing:
    case ErrorId::DavNoCollection: return ErrorKind::NotFound;
    case ErrorId::TlsPolicyRefused:
    case ErrorId::AddressRefused:
    case ErrorId::PathNotAllowed:
    case ErrorId::UrlNotAllowed:
    case ErrorId::ForeignPage:
    case ErrorId::OutsideDownloads:
    case ErrorId::PreviewOutside:
    case ErrorId::DavPlainHttp:
    case ErrorId::DavOtherOrigin:
    case ErrorId::KabrixAttachmentForeign:
    case ErrorId::AiRemoteRefused: return ErrorKind::Policy;
    case ErrorId::BadArgument:
    case ErrorId::UnknownCommand:
    case ErrorId::CommandNotAllowed:
    case ErrorId::CommandCrashed:
    case ErrorId::ProgramState:
    case ErrorId::ProfilePartUnknown:
    case ErrorId::DavUnknownKind:
    case ErrorId::UnknownAction:
    case ErrorId::AiTaskUnknown: return ErrorKind::ProgramFault;
    default: return ErrorKind::Other;
  }
}

std::string error_kind_text(ErrorId id, std::string_view outside) {
  const ErrorKindRow& r = error_kind_row(id);
  std::string out(r.text);
  if (!r.step.empty()) out.append(" — ").append(r.step);
  append_outside(out, r.text, outside);
  return out;
}

// The reason goes in as it is, neither cleaned nor quoted; foreign bytes in it have to pass
// through outside_words beforehand.
std::string error_kind_explained(ErrorId id, std::string_view reason) {
  const ErrorKindRow& r = error_kind_row(id);
  std::string out(r.text);
  if (!reason.empty()) out.append(": ").append(reason);
  if (!r.step.empty()) out.append(" — ").append(r.step);
  return out;
}

// Fills go in from left to right and are not searched again, so a "{}" inside a folder's name
// stays. Slots beyond the last fill keep their "{}", and spare fills are dropped.
std::string error_kind_filled(ErrorId id, std::initializer_list<std::string_view> fill, std::string_view outside) {
  const ErrorKindRow& r = error_kind_row(id);
  std::string out;
  out.reserve(r.text.size() + 32);
  const std::string_view* next = fill.begin();
  for (size_t i = 0; i < r.text.size(); ++i) {
    if (r.text.compare(i, 2, "{}") == 0 && next != fill.end()) {
      out.append(*next++);
      // Together with the loop's own step this passes both braces.
      ++i;
    } else {
      out += r.text[i];
    }
  }
  if (!r.step.empty()) out.append(" — ").append(r.step);
  // A row with slots is not compared with the outside words, since its raw text still holds "{}";
  // the empty sentence switches the comparison off.
  append_outside(out, r.text.find("{}") == std::string_view::npos ? r.text : std::string_view(), outside);
  return out;
}

}  // namespace tarvion

// The one catalogue of error sentences (error_kinds.def): each row's id, its Slovak sentence
// and the next step, and the few kinds the rows fall into. A CoreError built from a row
// carries the row's id, so that the commands answer the row's kind and id beside the text and
// nothing downstream reads the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>

namespace tarvion {

enum class ErrorId : uint8_t {
  None,
#define TARVION_ERROR_KIND(name, id, text, step) name,
#define TARVION_ERROR_TEXT(name, id, text) name,
#include "base/error_kinds.def"
#undef TARVION_ERROR_TEXT
#undef TARVION_ERROR_KIND
};

struct ErrorKindRow {
  ErrorId id;
  std::string_view wire;  // "databaza_poskodena"; empty for None
  std::string_view text;  // what happened
  std::string_view step;  // what to do; empty where the sentence says it itself
  bool whole = false;     // a TARVION_ERROR_TEXT row: the sentence stands as it is, with no step
};

// The table itself, for the sentences that callers and tests name at compile time.
inline constexpr ErrorKindRow kErrorKindRows[] = {
    {ErrorId::None, "", "", "", false},
#define TARVION_ERROR_KIND(name, id, text, step) {ErrorId::name, id, text, step, false},
#define TARVION_ERROR_TEXT(name, id, text) {ErrorId::name, id, text, "", true},
#include "base/error_kinds.def"
#undef TARVION_ERROR_TEXT
#undef TARVION_ERROR_KIND
};

// A whole row's sentence, as a constant ("synchronizácia nie je zapnutá").
constexpr std::string_view error_kind_sentence(ErrorId id) { return kErrorKindRows[static_cast<size_t>(id)].text; }
// What comes before a row's first "{}" ("DAV server nedostupný: "), for a test of the start.
constexpr std::string_view error_kind_lead(ErrorId id) {
  std::string_view t = error_kind_sentence(id);
  return t.substr(0, t.find("{}"));
}

const ErrorKindRow& error_kind_row(ErrorId id);
// The id written on the wire; empty for None.
inline std::string_view error_kind_wire(ErrorId id) { return error_kind_row(id).wire; }
// Every row but None, in the table's order (tests, the front end's list).
std::span<const ErrorKindRow> error_kind_rows();
// An id as gtest prints it: the row's wire id, not its byte.
void PrintTo(ErrorId id, std::ostream* os);

// The few kinds of failure a caller branches on, each covering many rows: the wire answers the
// kind beside the row's id, and the window decides on the kind alone.
enum class ErrorKind : uint8_t {
  OutOfReach,    // a server, the network or a service may answer in a while: offered again
  LoginRefused,  // the account's name or password was refused or is missing: the password is asked for
  NoSpace,       // this computer's disk has no room left: its one notice
  Damaged,       // a store or a document of Tarvion's own cannot be read: its page
  InUse,         // another holder (a program, another Tarvion) has it now: waited for, never counted as broken
  NotSupported,  // this system, this build or the server cannot do it: another way is tried where there is one
  NotFound,      // what the window showed is no longer there (a message, a folder, an account): its list is read again
  Policy,        // a rule (Tarvion's, this computer's, a server's) refuses it: never offered again, says who decides
  ProgramFault,  // Tarvion's own fault (a malformed call, a command that crashed): logged, and said to be ours
  Other,         // the rest: told where it happened
};

// The kinds' names on the wire, in the enum's order.
inline constexpr std::string_view kErrorKindNames[] = {
    "nedostupne",    "prihlasenie", "bez_miesta", "poskodene",      "obsadene",
    "nepodporovane", "nenajdene",   "politika",   "chyba_programu", "ine",
};

// Each row's one kind. OutOfReach is what may pass by itself (a server, the network or a
// service not answering now), so what the server last gave may stand in for its answer
// meanwhile; a login it refused, or an answer it gave, is not one of them.
ErrorKind error_kind_of(ErrorId id);
inline std::string_view error_kind_name(ErrorKind k) { return kErrorKindNames[static_cast<size_t>(k)]; }

// What a server, the system or a library said, fit to stand in quotes after a sentence:
// valid UTF-8 with markup, control characters and the quotation marks of the sentence itself
// gone, white space run together and trimmed, at most kOutsideChars characters ("…" where it
// was cut). Empty when nothing readable is left.
inline constexpr size_t kOutsideChars = 160;
std::string outside_words(std::string_view raw);

// "what happened — what to do", then the outside words (outside_words) in quotes when there
// are any and they do not merely repeat the sentence:
// "server odmietol prihlásenie — skontroluj … („Login failed.“)".
std::string error_kind_text(ErrorId id, std::string_view outside = {});
// The row's sentence with each "{}" replaced by the next of `fill` (an account's address, a
// folder's name, a count), then the step and the outside words as error_kind_text quotes
// them: "účet ja@x.sk nemá priečinok Archív".
std::string error_kind_filled(ErrorId id, std::initializer_list<std::string_view> fill, std::string_view outside = {});
// The row's sentence, then after a colon Tarvion's own words on what exactly was wrong (a
// reader's "chýba pole „to“"), then the step: "X: reason — step".
std::string error_kind_explained(ErrorId id, std::string_view reason);

}  // namespace tarvion

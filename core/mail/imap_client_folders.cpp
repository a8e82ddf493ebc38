/*
 * Lists an account's folders, gives them roles and readable names, and creates folders. A listing
 * asks for the namespaces, then turns each selectable LIST entry into a row: counts by STATUS,
 * role from the server's attributes, display name through ICU. Roles nobody holds are then guessed
 * from the display names, and the rows are sorted last because their order depends on the roles.
 * Commands use the raw name throughout. The functions taking an account wrap a login and LOGOUT
 * around the ones taking a session.
 */
#include "mail/imap_client_folders.hpp"

#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <climits>
#include <memory>

#include "base/ascii.hpp"
#include "tarvion/imap/args.hpp"
#include "mail/folder_namespace.hpp"
#include "mail/imap_client.hpp"
#include "base/unicode_text.hpp"

namespace tarvion {

namespace {

// The base64 alphabet of modified UTF-7, which has "," where ordinary base64 has "/".
constexpr std::string_view kShiftedAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+,";

// Lets the unique_ptr close the converter on every return path.
struct ConverterClose {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterClose>;

// ICU's converter for IMAP mailbox names, set to stop at the first fault rather than
// substitute, so that the caller decides what a faulty name shows.
Converter mailbox_name_converter() {
  UErrorCode status = U_ZERO_ERROR;
  Converter c(ucnv_open("IMAP-mailbox-name", &status));
  if (U_FAILURE(status)) return nullptr;
  ucnv_setToUCallBack(c.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  ucnv_setFromUCallBack(c.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  if (U_FAILURE(status)) return nullptr;
  return c;
}

// One shifted run ("&…-") as ICU reads it once the stray characters are out; the run as
// sent when ICU still refuses it. UTF-8 out, a lone surrogate as U+FFFD.
std::string decode_shifted_run(UConverter* cnv, std::string_view run) {
  // The run must have both its "&" and its "-", so size() - 2 cannot wrap. "&AO E-" loses its
  // space, becomes "&AOE-" and decodes to "á"; "&-" keeps an empty middle and decodes to "&".
  std::string tidy = "&";
  for (char c : run.substr(1, run.size() - 2))
    if (kShiftedAlphabet.find(c) != std::string_view::npos) tidy += c;
  tidy += '-';
  UErrorCode status = U_ZERO_ERROR;
  // One converter serves all runs of a name, so state left by a refused run must not reach the
  // next one.
  ucnv_resetToUnicode(cnv);
  icu::UnicodeString text(tidy.data(), static_cast<int32_t>(tidy.size()), cnv, status);
  if (U_FAILURE(status)) return std::string(run);
  std::string out;
  text.toUTF8String(out);
  return out;
}

// The letters of Slovak names folded to plain ones, nothing else.
std::string fold_slovak(std::string_view lower) {
  // The table has lower-case letters only, so the caller lowers the text first.
  static const std::pair<std::string_view, char> table[] = {
      {"á", 'a'}, {"ä", 'a'}, {"č", 'c'}, {"ď", 'd'}, {"é", 'e'}, {"ě", 'e'}, {"í", 'i'}, {"ĺ", 'l'},
      {"ľ", 'l'}, {"ň", 'n'}, {"ó", 'o'}, {"ô", 'o'}, {"ö", 'o'}, {"ŕ", 'r'}, {"ř", 'r'}, {"š", 's'},
      {"ť", 't'}, {"ú", 'u'}, {"ü", 'u'}, {"ů", 'u'}, {"ý", 'y'}, {"ž", 'z'}};
  std::string out;
  for (std::size_t i = 0; i < lower.size();) {
    bool replaced = false;
    for (const auto& [from, to] : table) {
      if (lower.substr(i, from.size()) == from) {
        out.push_back(to);
        i += from.size();
        replaced = true;
        break;
      }
    }
    // Copying byte by byte is enough: each table entry begins with a UTF-8 lead byte, so no match
    // can start in the middle of another character, and unlisted characters come through whole.
    if (!replaced) out.push_back(lower[i++]);
  }
  return out;
}

// The UNSEEN and MESSAGES of the folder's STATUS; both 0 when it cannot be asked.
void read_counts(imap::ImapSession& s, FolderInfo& row) {
  // Emptied first, so that a STATUS left from an earlier command is not taken for this folder's.
  s.unsolicited().clear();
  auto reply = imap::imap_command_parts(
      s, {imap::CommandPart::raw("STATUS "), imap::CommandPart::string(row.name), imap::CommandPart::raw(" (UNSEEN MESSAGES)")});
  // A folder that refuses STATUS keeps its zero counts and does not fail the whole listing.
  if (!reply) return;
  // The STATUS data of the reply lands in the queue of unsolicited responses.
  if (!imap::parse_list_entries(*reply, s.unsolicited())) return;
  for (const imap::UnsolicitedResponse& u : s.unsolicited()) {
    if (u.kind != imap::UnsolicitedResponse::Kind::Status) continue;
    for (const imap::StatusAttribute& a : u.attributes) {
      if (a.item == imap::StatusItem::Unseen) row.unread = static_cast<uint32_t>(a.value);
      if (a.item == imap::StatusItem::Messages) row.total = static_cast<uint32_t>(a.value);
    }
    break;
  }
  s.unsolicited().clear();
}

}  // namespace

// Copies plain text and decodes each shifted run in turn. "Odoslan&AOE- po&AWE-ta" yields
// "Odoslan", "á", " po", "š" and "ta", together "Odoslaná pošta".
std::string decode_folder_name(std::string_view raw) {
  Converter cnv = mailbox_name_converter();
  // The size limit keeps the casts to ICU's 32-bit lengths in range; a longer name is returned
  // undecoded.
  if (!cnv || raw.size() > INT32_MAX / 2) return std::string(raw);
  std::string out;
  for (size_t i = 0; i < raw.size();) {
    size_t amp = raw.find('&', i);
    // With no "&" left, amp is npos and substr cuts the huge length down to the rest of the name.
    out.append(raw.substr(i, amp - i));
    if (amp == std::string_view::npos) break;
    size_t dash = raw.find('-', amp + 1);
    if (dash == std::string_view::npos) {
      out.append(raw.substr(amp));
      break;
    }
    out += decode_shifted_run(cnv.get(), raw.substr(amp, dash - amp + 1));
    i = dash + 1;
  }
  return out;
}

// Answers an empty string when the converter cannot be opened, the text is too long or the
// conversion fails.
std::string encode_folder_name(std::string_view utf8) {
  Converter cnv = mailbox_name_converter();
  if (!cnv || utf8.size() > INT32_MAX / 8) return {};
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  UErrorCode status = U_ZERO_ERROR;
  // The first call has no buffer and only measures, so a buffer overflow is its normal outcome and
  // not a failure.
  int32_t size = text.extract(nullptr, 0, cnv.get(), status);
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return {};
  std::string out(static_cast<size_t>(size), '\0');
  // ICU functions do nothing when handed a failed status, so the overflow has to be cleared before
  // the real conversion.
  status = U_ZERO_ERROR;
  // The buffer has no room for a terminating NUL; ICU reports that as a warning, which U_FAILURE
  // does not count.
  text.extract(out.data(), size, cnv.get(), status);
  if (U_FAILURE(status)) return {};
  return out;
}

// An ASCII name may already be in raw form, and encoding it again would spoil it: the "&" of
// "&AOE-" would become "&-".
std::string folder_name_for_server(std::string_view name) {
  bool ascii = std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  return ascii ? std::string(name) : encode_folder_name(name);
}

// "INBOX.Odoslaná pošta" is lowered and folded to "inbox.odoslana posta", cut to "odoslana posta",
// and matches the prefix "odoslan", so the answer is "Sent". Both "/" and "." count as level
// separators, whatever delimiter the server uses.
std::string folder_name_class(std::string_view display) {
  std::string folded = fold_slovak(lower_full(display));
  std::string_view seg = folded;
  if (auto cut = seg.find_last_of("/."); cut != std::string_view::npos) seg = seg.substr(cut + 1);
  // The words are written without accents because they meet folded text. "kos" must match the
  // whole level, or a folder such as "Košice" would become Trash.
  static const struct {
    std::string_view text;
    bool exact;
    std::string_view role;
  } table[] = {{"sent", false, "Sent"},      {"odoslan", false, "Sent"},    {"draft", false, "Drafts"},
               {"koncept", false, "Drafts"}, {"trash", false, "Trash"},     {"deleted", false, "Trash"},
               {"odstran", false, "Trash"},  {"kos", true, "Trash"},        {"bin", false, "Trash"},
               {"junk", false, "Junk"},      {"spam", false, "Junk"},       {"nevyziad", false, "Junk"},
               {"archiv", false, "Archive"}, {"odlozen", false, "Snoozed"}, {"snooze", false, "Snoozed"}};
  for (const auto& row : table)
    if (row.exact ? seg == row.text : seg.starts_with(row.text)) return std::string(row.role);
  return {};
}

std::string folder_role_from_entry(const imap::ListEntry& entry) {
  // IMAP treats the name INBOX as case-insensitive, so any spelling of it counts.
  if (entry.name.size() == 5 && equals_ci(entry.name, "inbox")) return "INBOX";
  static const std::pair<std::string_view, std::string_view> roles[] = {
      {"all", "All"}, {"sent", "Sent"}, {"junk", "Junk"}, {"trash", "Trash"}, {"drafts", "Drafts"}, {"archive", "Archive"}};
  // Attributes without a matching word are passed over: with "\HasNoChildren" and "\Sent" the
  // second one decides.
  for (const imap::NameAttribute& a : entry.attributes) {
    if (a.kind != imap::NameAttribute::Kind::Extension) continue;
    std::string_view t = a.text;
    while (t.starts_with('\\')) t.remove_prefix(1);
    std::string lower = ascii_lower(t);
    for (const auto& [word, role] : roles)
      if (lower == word) return std::string(role);
  }
  return {};
}

void fill_roles_by_name(std::vector<FolderInfo>& rows) {
  for (std::string_view role : {"Drafts", "Sent", "Archive", "Junk", "Trash", "Snoozed"}) {
    // A role given by the server rules out guessing: when some folder is already marked Sent, one
    // merely called "Sent Items" stays without a role.
    if (std::any_of(rows.begin(), rows.end(), [&](const FolderInfo& r) { return r.role == role; })) continue;
    for (FolderInfo& r : rows) {
      if (r.role.empty() && r.space == kPersonalSpace && folder_name_class(r.display) == role) {
        r.role = role;
        break;
      }
    }
  }
}

uint8_t folder_rank(std::string_view role) {
  if (role == "INBOX") return 0;
  if (role == "Drafts") return 1;
  if (role == "Sent") return 2;
  if (role == "Archive") return 3;
  if (role == "Snoozed") return 4;
  if (role == "Trash" || role == "Junk") return 5;
  return 6;
}

bool folder_order(const FolderInfo& a, const FolderInfo& b) {
  uint8_t ra = folder_rank(a.role), rb = folder_rank(b.role);
  if (ra != rb) return ra < rb;
  // Raw names compare in their encoded form, so "&AWA-kola" ("Škola") comes before "alpha" in the
  // same rank, as "&" sorts below the letters.
  return lower_full(a.name) < lower_full(b.name);
}

void sort_folder_rows(std::vector<FolderInfo>& rows) { std::stable_sort(rows.begin(), rows.end(), folder_order); }

void sort_folders_by_rank(std::vector<FolderInfo>& rows) {
  std::stable_sort(rows.begin(), rows.end(),
                   [](const FolderInfo& a, const FolderInfo& b) { return folder_rank(a.role) < folder_rank(b.role); });
}

Result<std::vector<FolderInfo>> session_list_folders(imap::ImapSession& s, FolderCounts counts) {
  // Asked before the LIST, as each row needs the namespaces to tell whether the folder is the
  // user's own.
  imap::Namespaces spaces = session_namespaces(s);
  auto entries = imap::parse_list_reply(s, "*");
  if (!entries) return fail(imap_error_to_core(entries.error()));
  std::vector<FolderInfo> rows;
  for (const imap::ListEntry& e : *entries) {
    bool noselect = std::any_of(e.attributes.begin(), e.attributes.end(),
                                [](const imap::NameAttribute& a) { return a.kind == imap::NameAttribute::Kind::NoSelect; });
    // A folder that cannot be selected holds no messages to count or show, so it gets no row and
    // no STATUS.
    if (noselect) continue;
    FolderInfo row;
    row.name = e.name;
    if (counts == FolderCounts::Asked) read_counts(s, row);
    row.space = folder_space(spaces, e.name);
    // Another user's or a shared folder is never where the program files mail.
    if (row.space == kPersonalSpace) row.role = folder_role_from_entry(e);
    row.display = decode_folder_name(e.name);
    row.delimiter = e.delimiter.value_or("/");
    rows.push_back(std::move(row));
  }
  // Needs all rows, since a later one may hold the role by attribute. It runs before sorting, so
  // the first match is the first in the server's order.
  fill_roles_by_name(rows);
  sort_folder_rows(rows);
  return rows;
}

Result<std::vector<FolderInfo>> imap_list_folders(const Account& account) {
  auto s = imap_connect(account);
  if (!s) return fail(s.error());
  auto rows = session_list_folders(*s);
  if (!rows) return rows;
  imap_end_session(*s);
  return rows;
}

Result<std::string> session_create_folder(imap::ImapSession& s, std::string_view wanted) {
  // The name is encoded before the prefix is considered, so the comparison with the listing below
  // is between raw names.
  std::string name = personal_folder_name(session_namespaces(s), folder_name_for_server(wanted));
  auto quoted = imap::quote_imap_argument(name);
  if (!quoted) return fail(imap_error_to_core(quoted.error()));
  // The pattern may hold wildcards; only a folder of exactly this name counts.
  auto listed = imap::parse_list_reply(s, *quoted);
  if (!listed) return fail(imap_error_to_core(listed.error()));
  bool exists = std::any_of(listed->begin(), listed->end(), [&](const imap::ListEntry& e) { return e.name == name; });
  if (exists) return name;
  // A failed CREATE ends the call, but the outcome of SUBSCRIBE is dropped: the folder exists by
  // then and its name is still the right answer.
  auto created = imap::imap_command_parts(s, {imap::CommandPart::raw("CREATE "), imap::CommandPart::string(name)});
  if (!created) return fail(imap_error_to_core(created.error()));
  (void)imap::imap_command_parts(s, {imap::CommandPart::raw("SUBSCRIBE "), imap::CommandPart::string(name)});
  return name;
}

// Asks the server again only when it refused the SELECT itself; other errors, and a refusal
// already known as FolderGone, go back unchanged. If "Work" was renamed by another client, SELECT
// is refused, LIST finds no "Work", and the answer is FolderGone with the server's words as
// detail.
CoreError session_select_failure(imap::ImapSession& s, std::string_view folder, const imap::ImapLibError& e) {
  CoreError refused = imap_error_to_core(e);
  if (!imap::server_refused(e) || core_error_id(refused) == ErrorId::FolderGone) return refused;
  auto quoted = imap::quote_imap_argument(folder);
  if (!quoted) return refused;
  // The pattern may hold wildcards; only a folder of exactly this name counts, and one the
  // server lists as not existing (a parent kept for its children) does not.
  auto listed = imap::parse_list_reply(s, *quoted);
  // A failed LIST proves nothing about the folder, so the first refusal stands.
  if (!listed) return refused;
  const bool there = std::any_of(listed->begin(), listed->end(), [&](const imap::ListEntry& l) {
    return l.name == folder && std::none_of(l.attributes.begin(), l.attributes.end(), [](const imap::NameAttribute& a) {
             return equals_ci(a.text, "\\NonExistent");
           });
  });
  return there ? refused : kinded_error(CoreErrorKind::Imap, ErrorId::FolderGone, e.detail);
}

Result<std::string> imap_create_folder(const Account& account, std::string_view name) {
  auto s = imap_connect(account);
  if (!s) return fail(s.error());
  auto created = session_create_folder(*s, name);
  if (!created) return created;
  // Reached only on success; after an error the function returns without a LOGOUT.
  imap_end_session(*s);
  return created;
}

}  // namespace tarvion

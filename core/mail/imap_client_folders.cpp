#include "mail/imap_client_folders.hpp"

#include <algorithm>

#include "base/ascii.hpp"
#include "tarvion/imap/args.hpp"
#include "mail/folder_namespace.hpp"
#include "mail/imap_client.hpp"
#include "base/unicode_text.hpp"
#include "base/utf8.hpp"

namespace tarvion {

namespace {

constexpr std::string_view kMutf7Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+,";

int mutf7_value(char c) {
  auto at = kMutf7Alphabet.find(c);
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

// UTF-16 code units to UTF-8; a lone surrogate becomes U+FFFD.
void append_utf16(std::string& out, const std::vector<char16_t>& units) {
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t u = units[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      utf8_append(out, 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      utf8_append(out, 0xFFFD);
    } else {
      utf8_append(out, u);
    }
  }
}

// The letters of Slovak names folded to plain ones, nothing else.
std::string fold_slovak(std::string_view lower) {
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
    if (!replaced) out.push_back(lower[i++]);
  }
  return out;
}

// The UNSEEN and MESSAGES of the folder's STATUS; both 0 when it cannot be asked.
void read_counts(imap::ImapSession& s, FolderInfo& row) {
  s.unsolicited().clear();
  auto reply = imap::imap_command_parts(
      s, {imap::CommandPart::raw("STATUS "), imap::CommandPart::string(row.name), imap::CommandPart::raw(" (UNSEEN MESSAGES)")});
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

std::string decode_folder_name(std::string_view raw) {
  std::string out;
  for (std::size_t i = 0; i < raw.size();) {
    if (raw[i] != '&') {
      out.push_back(raw[i++]);
      continue;
    }
    std::size_t end = raw.find('-', i + 1);
    if (end == std::string_view::npos) {
      out.append(raw.substr(i));
      break;
    }
    if (end == i + 1) {
      out.push_back('&');
      i = end + 1;
      continue;
    }
    std::vector<char16_t> units;
    uint32_t bits = 0;
    int nbits = 0;
    std::string bytes;
    for (char c : raw.substr(i + 1, end - i - 1)) {
      int v = mutf7_value(c);
      if (v < 0) continue;
      bits = (bits << 6) | static_cast<uint32_t>(v);
      nbits += 6;
      if (nbits >= 8) {
        nbits -= 8;
        bytes.push_back(static_cast<char>((bits >> nbits) & 0xFF));
      }
    }
    for (std::size_t k = 0; k + 1 < bytes.size(); k += 2)
      units.push_back(static_cast<char16_t>((static_cast<unsigned char>(bytes[k]) << 8) | static_cast<unsigned char>(bytes[k + 1])));
    append_utf16(out, units);
    i = end + 1;
  }
  return out;
}

std::string encode_folder_name(std::string_view utf8) {
  std::string out;
  std::vector<char16_t> pending;
  auto flush = [&] {
    if (pending.empty()) return;
    out.push_back('&');
    uint32_t bits = 0;
    int nbits = 0;
    for (char16_t u : pending) {
      for (int shift : {8, 0}) {
        bits = (bits << 8) | ((u >> shift) & 0xFF);
        nbits += 8;
        while (nbits >= 6) {
          nbits -= 6;
          out.push_back(kMutf7Alphabet[(bits >> nbits) & 0x3F]);
        }
      }
    }
    if (nbits > 0) out.push_back(kMutf7Alphabet[(bits << (6 - nbits)) & 0x3F]);
    out.push_back('-');
    pending.clear();
  };
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t c = utf8_next(utf8, i);
    if (c >= 0x20 && c <= 0x7E) {
      flush();
      out.append(c == '&' ? "&-" : std::string(1, static_cast<char>(c)));
    } else if (c >= 0x10000) {
      pending.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      pending.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      pending.push_back(static_cast<char16_t>(c));
    }
  }
  flush();
  return out;
}

std::string folder_name_for_server(std::string_view name) {
  bool ascii = std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  return ascii ? std::string(name) : encode_folder_name(name);
}

std::string folder_name_class(std::string_view display) {
  std::string folded = fold_slovak(lower_full(display));
  std::string_view seg = folded;
  if (auto cut = seg.find_last_of("/."); cut != std::string_view::npos) seg = seg.substr(cut + 1);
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
  if (entry.name.size() == 5 && equals_ci(entry.name, "inbox")) return "INBOX";
  static const std::pair<std::string_view, std::string_view> roles[] = {
      {"all", "All"}, {"sent", "Sent"}, {"junk", "Junk"}, {"trash", "Trash"}, {"drafts", "Drafts"}, {"archive", "Archive"}};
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
  return lower_full(a.name) < lower_full(b.name);
}

void sort_folder_rows(std::vector<FolderInfo>& rows) { std::stable_sort(rows.begin(), rows.end(), folder_order); }

void sort_folders_by_rank(std::vector<FolderInfo>& rows) {
  std::stable_sort(rows.begin(), rows.end(),
                   [](const FolderInfo& a, const FolderInfo& b) { return folder_rank(a.role) < folder_rank(b.role); });
}

Result<std::vector<FolderInfo>> session_list_folders(imap::ImapSession& s) {
  imap::Namespaces spaces = session_namespaces(s);
  auto entries = imap::parse_list_reply(s, "*");
  if (!entries) return fail(imap_error_to_core(entries.error()));
  std::vector<FolderInfo> rows;
  for (const imap::ListEntry& e : *entries) {
    bool noselect = std::any_of(e.attributes.begin(), e.attributes.end(),
                                [](const imap::NameAttribute& a) { return a.kind == imap::NameAttribute::Kind::NoSelect; });
    if (noselect) continue;
    FolderInfo row;
    row.name = e.name;
    read_counts(s, row);
    row.space = folder_space(spaces, e.name);
    // Another user's or a shared folder is never where the program files mail.
    if (row.space == kPersonalSpace) row.role = folder_role_from_entry(e);
    row.display = decode_folder_name(e.name);
    row.delimiter = e.delimiter.value_or("/");
    rows.push_back(std::move(row));
  }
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
  std::string name = personal_folder_name(session_namespaces(s), folder_name_for_server(wanted));
  auto quoted = imap::quote_imap_argument(name);
  if (!quoted) return fail(imap_error_to_core(quoted.error()));
  // The pattern may hold wildcards; only a folder of exactly this name counts.
  auto listed = imap::parse_list_reply(s, *quoted);
  if (!listed) return fail(imap_error_to_core(listed.error()));
  bool exists = std::any_of(listed->begin(), listed->end(), [&](const imap::ListEntry& e) { return e.name == name; });
  if (exists) return name;
  auto created = imap::imap_command_parts(s, {imap::CommandPart::raw("CREATE "), imap::CommandPart::string(name)});
  if (!created) return fail(imap_error_to_core(created.error()));
  (void)imap::imap_command_parts(s, {imap::CommandPart::raw("SUBSCRIBE "), imap::CommandPart::string(name)});
  return name;
}

Result<std::string> imap_create_folder(const Account& account, std::string_view name) {
  auto s = imap_connect(account);
  if (!s) return fail(s.error());
  auto created = session_create_folder(*s, name);
  if (!created) return created;
  imap_end_session(*s);
  return created;
}

}  // namespace tarvion

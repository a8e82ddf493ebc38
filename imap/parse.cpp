// The response parser: a recursive-descent reading of one IMAP4rev1 response (RFC 3501,
// section 7 and the grammar of section 9, with the codes of UIDPLUS and the data of
// CONDSTORE, LIST-EXTENDED and METADATA that servers send unasked).
//
// Every reading function answers false on failure; when the failure is that the input ended
// before the response did, `more_` is set, and the caller reports Incomplete instead of
// Failed.
#include <cstring>
#include <string>
#include <utility>

#include "tarvion/imap/response.hpp"

namespace tarvion::imap {

namespace {

// Folds ASCII letters only and ignores the locale, so 8-bit bytes compare as they are.
char upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// Both lengths must agree, so "BODY" does not match "BODYSTRUCTURE"; ci_starts is the test for a
// prefix.
bool ci_eq(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upper(a[i]) != upper(b[i])) return false;
  return true;
}

bool ci_starts(std::string_view a, std::string_view prefix) {
  return a.size() >= prefix.size() && ci_eq(a.substr(0, prefix.size()), prefix);
}

// ATOM-CHAR, lenient about 8-bit bytes; ASTRING-CHAR adds "]".
bool is_atom_char(char ch, bool astring) {
  // Where char is signed, bytes from 0x80 up would be negative and fall under the control
  // character test below. The cast makes them 128 to 255, which keeps them allowed.
  auto c = static_cast<unsigned char>(ch);
  if (c <= 0x20 || c == 0x7f) return false;
  switch (ch) {
    case '(': case ')': case '{': case '%': case '*': case '"': case '\\': return false;
    // "]" has to end a plain atom, or the name in "[ALERT]" would swallow the closing bracket.
    // Tags and unquoted mailbox names may contain it.
    case ']': return astring;
    default: return true;
  }
}

// Reads one response and is then done with: pos_ moves forward except where a reader explicitly
// falls back to a saved position, and more_ is never cleared. A reader's false can therefore mean
// either a mismatch or the end of the input, so code that wants to try another reading after a
// false must look at more_ first.
class Parser {
 public:
  Parser(std::string_view in, StringArena& arena) : in_(in), arena_(arena) {}

  // An Incomplete outcome keeps no state to resume from; the caller parses again from the start of
  // the response with a longer span. The response member means something only when the state is
  // Complete, since a value may already be stored when the line end fails to match.
  ParseOutcome run() {
    ParseOutcome out;
    if (response(out.response)) {
      out.state = ParseState::Complete;
      out.consumed = pos_;
    } else {
      out.state = more_ ? ParseState::Incomplete : ParseState::Failed;
      out.error_at = pos_;
    }
    return out;
  }

 private:
  std::string_view in_;
  StringArena& arena_;
  std::size_t pos_ = 0;
  bool more_ = false;

  bool starve() {
    more_ = true;
    return false;
  }
  bool at_end() const { return pos_ >= in_.size(); }
  bool peek(char& c) {
    if (at_end()) return starve();
    c = in_[pos_];
    return true;
  }
  bool peek_is(char want) {
    char c;
    return peek(c) && c == want;
  }
  // A mismatch leaves pos_ alone, so lit also serves to probe for optional characters, with the
  // result ignored. At the end of the input the probe sets more_ as well.
  bool lit(char want) {
    if (!peek_is(want)) return false;
    ++pos_;
    return true;
  }
  bool sp() { return lit(' '); }
  // False at the end of the input too, with more_ set, which is why callers test more_ after it.
  bool at_line_end() {
    char c;
    return peek(c) && (c == '\r' || c == '\n');
  }
  // Trailing spaces, then CR LF or a bare LF.
  bool eol() {
    while (peek_is(' ')) ++pos_;
    if (lit('\n')) return true;
    // A CR as the last byte of the input gives Incomplete, because the LF may still come; a CR
    // followed by anything else is a failure.
    if (!lit('\r')) return false;
    return lit('\n');
  }

  bool number(std::uint64_t& v, std::uint64_t max) {
    std::size_t start = pos_;
    v = 0;
    for (;;) {
      // Digits that touch the end of the input are not a finished number: "12" may go on as "123".
      // A byte that is no digit has to be seen first.
      if (at_end()) return starve();
      char c = in_[pos_];
      if (c < '0' || c > '9') break;
      v = v * 10 + std::uint64_t(c - '0');
      // Tested after every digit, so v is at most max before the next multiplication. Each max
      // passed in must leave room for max * 10 + 9 in 64 bits.
      if (v > max) return false;
      ++pos_;
    }
    return pos_ > start;
  }
  bool number32(std::uint32_t& v) {
    std::uint64_t w;
    if (!number(w, 0xffffffffULL)) return false;
    v = static_cast<std::uint32_t>(w);
    return true;
  }
  // The bound is the largest one that number can take by this rule: 1844674407370955160 * 10 + 9
  // still fits below 2^64.
  bool number64(std::uint64_t& v) { return number(v, ~0ULL / 10 - 1); }

  // Takes the longest run of bytes that ok accepts. An empty run fails, and a run that reaches the
  // end of the input asks for more, since the next byte could belong to it.
  bool chars(std::string_view& out, bool (*ok)(char)) {
    std::size_t start = pos_;
    for (;;) {
      if (at_end()) return starve();
      if (!ok(in_[pos_])) break;
      ++pos_;
    }
    out = in_.substr(start, pos_ - start);
    return pos_ > start;
  }
  bool atom(std::string_view& out) {
    return chars(out, [](char c) { return is_atom_char(c, false); });
  }
  bool astring_atom(std::string_view& out) {
    return chars(out, [](char c) { return is_atom_char(c, true); });
  }
  // A FETCH item's name stops before its section and origin.
  bool item_name(std::string_view& out) {
    return chars(out, [](char c) { return is_atom_char(c, false) && c != '[' && c != '<'; });
  }
  // Leaves out "+", which begins a continuation; "*" is already refused by is_atom_char.
  bool tag(std::string_view& out) {
    return chars(out, [](char c) { return is_atom_char(c, true) && c != '+'; });
  }

  // The first pass finds the closing quote and notes whether there was a backslash. Without one
  // the result is a view into the input and nothing is copied.
  bool quoted(std::string_view& out) {
    if (!lit('"')) return false;
    std::size_t start = pos_;
    bool escaped = false;
    for (;;) {
      if (at_end()) return starve();
      char c = in_[pos_];
      if (c == '"') break;
      if (c == '\r' || c == '\n') return false;
      if (c == '\\') {
        escaped = true;
        // Skips the backslash here and the byte after it below, so an escaped quote does not end
        // the string. This also ensures that every backslash in raw has a byte after it, on which
        // the unescaping loop relies.
        ++pos_;
        if (at_end()) return starve();
        if (in_[pos_] == '\r' || in_[pos_] == '\n') return false;
      }
      ++pos_;
    }
    std::string_view raw = in_.substr(start, pos_ - start);
    ++pos_;
    if (!escaped) {
      out = raw;
      return true;
    }
    std::string s;
    s.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == '\\') ++i;
      s += raw[i];
    }
    // The arena's deque does not move its elements when it grows, so the view stays valid even for
    // a short string whose bytes lie inside the string object.
    out = arena_.keep(std::move(s));
    return true;
  }

  // Reads "{5}", a line end and then exactly 5 bytes, whatever they are: quotes, brackets and line
  // ends in the data are content and do not end the response.
  bool literal(std::string_view& out) {
    if (!lit('{')) return false;
    std::uint64_t n;
    // The bound of 2^40 keeps the arithmetic in number far from overflow and refuses absurd
    // lengths at once instead of asking for more bytes.
    if (!number(n, 1ULL << 40)) return false;
    // Accepts the "{n+}" form too; the plus changes nothing in the reading.
    lit('+');
    if (!lit('}')) return false;
    if (!lit('\n') && !(lit('\r') && lit('\n'))) return false;
    // Compares with what is left instead of adding n to pos_, so the sum cannot overflow. pos_
    // never exceeds in_.size(), so the subtraction cannot wrap.
    if (in_.size() - pos_ < n) return starve();
    out = in_.substr(pos_, static_cast<std::size_t>(n));
    pos_ += static_cast<std::size_t>(n);
    return true;
  }

  bool string(std::string_view& out) {
    char c;
    if (!peek(c)) return false;
    if (c == '"') return quoted(out);
    if (c == '{') return literal(out);
    return false;
  }
  bool astring(std::string_view& out) {
    char c;
    if (!peek(c)) return false;
    if (c == '"' || c == '{') return string(out);
    return astring_atom(out);
  }
  bool nil() {
    if (in_.size() - pos_ < 4) {
      // "NIL" needs the byte after it to be sure it ends there.
      if (ci_starts(in_.substr(pos_), std::string_view("NIL").substr(0, in_.size() - pos_))) more_ = true;
      return false;
    }
    // The fourth byte must not continue an atom, so "NILS" is not NIL. Nothing is consumed on a
    // mismatch, and the caller can go on to read a string from the same place.
    if (!ci_eq(in_.substr(pos_, 3), "NIL") || is_atom_char(in_[pos_ + 3], true)) return false;
    pos_ += 3;
    return true;
  }
  bool nstring(std::optional<std::string_view>& out) {
    if (nil()) {
      out.reset();
      return true;
    }
    if (more_) return false;
    std::string_view s;
    if (!string(s)) return false;
    out = s;
    return true;
  }

  // Any single value: a parenthesised list, a string, or an atom-like run (brackets and
  // what they enclose included). Nesting is bounded so that a hostile server cannot
  // exhaust the stack; real body structures stay far below the bound.
  static constexpr int kMaxDepth = 100;
  // depth counts the lists already open. The outermost list is entered at 0, so 100 nested lists
  // are read and the next one fails as malformed, not as incomplete.
  bool skip_value(int depth = 0) {
    char c;
    if (!peek(c)) return false;
    std::string_view ignored;
    if (c == '(') return depth < kMaxDepth && paren_list([&] { return skip_value(depth + 1); });
    if (c == '"') return quoted(ignored);
    if (c == '{') return literal(ignored);
    std::size_t start = pos_;
    for (;;) {
      if (at_end()) return starve();
      char d = in_[pos_];
      // Inside brackets, spaces and parentheses do not end the run, so an atom such as
      // BODY[HEADER.FIELDS (DATE)] is passed as one value. Only the line end stops the search for
      // "]".
      if (d == '[') {
        while (!lit(']')) {
          if (at_end()) return starve();
          if (in_[pos_] == '\r' || in_[pos_] == '\n') return false;
          ++pos_;
        }
        continue;
      }
      if (d == ' ' || d == '(' || d == ')' || d == '\r' || d == '\n' || d == '"' || d == '{') break;
      ++pos_;
    }
    return pos_ > start;
  }
  bool raw_value(std::string_view& out) {
    std::size_t start = pos_;
    if (!skip_value()) return false;
    out = in_.substr(start, pos_ - start);
    return true;
  }
  // Values up to the line end (the line end itself stays).
  bool raw_rest(std::string_view& out) {
    while (lit(' ')) {
    }
    if (more_) return false;
    std::size_t start = pos_;
    // Goes value by value instead of searching for the line end, because a literal may contain
    // line ends of its own. Parentheses and quotes must balance for this to succeed.
    for (;;) {
      while (lit(' ')) {
      }
      if (more_) return false;
      if (at_line_end()) break;
      if (more_ || !skip_value()) return false;
    }
    // The view starts after the leading spaces and loses the trailing ones, while pos_ stays at
    // the line end for eol to read.
    out = in_.substr(start, pos_ - start);
    while (!out.empty() && out.back() == ' ') out.remove_suffix(1);
    return true;
  }

  // The view keeps the backslash: "\Seen" and the "\*" of PERMANENTFLAGS come out as sent, and a
  // keyword without a backslash is a plain atom.
  bool flag(std::string_view& out) {
    std::size_t start = pos_;
    if (lit('\\')) {
      std::string_view name;
      if (!lit('*') && !atom(name)) return false;
    } else {
      std::string_view name;
      if (!atom(name)) return false;
    }
    out = in_.substr(start, pos_ - start);
    return true;
  }
  bool flag_list(std::vector<std::string_view>& out) {
    return paren_list([&] {
      std::string_view f;
      if (!flag(f)) return false;
      out.push_back(f);
      return true;
    });
  }

  bool text_to_eol(std::string_view& out) {
    std::size_t start = pos_;
    for (;;) {
      if (at_end()) return starve();
      if (in_[pos_] == '\r' || in_[pos_] == '\n') break;
      ++pos_;
    }
    out = in_.substr(start, pos_ - start);
    return true;
  }

  // "(" item *(SP item) ")", lenient about extra spaces; `item` reads one element.
  template <class Item>
  bool paren_list(Item&& item) {
    // An empty list "()" succeeds without calling item. On success item must have consumed at
    // least one byte, or the loop would not end.
    if (!lit('(')) return false;
    for (;;) {
      while (lit(' ')) {
      }
      // The space probe also fails at the end of the input; this keeps a list that is cut off from
      // being taken for a malformed one.
      if (more_) return false;
      if (lit(')')) return true;
      if (more_ || !item()) return false;
    }
  }
  // *(SP item) up to the line end (which stays).
  template <class Item>
  bool spaced_to_eol(Item&& item) {
    while (sp()) {
      // A space right before the line end is no separator, so no item is expected after it.
      if (at_line_end()) break;
      if (more_ || !item()) return false;
    }
    // The loop also ends when sp runs out of input, and then the list may go on. Success needs
    // some other byte to have been seen.
    return !more_;
  }

  static CodeKind code_kind(std::string_view name) {
    static const struct {
      const char* name;
      CodeKind kind;
    } table[] = {
        {"ALERT", CodeKind::Alert},         {"BADCHARSET", CodeKind::BadCharset},
        {"CAPABILITY", CodeKind::Capability}, {"PARSE", CodeKind::Parse},
        {"PERMANENTFLAGS", CodeKind::PermanentFlags}, {"READ-ONLY", CodeKind::ReadOnly},
        {"READ-WRITE", CodeKind::ReadWrite}, {"TRYCREATE", CodeKind::TryCreate},
        {"UIDNEXT", CodeKind::UidNext},     {"UIDVALIDITY", CodeKind::UidValidity},
        {"UNSEEN", CodeKind::Unseen},       {"APPENDUID", CodeKind::AppendUid},
        {"COPYUID", CodeKind::CopyUid},     {"HIGHESTMODSEQ", CodeKind::HighestModSeq},
        {"NOMODSEQ", CodeKind::NoModSeq},
    };
    for (const auto& row : table)
      if (ci_eq(name, row.name)) return row.kind;
    return CodeKind::Other;
  }

  // Reads what follows the code's name, up to and including "]". On failure the code may be half
  // filled and pos_ may have moved; response_code undoes both.
  bool code_arguments(ResponseCode& code) {
    switch (code.kind) {
      case CodeKind::Alert: case CodeKind::Parse: case CodeKind::ReadOnly: case CodeKind::ReadWrite:
      case CodeKind::TryCreate: case CodeKind::NoModSeq: case CodeKind::Other:
        return lit(']');
      case CodeKind::HighestModSeq:
        return sp() && number64(code.modseq) && lit(']');
      case CodeKind::UidNext: case CodeKind::UidValidity: case CodeKind::Unseen:
        return sp() && number32(code.number) && lit(']');
      case CodeKind::PermanentFlags:
        return sp() && flag_list(code.atoms) && lit(']');
      case CodeKind::Capability:
        while (sp()) {
          std::string_view name;
          if (!atom(name)) return false;
          code.atoms.push_back(name);
        }
        return lit(']');
      case CodeKind::BadCharset:
        // The charset list is optional: "[BADCHARSET]" alone leaves atoms empty, but once there is
        // a space a parenthesised list with at least one name must follow.
        if (sp()) {
          if (!lit('(')) return false;
          do {
            std::string_view cs;
            if (!astring(cs)) return false;
            code.atoms.push_back(cs);
          } while (sp());
          if (!lit(')')) return false;
        }
        return lit(']');
      case CodeKind::AppendUid:
        return sp() && number32(code.number) && sp() && atom(code.uids) && lit(']');
      case CodeKind::CopyUid:
        return sp() && number32(code.number) && sp() && atom(code.uids) && sp() && atom(code.new_uids) && lit(']');
    }
    return false;
  }

  // "[" code "]"; a code whose arguments do not read as expected is kept as Other with
  // its text, as an unknown code is.
  bool response_code(std::optional<ResponseCode>& out) {
    if (!lit('[')) return false;
    ResponseCode code;
    if (!atom(code.name)) return false;
    code.kind = code_kind(code.name);
    std::size_t after_name = pos_;
    if (code.kind != CodeKind::Other && code_arguments(code)) {
      out = std::move(code);
      return true;
    }
    // With the rest of the bytes the arguments may still read well, so a code that is cut off must
    // not be turned into Other.
    if (more_) return false;
    // For "[UIDNEXT 5x]" number32 takes the 5 and the "]" is missing, so reading starts again
    // after the name and text becomes "5x". The new ResponseCode drops whatever the failed attempt
    // had stored.
    pos_ = after_name;
    code = ResponseCode{CodeKind::Other, code.name, 0, {}, {}, {}, {}};
    lit(' ');
    std::size_t start = pos_;
    for (;;) {
      if (at_end()) return starve();
      char c = in_[pos_];
      if (c == ']') break;
      // A code without its "]" on the same line fails as a whole; it is not searched for in the
      // next line.
      if (c == '\r' || c == '\n') return false;
      ++pos_;
    }
    code.text = in_.substr(start, pos_ - start);
    ++pos_;
    out = std::move(code);
    return true;
  }

  bool status_kind(std::string_view word, StatusKind& out) {
    static const struct {
      const char* name;
      StatusKind kind;
    } table[] = {{"OK", StatusKind::Ok}, {"NO", StatusKind::No}, {"BAD", StatusKind::Bad},
                 {"PREAUTH", StatusKind::PreAuth}, {"BYE", StatusKind::Bye}};
    for (const auto& row : table)
      if (ci_eq(word, row.name)) {
        out = row.kind;
        return true;
      }
    return false;
  }

  // [SP ["[" code "]" [SP]] text]
  bool resp_text(StatusText& st) {
    // A bare "* OK" is complete without text. Otherwise a space must follow the status word.
    if (at_line_end()) return true;
    if (more_ || !sp()) return false;
    if (peek_is('[')) {
      if (!response_code(st.code)) return false;
      lit(' ');
    }
    if (more_) return false;
    return text_to_eol(st.text);
  }

  bool response(Response& out) {
    char c;
    if (!peek(c)) return false;
    if (c == '+') {
      ++pos_;
      Continuation k;
      if (sp()) {
        if (peek_is('[')) {
          std::size_t save = pos_;
          // The text of a continuation is free, so a "[" that opens no readable code is no error:
          // the position goes back to the bracket and the whole is kept as text. Status lines, by
          // contrast, fail in that case.
          if (!response_code(k.code)) {
            if (more_) return false;
            pos_ = save;
            k.code.reset();
          } else {
            lit(' ');
          }
        }
        if (more_ || !text_to_eol(k.text)) return false;
      }
      if (more_ || !eol()) return false;
      out = std::move(k);
      return true;
    }
    if (c == '*') {
      ++pos_;
      // The readers under untagged stop before the line end, and this one eol checks it for them
      // all. A reader that consumed it would make eol look into the next response.
      return sp() && untagged(out) && eol();
    }
    Tagged t;
    std::string_view word;
    // Since this is neither "+" nor "*", the line must begin with a tag. A word that is not in the
    // status table makes it fail instead of being kept as sent, unlike an unknown untagged reply.
    if (!tag(t.tag) || !sp() || !atom(word) || !status_kind(word, t.status.status)) return false;
    if (!resp_text(t.status) || !eol()) return false;
    out = std::move(t);
    return true;
  }

  bool untagged(Response& out) {
    char c;
    if (!peek(c)) return false;
    std::string_view word;
    // Replies led by a number are told apart by the word after it: "* 23 EXISTS" gives a count, "*
    // 5 EXPUNGE" a message number.
    if (c >= '0' && c <= '9') {
      std::uint32_t n;
      if (!number32(n) || !sp() || !atom(word)) return false;
      if (ci_eq(word, "EXISTS")) out = Exists{n};
      else if (ci_eq(word, "RECENT")) out = Recent{n};
      else if (ci_eq(word, "EXPUNGE")) out = Expunge{n};
      else if (ci_eq(word, "FETCH")) {
        Fetch f{n, {}};
        if (!sp() || !fetch_items(f.items)) return false;
        out = std::move(f);
      } else {
        return other_untagged(word, n, out);
      }
      return true;
    }
    if (!atom(word)) return false;
    StatusKind st;
    // Status words are tried before the data replies, so "* NO ..." and "* BYE ..." end up as
    // Untagged.
    if (status_kind(word, st)) {
      Untagged u;
      u.status.status = st;
      if (!resp_text(u.status)) return false;
      out = std::move(u);
      return true;
    }
    if (ci_eq(word, "FLAGS")) {
      Flags f;
      if (!sp() || !flag_list(f.flags)) return false;
      out = std::move(f);
      return true;
    }
    if (ci_eq(word, "LIST") || ci_eq(word, "LSUB")) {
      ListItem l;
      l.lsub = ci_eq(word, "LSUB");
      if (!sp() || !flag_list(l.attributes) || !sp()) return false;
      // nil consumes nothing when it does not match, so the quoted delimiter is read from the same
      // position. On NIL the delimiter stays unset.
      if (!nil()) {
        std::string_view d;
        if (more_ || !quoted(d)) return false;
        l.delimiter = d;
      }
      if (!sp() || !astring(l.mailbox)) return false;
      // Extended data after the mailbox is read to find the line end, literals included, and then
      // dropped.
      std::string_view extended;
      if (!raw_rest(extended)) return false;
      out = std::move(l);
      return true;
    }
    if (ci_eq(word, "VANISHED")) {
      Vanished v;
      if (!sp()) return false;
      // Without the parenthesis the UIDs follow directly. If the input ended here instead, the
      // more_ test below stops the reading.
      if (lit('(')) {
        std::string_view tag;
        if (!atom(tag) || !ci_eq(tag, "EARLIER") || !lit(')') || !sp()) return false;
        v.earlier = true;
      }
      if (more_ || !uid_ranges(v.uids)) return false;
      out = std::move(v);
      return true;
    }
    if (ci_eq(word, "SEARCH")) {
      Search s;
      // "* SEARCH 2 5 (MODSEQ 917)" gives ids 2 and 5 and modseq 917. A plain "* SEARCH" succeeds
      // with no ids, which is how an empty result arrives.
      bool ok = spaced_to_eol([&] {
        if (lit('(')) {
          std::string_view name;
          std::uint64_t m;
          if (!atom(name) || !ci_eq(name, "MODSEQ") || !sp() || !number64(m) || !lit(')')) return false;
          s.modseq = m;
          return true;
        }
        std::uint32_t n;
        if (more_ || !number32(n)) return false;
        s.ids.push_back(n);
        return true;
      });
      if (!ok) return false;
      out = std::move(s);
      return true;
    }
    if (ci_eq(word, "STATUS")) {
      MailboxStatus m;
      bool ok = sp() && astring(m.mailbox) && sp() && paren_list([&] {
        StatusAttribute a;
        std::string_view name;
        if (!atom(name) || !sp() || !number64(a.value)) return false;
        // Copied, so the name stays valid after the input is gone, unlike the mailbox view beside
        // it. An unknown attribute is kept as Other with its value.
        a.name = std::string(name);
        a.item = status_item(name);
        m.attributes.push_back(std::move(a));
        return true;
      });
      if (!ok) return false;
      out = std::move(m);
      return true;
    }
    if (ci_eq(word, "CAPABILITY") || ci_eq(word, "ENABLED")) {
      Capability cap;
      cap.enabled = ci_eq(word, "ENABLED");
      bool ok = spaced_to_eol([&] {
        std::string_view name;
        if (!atom(name)) return false;
        cap.names.push_back(name);
        return true;
      });
      if (!ok) return false;
      out = std::move(cap);
      return true;
    }
    if (ci_eq(word, "METADATA")) {
      Metadata md;
      if (!sp() || !astring(md.mailbox) || !raw_rest(md.raw)) return false;
      out = std::move(md);
      return true;
    }
    return other_untagged(word, std::nullopt, out);
  }

  // A reply the parser does not know is data the server may send at any time: its values
  // are kept as sent. Values that do not read (an unbalanced parenthesis, a stray quote)
  // still end with the line, unless the line announces a literal: then where the response
  // ends is not known without reading it, and guessing could shift every later boundary.
  bool other_untagged(std::string_view word, std::optional<std::uint32_t> number, Response& out) {
    OtherUntagged o{word, {}, number};
    const std::size_t start = pos_;
    if (!raw_rest(o.raw)) {
      if (more_) return false;
      // Second attempt for a line such as "* XFOO (a b": the list never closes, so everything from
      // the first value to the line end is taken as text, here "(a b".
      pos_ = start;
      while (lit(' ')) {
      }
      if (more_) return false;
      if (!text_to_eol(o.raw)) return false;
      while (!o.raw.empty() && o.raw.back() == ' ') o.raw.remove_suffix(1);
      // A closing brace at the end of the line is taken as the announcement of a literal, whether
      // or not it is one. Failing is the cautious choice, because the bytes that follow could be
      // data and not a new response.
      if (o.raw.ends_with('}')) return false;
    }
    out = std::move(o);
    return true;
  }

  // A UID set of numbers and ranges ("3,5:9"), no "*": the server names every UID.
  bool uid_ranges(std::vector<UidRange>& out) {
    do {
      UidRange r;
      if (!number32(r.first) || r.first == 0) return false;
      // A single number becomes a range of one: "3,5:9" gives 3 to 3 and 5 to 9.
      r.last = r.first;
      if (lit(':') && (!number32(r.last) || r.last == 0)) return false;
      // A number at the end of the input already fails in number32; this catches the probe for ":"
      // running out, when a range could still follow.
      if (more_) return false;
      // "9:5" is stored as 5 to 9, so users of the range can count upwards. Ranges keep the order
      // sent and are neither merged nor checked for overlap.
      if (r.last < r.first) std::swap(r.first, r.last);
      out.push_back(r);
    } while (lit(','));
    return !more_;
  }

  static StatusItem status_item(std::string_view name) {
    if (ci_eq(name, "MESSAGES")) return StatusItem::Messages;
    if (ci_eq(name, "RECENT")) return StatusItem::Recent;
    if (ci_eq(name, "UIDNEXT")) return StatusItem::UidNext;
    if (ci_eq(name, "UIDVALIDITY")) return StatusItem::UidValidity;
    if (ci_eq(name, "UNSEEN")) return StatusItem::Unseen;
    if (ci_eq(name, "HIGHESTMODSEQ")) return StatusItem::HighestModSeq;
    return StatusItem::Other;
  }

  bool fetch_items(std::vector<FetchItem>& items) {
    return paren_list([&] {
      FetchItem item;
      if (!fetch_item(item)) return false;
      items.push_back(std::move(item));
      return true;
    });
  }

  // "[" … "]" of a FETCH item; quoted header names may hold "]".
  bool section_text(std::string_view& out) {
    if (!lit('[')) return false;
    std::size_t start = pos_;
    for (;;) {
      if (at_end()) return starve();
      char c = in_[pos_];
      if (c == ']') break;
      if (c == '\r' || c == '\n') return false;
      // Lets quoted pass the whole string, so in HEADER.FIELDS ("X]Y") the bracket between the
      // quotes does not end the section. The continue is needed because quoted has already moved
      // past the closing quote.
      if (c == '"') {
        std::string_view ignored;
        if (!quoted(ignored)) return false;
        continue;
      }
      ++pos_;
    }
    out = in_.substr(start, pos_ - start);
    ++pos_;
    return true;
  }

  // Splits the bracket text into part numbers and a keyword: "1.2.MIME" gives parts 1 and 2 and
  // Mime, "1.2" the same parts and None, and "TEXT" no parts and Text. It never fails; text it
  // does not know stays available in raw.
  static std::optional<SectionPath> section_path(std::string_view raw) {
    if (raw.empty()) return std::nullopt;
    SectionPath p;
    p.raw = raw;
    std::string_view rest = raw;
    while (!rest.empty() && rest[0] >= '0' && rest[0] <= '9') {
      // Digits are added only while n is below 100000000, so the result is at most 999999999 and
      // cannot overflow 32 bits.
      std::uint32_t n = 0;
      std::size_t i = 0;
      while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9' && n < 100000000u) n = n * 10 + std::uint32_t(rest[i++] - '0');
      p.parts.push_back(n);
      rest.remove_prefix(i);
      if (!rest.empty() && rest[0] == '.') rest.remove_prefix(1);
      else break;
    }
    // Only the beginning is compared, so HEADER.FIELDS with its list counts as Header too. The
    // field names themselves are found in raw alone.
    if (ci_starts(rest, "HEADER")) p.part = SectionPart::Header;
    else if (ci_starts(rest, "TEXT")) p.part = SectionPart::Text;
    else if (ci_starts(rest, "MIME")) p.part = SectionPart::Mime;
    return p;
  }

  bool origin(std::optional<std::uint32_t>& out) {
    // No "<" means there is no origin, which is success with out left unset, unless the input
    // ended before that could be seen.
    if (!peek_is('<')) return !more_;
    ++pos_;
    std::uint32_t n;
    if (!number32(n) || !lit('>')) return false;
    out = n;
    return true;
  }

  bool fetch_item(FetchItem& item) {
    if (!item_name(item.name)) return false;
    std::string_view n = item.name;
    bool bracket = peek_is('[');
    // Whether a bracket follows decides between two readings of the same name, so the next byte
    // must be known before going on.
    if (more_) return false;
    // With a bracket BODY carries message data, a string or NIL; without one it is a body
    // structure and is read as a raw value at the end.
    if (ci_eq(n, "BODY") && bracket) {
      item.kind = ItemKind::BodySection;
      std::string_view raw;
      if (!section_text(raw) || !origin(item.origin) || !sp() || !nstring(item.data)) return false;
      // The view in SectionPath points into the input, not at the local raw, so it outlives this
      // call.
      item.section = section_path(raw);
      return true;
    }
    if (bracket) {  // BINARY[…] and other sectioned items
      item.kind = ItemKind::Other;
      std::string_view raw;
      std::optional<std::uint32_t> ignored;
      std::string_view value;
      if (!section_text(raw) || !origin(ignored) || !sp() || !raw_value(value)) return false;
      item.data = value;
      return true;
    }
    if (!sp()) return false;
    if (ci_eq(n, "FLAGS")) {
      item.kind = ItemKind::Flags;
      return flag_list(item.flags);
    }
    if (ci_eq(n, "UID") || ci_eq(n, "RFC822.SIZE")) {
      item.kind = ci_eq(n, "UID") ? ItemKind::Uid : ItemKind::Rfc822Size;
      // Read with the 32-bit bound although number is 64 bits wide: a larger UID or size makes the
      // whole response fail. MODSEQ below uses the wider bound.
      std::uint32_t v;
      if (!number32(v)) return false;
      item.number = v;
      return true;
    }
    if (ci_eq(n, "RFC822") || ci_eq(n, "RFC822.HEADER") || ci_eq(n, "RFC822.TEXT")) {
      item.kind = ci_eq(n, "RFC822") ? ItemKind::Rfc822
                  : ci_eq(n, "RFC822.HEADER") ? ItemKind::Rfc822Header
                                               : ItemKind::Rfc822Text;
      // NIL is success with data left unset, which callers can tell from an empty string "".
      return nstring(item.data);
    }
    if (ci_eq(n, "INTERNALDATE")) {
      item.kind = ItemKind::InternalDate;
      std::string_view d;
      if (!string(d)) return false;
      item.data = d;
      return true;
    }
    if (ci_eq(n, "MODSEQ")) {
      item.kind = ItemKind::ModSeq;
      return lit('(') && number64(item.number) && lit(')');
    }
    // What is left is kept as sent, and only its extent is checked. An unknown item thus does not
    // spoil the items after it, as long as its value reads as a single list, string or atom.
    item.kind = ci_eq(n, "BODYSTRUCTURE") ? ItemKind::BodyStructure
                : ci_eq(n, "BODY")        ? ItemKind::Body
                : ci_eq(n, "ENVELOPE")    ? ItemKind::Envelope
                                          : ItemKind::Other;
    std::string_view value;
    if (!raw_value(value)) return false;
    item.data = value;
    return true;
  }
};

}  // namespace

// Each call builds its own Parser, so calls share nothing but the arena passed in.
ParseOutcome parse_response(std::string_view input, StringArena& arena) { return Parser(input, arena).run(); }

}  // namespace tarvion::imap

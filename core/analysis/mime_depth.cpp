#include "analysis/mime_depth.hpp"

#include <gmime/gmime.h>

#include <deque>
#include <utility>
#include <unordered_map>
#include <vector>

#include "base/ascii.hpp"
#include "base/gobject_ptr.hpp"

namespace tarvion {

// Named as well: the unity build joins this file with others that have a Line or a Kind.
namespace mime_depth_scan {
namespace {

// A multipart whose closing line is not reached yet.
struct Open {
  std::string_view boundary;
  size_t child_depth;  // the depth of its parts
  bool digest;         // its parts without a type are messages
  size_t outer_same;   // the next open multipart out with the same boundary, or npos
};

struct Line {
  std::string_view text;  // without its line end
  size_t next;            // where the following line starts
};

Line line_at(std::string_view raw, size_t at) {
  const size_t nl = raw.find('\n', at);
  const size_t next = nl == std::string_view::npos ? raw.size() : nl + 1;
  size_t end = nl == std::string_view::npos ? raw.size() : nl;
  if (end > at && raw[end - 1] == '\r') --end;
  return {raw.substr(at, end - at), next};
}

std::string_view without_trailing_blanks(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

enum class Kind { Leaf, Multipart, Carried };

struct Entity {
  Kind kind = Kind::Leaf;
  std::string boundary;
  bool digest = false;
};

Kind kind_of(std::string_view type, std::string_view subtype) {
  if (equals_ci(type, "multipart")) return Kind::Multipart;
  if (!equals_ci(type, "message")) return Kind::Leaf;
  for (std::string_view sub : {"rfc822", "news", "global"})
    if (equals_ci(subtype, sub)) return Kind::Carried;
  return Kind::Leaf;
}

// "type/subtype; name=value; ..." read plainly (a value a token or a quoted string), for the
// parts below the bound, of which only the end is wanted: GMime's reading of each would
// cost what the bound saves.
Entity plain_entity_of(std::string_view v) {
  const size_t semi = v.find(';');
  const std::string_view type_text = trim_ascii(v.substr(0, semi));
  const size_t slash = type_text.find('/');
  if (slash == std::string_view::npos) return {};
  const Kind kind = kind_of(trim_ascii(type_text.substr(0, slash)), trim_ascii(type_text.substr(slash + 1)));
  if (kind != Kind::Multipart || semi == std::string_view::npos) return {kind, {}, false};
  const bool digest = equals_ci(trim_ascii(type_text.substr(slash + 1)), "digest");
  for (size_t at = semi + 1; at < v.size();) {
    const size_t eq = v.find('=', at);
    if (eq == std::string_view::npos) break;
    const std::string_view name = trim_ascii(v.substr(at, eq - at));
    size_t i = eq + 1;
    while (i < v.size() && (v[i] == ' ' || v[i] == '\t')) ++i;
    std::string value;
    if (i < v.size() && v[i] == '"') {
      for (++i; i < v.size() && v[i] != '"'; ++i) value += v[i] == '\\' && i + 1 < v.size() ? v[++i] : v[i];
      at = v.find(';', i);
    } else {
      at = v.find(';', i);
      value = trim_ascii(v.substr(i, at == std::string_view::npos ? std::string_view::npos : at - i));
    }
    if (equals_ci(name, "boundary")) return {value.empty() ? Kind::Leaf : kind, value, digest};
    if (at == std::string_view::npos) break;
    ++at;
  }
  return {};
}

bool contains_ci(std::string_view text, std::string_view word) {
  for (size_t i = 0; i + word.size() <= text.size(); ++i)
    if (equals_ci(text.substr(i, word.size()), word)) return true;
  return false;
}

Entity entity_of(std::string_view content_type, bool in_digest, GMimeParserOptions* options) {
  if (content_type.empty()) return {in_digest ? Kind::Carried : Kind::Leaf, {}, false};
  if (!options) return plain_entity_of(content_type);
  // Only a type that names one of them nests; the rest need no parse.
  if (!contains_ci(content_type, "multipart") && !contains_ci(content_type, "message")) return {};
  GObjectPtr<GMimeContentType> ct(g_mime_content_type_parse(options, std::string(content_type).c_str()));
  if (!ct) return {};
  if (g_mime_content_type_is_type(ct.get(), "multipart", "*")) {
    const char* b = g_mime_content_type_get_parameter(ct.get(), "boundary");
    if (!b || !*b) return {};
    return {Kind::Multipart, b, g_mime_content_type_is_type(ct.get(), "multipart", "digest") != 0};
  }
  for (const char* sub : {"rfc822", "news", "global"})
    if (g_mime_content_type_is_type(ct.get(), "message", sub)) return {Kind::Carried, {}, false};
  return {};
}

// "Content-Type" with optional blanks before the colon: what follows it, else nothing.
std::optional<std::string_view> content_type_value(std::string_view line) {
  constexpr std::string_view name = "content-type";
  if (line.size() < name.size() || !equals_ci(line.substr(0, name.size()), name)) return std::nullopt;
  std::string_view rest = line.substr(name.size());
  while (!rest.empty() && (rest[0] == ' ' || rest[0] == '\t')) rest.remove_prefix(1);
  if (rest.empty() || rest[0] != ':') return std::nullopt;
  return rest.substr(1);
}

// The whole tree is followed, however deep (each boundary line is one look-up, never a
// comparison with every open boundary); only what is written out is bounded.
class DepthScan {
 public:
  DepthScan(std::string_view raw, GMimeParserOptions* options) : raw_(raw), options_(options) {}

  std::optional<std::string> run() {
    size_t depth = 1;
    bool in_digest = false;
    for (;;) {
      if (depth > kMaxMimeDepth && !cut_from_) cut_from_ = at_;
      if (const Entity e = headers(in_digest, cut_from_ ? nullptr : options_); !boundary_ && e.kind == Kind::Carried) {
        ++depth;  // the carried message's header block follows at once
        in_digest = false;
        continue;
      } else if (!boundary_) {
        if (e.kind == Kind::Multipart) push(e.boundary, depth + 1, e.digest);
        to_boundary();
      }
      // At a boundary line of open_[*boundary_], or at the end.
      for (;;) {
        if (!boundary_) return finish();
        const size_t level = *boundary_;
        // What lay too deep ends where a multipart within the bound goes on.
        if (cut_from_ && open_[level].child_depth <= kMaxMimeDepth + 1) end_cut(at_);
        const Line l = line_at(raw_, at_);
        while (open_.size() > level + 1) pop();
        at_ = l.next;
        if (!closing_) break;
        pop();
        to_boundary();  // the epilogue, up to a boundary of the multipart around
      }
      depth = open_.back().child_depth;
      in_digest = open_.back().digest;
    }
  }

 private:
  void push(std::string boundary, size_t child_depth, bool digest) {
    const std::string_view b = kept_.emplace_back(std::move(boundary));
    open_.push_back({b, child_depth, digest, std::string_view::npos});
    if (indexed_) {
      reserve_for_depth();
      index(open_.size() - 1);
    }
  }
  // Past the bound the nesting may go on for the rest of the bytes, a level in some 30 of
  // them: the table is made that large once rather than grown step by step.
  void reserve_for_depth() {
    if (open_.size() == kMaxMimeDepth || (open_.size() > kMaxMimeDepth && open_at_.empty()))
      open_at_.reserve(raw_.size() / 32);
  }
  void pop() {
    const Open& o = open_.back();
    if (indexed_) {
      if (o.outer_same == std::string_view::npos)
        open_at_.erase(o.boundary);
      else
        open_at_[o.boundary] = o.outer_same;
    }
    open_.pop_back();
    kept_.pop_back();
  }
  // Enters open_[i] in the table, over the outer open multipart of its boundary.
  void index(size_t i) {
    auto [at, fresh] = open_at_.try_emplace(open_[i].boundary, i);
    if (!fresh) open_[i].outer_same = std::exchange(at->second, i);
  }
  // Most mail, and nesting that goes down one boundary at a time and comes back the same
  // way, only ever meets the innermost boundary: the table of every open one, whose upkeep
  // is a look-up and a node at each level, is made the first time another is asked for,
  // and kept from then on.
  std::optional<size_t> innermost(std::string_view boundary) {
    if (!indexed_) {
      indexed_ = true;
      reserve_for_depth();
      for (size_t i = 0; i < open_.size(); ++i) index(i);
    }
    auto at = open_at_.find(boundary);
    if (at == open_at_.end()) return std::nullopt;
    return at->second;
  }

  // The open multipart a line is a boundary of, the innermost first, as GMime reads it: "--",
  // the boundary, then only blanks, or "--" and only blanks (the end; closing_ is set).
  std::optional<size_t> boundary_of(std::string_view line) {
    if (open_.empty() || line.size() < 2 || line[0] != '-' || line[1] != '-') return std::nullopt;
    const std::string_view text = without_trailing_blanks(line.substr(2));
    const bool ends = text.ends_with("--");
    const std::string_view ended = ends ? text.substr(0, text.size() - 2) : std::string_view();
    // Most boundary lines are the innermost multipart's: no look-up for them.
    closing_ = ends && ended == open_.back().boundary;
    if (closing_ || text == open_.back().boundary) return open_.size() - 1;
    std::optional<size_t> part = innermost(text), end;
    if (ends) end = innermost(ended);
    closing_ = end && (!part || *end > *part);
    return closing_ ? end : part;
  }

  // Reads the header block at at_ and tells what it opens; at_ is then where the content
  // starts, or at the boundary line or end that cut the block short (boundary_ set).
  Entity headers(bool in_digest, GMimeParserOptions* options) {
    // The field's value in the bytes; copied only when it is folded over more lines.
    std::string_view content_type;
    std::string folded;
    bool in_type = false;
    boundary_.reset();
    while (at_ < raw_.size()) {
      const Line l = line_at(raw_, at_);
      if ((boundary_ = boundary_of(l.text))) return {};
      at_ = l.next;
      if (l.text.empty()) break;
      if (in_type && (l.text[0] == ' ' || l.text[0] == '\t')) {
        if (folded.data() != content_type.data()) folded.assign(content_type);
        folded.append(l.text);
        content_type = folded;
        continue;
      }
      in_type = false;
      // The last field decides, as GMime's parser takes it.
      if (auto v = content_type_value(l.text)) {
        content_type = *v;
        in_type = true;
      }
    }
    return entity_of(trim_ascii(content_type), in_digest, options);
  }

  // Moves at_ to the next line that is a boundary of an open multipart, or to the end.
  void to_boundary() {
    boundary_.reset();
    if (open_.empty()) {
      at_ = raw_.size();
      return;
    }
    while (at_ < raw_.size()) {
      const Line l = line_at(raw_, at_);
      if ((boundary_ = boundary_of(l.text))) return;
      at_ = l.next;
    }
  }

  // From cut_from_ to `to` lay parts too deep: the notice part stands in for them.
  void end_cut(size_t to) {
    out_.append(raw_.substr(copied_, *cut_from_ - copied_));
    out_ += "Content-Type: text/plain; charset=utf-8\r\n\r\n";
    out_ += kDeepPartsNotice;
    out_ += "\r\n";
    copied_ = to;
    cut_from_.reset();
    cut_ = true;
  }

  std::optional<std::string> finish() {
    if (cut_from_) end_cut(raw_.size());
    if (!cut_) return std::nullopt;
    out_.append(raw_.substr(copied_));
    return std::move(out_);
  }

  std::string_view raw_;
  GMimeParserOptions* options_;
  std::vector<Open> open_;
  // Where the innermost open multipart of each boundary stands in open_.
  std::unordered_map<std::string_view, size_t> open_at_;
  bool indexed_ = false;          // open_at_ is made and kept
  std::deque<std::string> kept_;  // the boundaries open_ names, where they stay put
  size_t at_ = 0;
  std::optional<size_t> boundary_;
  bool closing_ = false;
  std::optional<size_t> cut_from_;
  std::string out_;
  size_t copied_ = 0;
  bool cut_ = false;
};

}  // namespace
}  // namespace mime_depth_scan

namespace {

// How many times the bytes name a Content-Type field, at most: every field the scan reads
// is named so, in one piece.
size_t type_field_names(std::string_view raw) {
  constexpr std::string_view content = "content", type = "type";
  size_t names = 0;
  for (size_t dash = raw.find('-', content.size()); dash != std::string_view::npos; dash = raw.find('-', dash + 1))
    if (equals_ci(raw.substr(dash - content.size(), content.size()), content) &&
        equals_ci(raw.substr(dash + 1, type.size()), type))
      ++names;
  return names;
}

}  // namespace

std::optional<std::string> bound_mime_depth(std::string_view raw, GMimeParserOptions* options) {
  // A level below the message opens only under a Content-Type field naming a multipart or a
  // carried message, and a field opens two at most (a digest's part without a type is a
  // carried message, whose fields follow at once): bytes that name the field too few times
  // cannot reach past the bound, and most mail is read through once, by GMime alone.
  if (1 + 2 * type_field_names(raw) <= kMaxMimeDepth) return std::nullopt;
  return mime_depth_scan::DepthScan(raw, options).run();
}

}  // namespace tarvion

#include "dav/multistatus_stream.hpp"

#include <libxml/parser.h>

#include <algorithm>
#include <vector>

#include "base/ascii.hpp"
#include "base/utf8.hpp"
#include "base/unicode_text.hpp"

namespace tarvion {

constexpr size_t kStartKept = 64 << 10;

struct MultistatusStream::State {
  std::string name;
  OnValue on_value;
  size_t value_limit = 0;
  xmlParserCtxtPtr ctxt = nullptr;
  int depth = 0;
  int value_depth = 0;     // the depth of the element being read, 0 when none
  int response_depth = 0;  // the depth of the response being read, 0 when none
  int href_depth = 0;      // the depth of the response's own href being read, 0 when none
  bool root_is_multistatus = false;
  bool closed = false;
  bool failed = false;    // a DTD
  bool shedding = false;  // inside a content line that was dropped, until the next one begins
  char last = '\n';       // the last character of the value's text seen, kept or not
  std::string href;
  std::vector<std::string> shed;
  std::string value;

  static State* of(void* ctx) { return static_cast<State*>(static_cast<xmlParserCtxtPtr>(ctx)->_private); }
};

namespace {

std::string_view local(const xmlChar* name) { return name ? reinterpret_cast<const char*>(name) : ""; }

std::string valid_utf8(std::string_view text) { return utf8_valid(text) ? std::string(text) : utf8_lossy(text); }

// Where each logical content line of `text` begins (a line end not followed by a blank).
std::vector<size_t> line_starts(std::string_view text) {
  std::vector<size_t> out{0};
  for (size_t i = 0; i + 1 < text.size(); ++i)
    if (text[i] == '\n' && text[i + 1] != ' ' && text[i + 1] != '\t') out.push_back(i + 1);
  return out;
}

// The property of a content line as its name says, group and parameters left out.
std::string property_name(std::string_view line) {
  std::string_view name = line.substr(0, std::min(line.find_first_of(";:\r\n"), size_t{64}));
  if (size_t dot = name.rfind('.'); dot != std::string_view::npos) name.remove_prefix(dot + 1);
  std::string out(name);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return out;
}

// The properties no contact row or shown event reads: pictures, sounds, keys, attachments
// and long texts. They go first; a line anything is read from goes only when they are gone.
bool dispensable(std::string_view property) {
  static constexpr std::string_view kNames[] = {"ATTACH", "IMAGE", "PHOTO",       "LOGO",      "SOUND",
                                                "KEY",    "NOTE",  "DESCRIPTION", "X-ALT-DESC"};
  return std::find(std::begin(kNames), std::end(kNames), property) != std::end(kNames);
}

// Drops content lines until the value is within the limit, the longest dispensable one
// first, else the longest; the last line is the one still arriving, and the rest of it is
// dropped as it comes. Each property is named once.
void shed_long_lines(MultistatusStream::State& s) {
  while (s.value.size() > s.value_limit) {
    auto starts = line_starts(s.value);
    size_t longest = 0, longest_size = 0;
    bool longest_dispensable = false;
    for (size_t k = 0; k < starts.size(); ++k) {
      const size_t end = k + 1 < starts.size() ? starts[k + 1] : s.value.size();
      const bool d = dispensable(property_name(std::string_view(s.value).substr(starts[k], end - starts[k])));
      if ((d && !longest_dispensable) || (d == longest_dispensable && end - starts[k] > longest_size))
        longest = k, longest_size = end - starts[k], longest_dispensable = d;
    }
    std::string name = property_name(std::string_view(s.value).substr(starts[longest]));
    if (std::find(s.shed.begin(), s.shed.end(), name) == s.shed.end()) s.shed.push_back(std::move(name));
    if (longest + 1 == starts.size()) s.shedding = true;
    s.value.erase(starts[longest], longest_size);
  }
}

// The text of a value as it arrives: while a dropped line goes on, nothing is kept until
// a line end that a blank does not follow.
void append_value_text(MultistatusStream::State& s, std::string_view text) {
  if (s.shedding) {
    size_t i = 0;
    for (; i < text.size(); ++i) {
      if (s.last == '\n' && text[i] != ' ' && text[i] != '\t') {
        s.shedding = false;
        break;
      }
      s.last = text[i];
    }
    text.remove_prefix(i);
    if (s.shedding) return;
  }
  if (text.empty()) return;
  s.value.append(text);
  s.last = text.back();
  if (s.value.size() > s.value_limit) shed_long_lines(s);
}

void on_start(void* ctx, const xmlChar* localname, const xmlChar*, const xmlChar*, int, const xmlChar**, int, int,
              const xmlChar**) {
  auto* s = MultistatusStream::State::of(ctx);
  ++s->depth;
  if (s->depth == 1) s->root_is_multistatus = equals_ci(local(localname), "multistatus");
  if (s->response_depth == 0 && equals_ci(local(localname), "response")) {
    s->response_depth = s->depth;
    s->href.clear();
  } else if (s->response_depth != 0 && s->depth == s->response_depth + 1 && equals_ci(local(localname), "href")) {
    s->href_depth = s->depth;
    s->href.clear();
  }
  if (s->value_depth == 0 && equals_ci(local(localname), s->name)) {
    s->value_depth = s->depth;
    s->value.clear();
    s->shed.clear();
    s->shedding = false;
    s->last = '\n';
  }
}

void on_end(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
  auto* s = MultistatusStream::State::of(ctx);
  if (s->value_depth == s->depth && s->value_depth != 0) {
    s->value_depth = 0;
    // libxml2's push parser hands over a byte that is no UTF-8 as it came, where the whole
    // reader repairs the reply before parsing: the value is repaired the same way here, and
    // held to its limit once more (a repaired byte is three).
    if (!utf8_valid(s->value)) {
      s->value = utf8_lossy(s->value);
      if (s->value.size() > s->value_limit) shed_long_lines(*s);
    }
    std::string_view text = trim_white(s->value);
    if (!text.empty())
      s->on_value(StreamedValue{valid_utf8(trim_white(s->href)), std::string(text), std::move(s->shed)});
    s->value.clear();
    s->shed.clear();
  }
  if (s->href_depth == s->depth) s->href_depth = 0;
  if (s->response_depth == s->depth) s->response_depth = 0;
  if (--s->depth == 0 && s->root_is_multistatus) s->closed = true;
}

void on_text(void* ctx, const xmlChar* text, int len) {
  auto* s = MultistatusStream::State::of(ctx);
  if (len <= 0) return;
  const std::string_view piece(reinterpret_cast<const char*>(text), static_cast<size_t>(len));
  if (s->href_depth != 0 && s->value_depth == 0 && s->href.size() < 4096) s->href.append(piece);
  if (s->value_depth != 0) append_value_text(*s, piece);
}

void on_dtd(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
  auto* s = MultistatusStream::State::of(ctx);
  s->failed = true;
  xmlStopParser(s->ctxt);
}

}  // namespace

MultistatusStream::MultistatusStream(std::string_view name, OnValue on_value, size_t value_limit)
    : state_(std::make_unique<State>()) {
  state_->name = std::string(name);
  state_->on_value = std::move(on_value);
  state_->value_limit = value_limit;
  xmlSAXHandler sax{};
  xmlSAXVersion(&sax, 2);
  sax.startElementNs = on_start;
  sax.endElementNs = on_end;
  sax.characters = on_text;
  sax.cdataBlock = on_text;
  sax.internalSubset = on_dtd;
  sax.externalSubset = on_dtd;
  sax.error = nullptr;
  sax.warning = nullptr;
  sax.serror = nullptr;
  state_->ctxt = xmlCreatePushParserCtxt(&sax, nullptr, nullptr, 0, nullptr);
  if (state_->ctxt) {
    state_->ctxt->_private = state_.get();
    xmlCtxtUseOptions(state_->ctxt, XML_PARSE_RECOVER | XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  }
}

MultistatusStream::~MultistatusStream() {
  if (state_->ctxt) {
    xmlFreeDoc(state_->ctxt->myDoc);
    xmlFreeParserCtxt(state_->ctxt);
  }
}

bool MultistatusStream::feed(std::string_view piece) {
  if (start_.size() < kStartKept) start_.append(piece.substr(0, kStartKept - start_.size()));
  if (!state_->ctxt || stopped_) return false;
  // Pieces are handed on in slices that libxml2's int sizes hold.
  while (!piece.empty()) {
    const size_t n = std::min<size_t>(piece.size(), 1 << 20);
    xmlParseChunk(state_->ctxt, piece.data(), static_cast<int>(n), 0);
    piece.remove_prefix(n);
    if (state_->failed) break;
  }
  if (state_->failed) stopped_ = true;
  return !stopped_;
}

bool MultistatusStream::finish() {
  if (state_->ctxt && !stopped_) xmlParseChunk(state_->ctxt, nullptr, 0, 1);
  return !state_->failed && state_->closed;
}

}  // namespace tarvion

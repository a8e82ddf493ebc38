#include "dav/multistatus_stream.hpp"

#include <libxml/parser.h>

#include <algorithm>

#include "base/ascii.hpp"
#include "base/unicode_text.hpp"

namespace tarvion {

constexpr size_t kStartKept = 64 << 10;

struct MultistatusStream::State {
  std::string name;
  OnValue on_value;
  size_t value_limit = 0;
  xmlParserCtxtPtr ctxt = nullptr;
  int depth = 0;
  int value_depth = 0;  // the depth of the element being read, 0 when none
  bool root_is_multistatus = false;
  bool closed = false;
  bool failed = false;  // a DTD, a value over the limit
  std::string value;

  static State* of(void* ctx) { return static_cast<State*>(static_cast<xmlParserCtxtPtr>(ctx)->_private); }
};

namespace {

std::string_view local(const xmlChar* name) { return name ? reinterpret_cast<const char*>(name) : ""; }

void on_start(void* ctx, const xmlChar* localname, const xmlChar*, const xmlChar*, int, const xmlChar**, int, int,
              const xmlChar**) {
  auto* s = MultistatusStream::State::of(ctx);
  ++s->depth;
  if (s->depth == 1) s->root_is_multistatus = equals_ci(local(localname), "multistatus");
  if (s->value_depth == 0 && equals_ci(local(localname), s->name)) {
    s->value_depth = s->depth;
    s->value.clear();
  }
}

void on_end(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
  auto* s = MultistatusStream::State::of(ctx);
  if (s->value_depth == s->depth && s->value_depth != 0) {
    s->value_depth = 0;
    std::string_view text = trim_white(s->value);
    if (!text.empty()) s->on_value(std::string(text));
    s->value.clear();
  }
  if (--s->depth == 0 && s->root_is_multistatus) s->closed = true;
}

void on_text(void* ctx, const xmlChar* text, int len) {
  auto* s = MultistatusStream::State::of(ctx);
  if (s->value_depth == 0 || len <= 0) return;
  s->value.append(reinterpret_cast<const char*>(text), static_cast<size_t>(len));
  if (s->value.size() > s->value_limit) {
    s->failed = true;
    xmlStopParser(s->ctxt);
  }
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
  too_long_ = state_->value.size() > state_->value_limit;
  if (state_->failed) stopped_ = true;
  return !stopped_;
}

bool MultistatusStream::finish() {
  if (state_->ctxt && !stopped_) xmlParseChunk(state_->ctxt, nullptr, 0, 1);
  return !state_->failed && state_->closed;
}

}  // namespace tarvion

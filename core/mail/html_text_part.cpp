#include "mail/html_text_part.hpp"

#include <gumbo.h>

#include <algorithm>
#include <vector>

#include "base/unicode_text.hpp"
#include "base/utf8.hpp"

namespace tarvion {

namespace {

bool is_white(std::string_view one_char) { return trim_white(one_char).empty(); }

// The tag's name: leading "/" removed, then its first word without a trailing "/",
// lower-cased.
std::string tag_name(std::string_view tag) {
  while (!tag.empty() && tag.front() == '/') tag.remove_prefix(1);
  tag = trim_white(tag);
  size_t end = 0;
  while (end < tag.size()) {
    size_t next = end;
    utf8_next(tag, next);
    if (is_white(tag.substr(end, next - end))) break;
    end = next;
  }
  std::string_view word = tag.substr(0, end);
  if (!word.empty() && word.back() == '/') word.remove_suffix(1);
  return lower_full(word);
}

// The text being written, with the depth of the quotes around it: every line inside a
// blockquote starts with one "> " per level, the way mail programs quote in plain text.
struct TextOut {
  std::string text;
  int depth = 0;
  void line_break() {
    text += '\n';
    for (int i = 0; i < depth; ++i) text += "> ";
  }
};

void end_tag(TextOut& out, std::string_view buffer) {
  bool closing = !buffer.empty() && buffer.front() == '/';
  std::string name = tag_name(buffer);
  if (name == "li") {
    out.line_break();
    if (!closing) out.text += "\u2022 ";
  } else if (name == "blockquote") {
    out.depth = closing ? std::max(0, out.depth - 1) : out.depth + 1;
    out.line_break();
  } else if (name == "p" || name == "div" || name == "br" || name == "tr" || name == "h1" || name == "h2" ||
             name == "h3" || name == "h4") {
    out.line_break();
  }
}

void collect_text(const GumboNode* node, std::string& out) {
  if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE || node->type == GUMBO_NODE_CDATA) {
    out += node->v.text.text;
  } else if (node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_DOCUMENT) {
    const GumboVector& children =
        node->type == GUMBO_NODE_ELEMENT ? node->v.element.children : node->v.document.children;
    for (unsigned i = 0; i < children.length; ++i) collect_text(static_cast<const GumboNode*>(children.data[i]), out);
  }
}

}  // namespace

std::string decode_html_char_refs(std::string_view text) {
  if (text.find('&') == std::string_view::npos) return std::string(text);
  // Parsed as the content of a <textarea> (RCDATA): references are decoded and no
  // markup but the closing tag is recognised; "<" is kept apart so that none can occur.
  std::string out;
  size_t start = 0;
  while (true) {
    size_t lt = text.find('<', start);
    std::string_view piece = text.substr(start, lt == std::string_view::npos ? std::string_view::npos : lt - start);
    if (piece.find('&') == std::string_view::npos) {
      out += piece;
    } else {
      GumboOptions options = kGumboDefaultOptions;
      options.fragment_context = GUMBO_TAG_TEXTAREA;
      options.fragment_namespace = GUMBO_NAMESPACE_HTML;
      GumboOutput* parsed = gumbo_parse_with_options(&options, piece.data(), piece.size());
      std::string decoded;
      collect_text(parsed->root, decoded);
      gumbo_destroy_output(&options, parsed);
      // The parser drops a line feed at the very start of a textarea's content.
      if (piece.front() == '\n' && (decoded.empty() || decoded.front() != '\n')) out += '\n';
      out += decoded;
    }
    if (lt == std::string_view::npos) break;
    out += '<';
    start = lt + 1;
  }
  return out;
}

std::string html_to_text_part(std::string_view html) {
  TextOut out;
  std::string tag;
  bool inside = false;
  for (char c : html) {
    if (c == '<') {
      inside = true;
      tag.clear();
    } else if (c == '>' && inside) {
      end_tag(out, tag);
      inside = false;
    } else if (inside) {
      tag += c;
    } else if (c == '\n') {
      out.line_break();
    } else {
      out.text += c;
    }
  }
  // The quote marks hold no "&" or "<", so decoding leaves them as they are.
  std::string decoded = decode_html_char_refs(out.text);

  std::string joined;
  size_t start = 0;
  bool first = true;
  while (true) {
    size_t lf = decoded.find('\n', start);
    std::string_view line = std::string_view(decoded).substr(start, lf == std::string::npos ? std::string::npos : lf - start);
    // Trailing white space, a carriage return before the line feed included.
    std::string_view trimmed = trim_white(line);
    std::string_view kept =
        trimmed.empty() ? std::string_view() : line.substr(0, static_cast<size_t>(trimmed.data() - line.data()) + trimmed.size());
    if (!first) joined += '\n';
    joined += kept;
    first = false;
    if (lf == std::string::npos) break;
    start = lf + 1;
  }
  return std::string(trim_white(joined));
}

}  // namespace tarvion

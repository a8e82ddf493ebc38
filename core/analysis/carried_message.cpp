/*
 * Turns a message part into displayable bodies by gathering the inner message's parts into a
 * separate set, heading each body with the inner header fields, and moving the result to the
 * caller's set. Nested messages go through the same steps first, so each level's heading stands
 * above the one it contains.
 */
#include "analysis/carried_message.hpp"

#include <gmime/gmime.h>

#include "analysis/encoded_words.hpp"
#include "analysis/html_clean.hpp"
#include "base/ascii.hpp"

namespace tarvion {

namespace {

struct CarriedField {
  const char* header;
  const char* label;
};

constexpr CarriedField kCarriedFields[] = {
    {"from", "Od"}, {"date", "Dátum"}, {"subject", "Predmet"}, {"to", "Komu"}};

// Depths 0 to 3 are opened; a message at depth 4 is left unopened, which bounds the recursion.
constexpr int kMaxCarriedDepth = 4;

constexpr const char* kCarriedTitle = "---------- Priložená správa ----------";

// The first header of that name, encoded words decoded.
std::string carried_header(GMimeHeaderList* headers, const char* name) {
  // A null list counts as empty, and a missing header gives an empty string, so its label is still
  // shown with no value.
  for (int i = 0, n = headers ? g_mime_header_list_get_count(headers) : 0; i < n; ++i) {
    GMimeHeader* h = g_mime_header_list_get_header_at(headers, i);
    if (!equals_ci(g_mime_header_get_name(h), name)) continue;
    const char* raw = g_mime_header_get_raw_value(h);
    return std::string(trim_ascii(decode_encoded_words(raw ? raw : "")));
  }
  return {};
}

}  // namespace

void collect_carried_message(GMimeObject* part, MimeParts& out, int depth) {
  if (!part || !GMIME_IS_MESSAGE_PART(part) || depth >= kMaxCarriedDepth) return;
  // GMime keeps ownership of the inner message and of its top part, so neither is unreferenced
  // here.
  GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(part));
  if (!inner) return;
  MimeParts carried;
  GMimeObject* top = g_mime_message_get_mime_part(inner);
  collect_mime_parts(top, carried);
  // Does nothing unless the top part is itself a message, so ordinary bodies collected just before
  // stay as they are.
  collect_carried_message(top, carried, depth + 1);
  GMimeHeaderList* headers = g_mime_object_get_header_list(GMIME_OBJECT(inner));

  std::string text_head = std::string(kCarriedTitle) + "\n";
  std::string html_head = "<p>" + html_text_escaped(kCarriedTitle);
  for (const CarriedField& f : kCarriedFields) {
    std::string value = carried_header(headers, f.header);
    text_head += std::string(f.label) + ": " + value + "\n";
    // Header values are the sender's text and must be escaped before they join the markup.
    html_head += "<br>" + std::string(f.label) + ": " + html_text_escaped(value);
  }
  html_head += "</p>";
  // A carried message with neither body still shows what it was.
  if (!carried.html && !carried.text) carried.text = "";
  // Only a body that exists is written, replacing what the caller had; inline parts are appended
  // instead.
  if (carried.text) out.text = text_head + "\n" + *carried.text;
  if (carried.html) out.html = html_head + *carried.html;
  for (auto& p : carried.inline_parts) out.inline_parts.push_back(std::move(p));
}

}  // namespace tarvion

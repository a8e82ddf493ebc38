#include "mail/outgoing_json.hpp"

namespace tarvion {

json::Read<Outgoing> outgoing_from_json(std::string_view text) { return json::from_text<Outgoing>(text); }
json::Read<InlineImage> inline_image_from_json(std::string_view text) { return json::from_text<InlineImage>(text); }
json::Read<OutAttachment> out_attachment_from_json(std::string_view text) {
  return json::from_text<OutAttachment>(text);
}
json::Read<Outgoing> outgoing_from_value(const json::Value& v) { return json::from_value<Outgoing>(v); }
json::Read<InlineImage> inline_image_from_value(const json::Value& v) { return json::from_value<InlineImage>(v); }
json::Read<OutAttachment> out_attachment_from_value(const json::Value& v) {
  return json::from_value<OutAttachment>(v);
}

std::string serialize_outgoing(const Outgoing& message) { return json::to_text(message); }
std::string serialize_out_attachment(const std::vector<OutAttachment>& attachments) {
  return json::to_text(attachments);
}

}  // namespace tarvion

/*
 * Binds the generic JSON reader and writer to the outgoing types; the Record specializations in
 * the header decide the format in both directions.
 */
#include "mail/outgoing_json.hpp"

namespace tarvion {

json::Read<Outgoing> outgoing_from_json(std::string_view text) { return json::from_text<Outgoing>(text); }
json::Read<Outgoing> outgoing_from_value(const json::Value& v) { return json::from_value<Outgoing>(v); }

std::string serialize_outgoing(const Outgoing& message) { return json::to_text(message); }
std::string serialize_out_attachment(const std::vector<OutAttachment>& attachments) {
  return json::to_text(attachments);
}

}  // namespace tarvion

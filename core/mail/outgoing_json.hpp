// JSON forms of the outgoing message: the composer's command argument, and the text
// stored in the outbox, read back and written by one declaration. Both readers take an
// object (keys in any order, unknown keys skipped, a repeated key refused) or an array
// by position; to, subject and html are required.
#pragma once

#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/json_read.hpp"
#include "base/json_write.hpp"
#include "mail/outgoing.hpp"

namespace tarvion::json {

template <>
struct Record<InlineImage> {
  static constexpr std::string_view name = "InlineImage";
  static constexpr auto members = std::tuple{req("cid", &InlineImage::cid), req("mime", &InlineImage::mime),
                                             req("data", &InlineImage::data)};
};

template <>
struct Record<OutAttachment> {
  static constexpr std::string_view name = "OutAttachment";
  static constexpr auto members = std::tuple{req("name", &OutAttachment::name), req("mime", &OutAttachment::mime),
                                             req("data", &OutAttachment::data)};
};

template <>
struct Record<Outgoing> {
  static constexpr std::string_view name = "Outgoing";
  static constexpr auto members = std::tuple{
      req("to", &Outgoing::to),
      opt("cc", &Outgoing::cc),
      opt("bcc", &Outgoing::bcc),
      req("subject", &Outgoing::subject),
      req("html", &Outgoing::html),
      opt("text", &Outgoing::text),
      opt("in_reply_to", &Outgoing::in_reply_to),
      opt("read_receipt", &Outgoing::read_receipt),
      opt("inline_images", &Outgoing::inline_images),
      opt("attachments", &Outgoing::attachments),
      // Last: the array form keeps the positions it had before the member came.
      opt("references", &Outgoing::references)};
};

}  // namespace tarvion::json

namespace tarvion {

// Stored text: errors end in " at line L column C".
json::Read<Outgoing> outgoing_from_json(std::string_view text);
// The front end's argument value: the same reasons without a position.
json::Read<Outgoing> outgoing_from_value(const json::Value& v);

// Compact, every member present, keys in field order.
std::string serialize_outgoing(const Outgoing& message);
// "[]" when empty.
std::string serialize_out_attachment(const std::vector<OutAttachment>& attachments);

}  // namespace tarvion

// A composed message on its way to the SMTP server or waiting in the outbox: what the
// composer hands over, as plain values. Nothing is checked here; building the message
// refuses what cannot be sent (addresses, Base64, recipients).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvion {

struct InlineImage {
  std::string cid;   // Content-ID without angle brackets; the HTML says "cid:" + cid
  std::string mime;  // e.g. "image/png"
  std::string data;  // standard Base64 of the bytes
  bool operator==(const InlineImage&) const = default;
};

struct OutAttachment {
  std::string name;  // file name shown to the recipient
  std::string mime;
  std::string data;  // standard Base64 of the bytes
  bool operator==(const OutAttachment&) const = default;
};

struct Outgoing {
  std::vector<std::string> to;  // each "addr" or "Name <addr>"
  std::vector<std::string> cc;
  std::vector<std::string> bcc;
  std::string subject;
  std::string html;
  std::string text;         // empty: derived from html when the message is built
  std::string in_reply_to;  // Message-ID answered; empty for a new message
  // The answered message's References (its In-Reply-To when it had none); the message's
  // References is this chain followed by in_reply_to.
  std::string references;
  bool read_receipt = false;
  std::vector<InlineImage> inline_images;
  std::vector<OutAttachment> attachments;
  bool operator==(const Outgoing&) const = default;
};

// The bare address of one recipient text, as written: after the last "<", without
// trailing ">", trimmed; none unless it holds "@". Folding its case is left to the one
// who compares it (the written-to addresses fold theirs when they are stored).
std::optional<std::string> normalize_recipient(std::string_view recipient);
// normalize_recipient of to, cc, then bcc, in order, duplicates kept.
std::vector<std::string> outgoing_recipients(const Outgoing& message);

}  // namespace tarvion

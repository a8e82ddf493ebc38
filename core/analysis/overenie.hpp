// A fetched message as the reader shows it: header fields, bodies, attachments, and the
// verification of its sender from what the receiving server recorded (SPF, DKIM and
// DMARC results) plus two checks of our own: a Reply-To into another organisation and an
// address written into the display name. Parsing never fails; bytes without a header
// block still give a record whose subject says so.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "analysis/inline_images.hpp"

typedef struct _GMimeHeaderList GMimeHeaderList;
typedef struct _GMimeObject GMimeObject;

namespace tarvion {

struct AttachmentInfo {
  std::string name;
  std::string mime;
  uint64_t size = 0;
  bool operator==(const AttachmentInfo&) const = default;
};

struct SenderVerification {
  std::string spf;
  std::string dkim;
  std::string dmarc;
  std::string zdroj;
  std::string reply_to;
  bool nezhoda_reply_to = false;
  std::string meno_ina_adresa;
  std::vector<std::string> varovania;
};

struct SpamVerdict {
  uint32_t skore = 0;
  uint32_t prah = 0;
  std::vector<std::string> dovody;
};

struct MessageDetail {
  uint32_t uid = 0;
  std::string subject;
  std::string from;
  // The From address as parsed (the one the verification judged), lower case; empty when
  // the field yields no address. Every trust decision about the sender reads this, never
  // the text of `from`, whose display name the sender writes.
  std::string from_email;
  std::string to;
  std::string cc;
  std::string date;
  std::optional<std::string> html;
  std::optional<std::string> text;
  std::vector<AttachmentInfo> attachments;
  std::string message_id;
  std::string in_reply_to;
  // The chain a reply continues: the References value, else In-Reply-To when there is none.
  std::string references;
  std::string receipt_to;
  std::string reply_to;
  SenderVerification overenie;
  std::optional<SpamVerdict> spam;
  // Image parts with a Content-ID, for the reader's data: addresses (never in the JSON).
  std::vector<InlinePart> inline_parts;
};

void to_json(nlohmann::ordered_json& j, const AttachmentInfo& a);
void to_json(nlohmann::ordered_json& j, const SenderVerification& v);
void to_json(nlohmann::ordered_json& j, const SpamVerdict& v);
void to_json(nlohmann::ordered_json& j, const MessageDetail& d);

MessageDetail parse_message_detail(uint32_t uid, std::string_view raw);

struct FromAddress {
  std::string name;
  std::string address;
  bool operator==(const FromAddress&) const = default;
};

// The From header of a parsed message's header list.
FromAddress parse_from_address(GMimeHeaderList* headers);
// The same for a header block as fetched from the server (the header lines, with or
// without the blank line that ends them).
FromAddress parse_from_address(std::string_view header_block);

// The domain of "a@b.sk" or "Name <a@b.sk>", lower case; empty without "@".
std::string address_domain(std::string_view address);

// One mechanism's result word ("pass", "fail", ...) from an authentication-results
// text; empty when the text names no valid result for it.
std::string auth_mechanism_result(std::string_view results, std::string_view mechanism);

// A header kept for the verification: lower-case name, decoded value (cut).
struct VerificationHeader {
  std::string name;
  std::string value;
};
std::vector<VerificationHeader> collect_verification_headers(GMimeHeaderList* headers);
SenderVerification verify_sender(const std::vector<VerificationHeader>& headers,
                                 const FromAddress& from);

// Bodies and attachments of a part tree.
struct MimeParts {
  std::optional<std::string> html;
  std::optional<std::string> text;
  std::vector<AttachmentInfo> attachments;
  std::vector<InlinePart> inline_parts;
};
void collect_mime_parts(GMimeObject* part, MimeParts& out);

}  // namespace tarvion

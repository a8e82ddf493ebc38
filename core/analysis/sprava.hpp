// A fetched message as the reader shows it: header fields, bodies, attachments and the
// verification of its sender (overenie.hpp). Parsing never fails; bytes without a header
// block still give a record whose subject says so.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "analysis/inline_images.hpp"
#include "analysis/overenie.hpp"

typedef struct _GMimeHeaderList GMimeHeaderList;
typedef struct _GMimeObject GMimeObject;

namespace tarvion {

struct AttachmentInfo {
  std::string name;
  std::string mime;
  uint64_t size = 0;
  bool operator==(const AttachmentInfo&) const = default;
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
  // The Sender address (lower case) when it is another than the From address: who sent the
  // message on the From's behalf. In the JSON only when there is one.
  std::string sender;
  SenderVerification overenie;
  std::optional<SpamVerdict> spam;
  // Why the message read from the server is not kept in the cache (JSON
  // "cache_upozornenie", only when there is one).
  std::optional<std::string> cache_notice;
  // The HTML part's comments that carry text, counted in the part as received (the cleaned
  // HTML the reader gets has none), so that the AI's input guard can still say it left
  // them out; with the most telling one. In the JSON only when there are some.
  size_t html_komentare = 0;
  std::string html_komentar_ukazka;
  // Image parts with a Content-ID, for the reader's data: addresses (never in the JSON).
  std::vector<InlinePart> inline_parts;
};

void to_json(nlohmann::ordered_json& j, const AttachmentInfo& a);
void to_json(nlohmann::ordered_json& j, const SpamVerdict& v);
void to_json(nlohmann::ordered_json& j, const MessageDetail& d);

// The sender is verified by the results of the `trusted` servers only (authserv.hpp).
MessageDetail parse_message_detail(uint32_t uid, std::string_view raw, const TrustedServers& trusted);

// The attachment names joined by single blanks (what the body cache searches).
std::string joined_attachment_names(const MessageDetail& detail);

// The From header of a parsed message's header list.
FromAddress parse_from_address(GMimeHeaderList* headers);
// The same for a header block as fetched from the server (the header lines, with or
// without the blank line that ends them).
FromAddress parse_from_address(std::string_view header_block);

// Bodies and attachments of a part tree.
struct MimeParts {
  std::optional<std::string> html;
  std::optional<std::string> text;
  std::vector<AttachmentInfo> attachments;
  std::vector<InlinePart> inline_parts;
};
void collect_mime_parts(GMimeObject* part, MimeParts& out);

}  // namespace tarvion

// The pieces of message parsing that other code needs to agree with exactly: one way of
// reading raw bytes into a GMime message, the attachment rule of collect_mime_parts (so an
// index into MessageDetail's attachments selects the same part elsewhere), decoded part
// content and the Date reading.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/gobject_ptr.hpp"
#include "analysis/sprava.hpp"

typedef struct _GMimeMessage GMimeMessage;
typedef struct _GMimeObject GMimeObject;
typedef struct _GMimeHeaderList GMimeHeaderList;

namespace tarvion {

// A parsed message with the parser options it was read with (header values are decoded
// with them on demand).
class MimeMessage {
 public:
  explicit operator bool() const { return message_ != nullptr; }
  GMimeMessage* get() const { return message_.get(); }
  GMimeHeaderList* headers() const;

 private:
  friend MimeMessage parse_mime_message(std::string_view raw);
  std::shared_ptr<void> options_;
  GObjectPtr<GMimeMessage> message_;
};

// Empty when GMime finds no header block.
MimeMessage parse_mime_message(std::string_view raw);

// Lower-case MIME type of a part ("application/octet-stream" without a Content-Type).
std::string mime_type_of(GMimeObject* part);
// Disposition "attachment", or a "filename" parameter on a part that is not text/*.
bool is_attachment_part(GMimeObject* part);
// The disposition's filename, else the type's name, else "príloha".
std::string attachment_file_name(GMimeObject* part);
// The content with its transfer encoding undone; a message part gives the inner message.
std::string decoded_content(GMimeObject* part);

// For header values read without a parsed message (the header sync reads thousands):
// the text as decode_encoded_words reads it; and the first address of a From value, as
// parse_from_address reads it.
std::string decode_header_text(std::string_view raw);
FromAddress parse_from_value(std::string_view raw);

// A Date header value as YYYY-MM-DDTHH:MM:SS+00:00; empty when it cannot be read.
std::string mail_date_rfc3339(const char* value);

}  // namespace tarvion

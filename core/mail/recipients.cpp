/*
 * Pulls the To and Cc addresses out of raw header text by letting GMime parse it as a message
 * without a body. Each matching field is parsed into an address list, which collect flattens into
 * one vector; duplicates stay.
 */
#include "mail/recipients.hpp"

#include <gmime/gmime.h>

#include "base/ascii.hpp"
#include "base/gobject_ptr.hpp"
#include "analysis/mime_message.hpp"
#include "base/utf8.hpp"

namespace tarvion {

namespace {

// Calls itself for a group, so nested members land in the same vector in reading order. A null
// list counts as empty.
void collect(InternetAddressList* list, std::vector<std::string>& out) {
  int n = list ? internet_address_list_length(list) : 0;
  for (int i = 0; i < n; ++i) {
    InternetAddress* a = internet_address_list_get_address(list, i);
    if (INTERNET_ADDRESS_IS_MAILBOX(a)) {
      const char* addr = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(a));
      if (addr && *addr) out.push_back(utf8_lossy(addr));
    } else if (INTERNET_ADDRESS_IS_GROUP(a)) {
      collect(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(a)), out);
    }
  }
}

}  // namespace

std::vector<std::string> recipient_addresses(std::string_view header_block) {
  std::vector<std::string> out;
  std::string block(header_block);
  // The blank line ends the headers even when the caller's block stops in the middle of a line.
  block += "\r\n\r\n";
  MimeMessage message = parse_mime_message(block);
  GMimeHeaderList* headers = message.headers();
  int n = headers ? g_mime_header_list_get_count(headers) : 0;
  for (int i = 0; i < n; ++i) {
    GMimeHeader* h = g_mime_header_list_get_header_at(headers, i);
    const char* name = g_mime_header_get_name(h);
    if (!equals_ci(name, "to") && !equals_ci(name, "cc")) continue;
    const char* raw = g_mime_header_get_raw_value(h);
    // A field without a raw value gives a null list, which collect accepts.
    GObjectPtr<InternetAddressList> list(raw ? internet_address_list_parse(nullptr, raw) : nullptr);
    collect(list.get(), out);
  }
  return out;
}

}  // namespace tarvion

#include "mail/smtp_message.hpp"

#include <fmt/format.h>
#include <gmime/gmime.h>

#include <array>

#include "base/base64.hpp"
#include "analysis/gmime_setup.hpp"
#include "base/gobject_ptr.hpp"
#include "mail/html_text_part.hpp"
#include "base/ids.hpp"
#include "mail/mailbox.hpp"
#include "base/unicode_text.hpp"

namespace tarvion {

namespace {

// The row's sentence naming `what`, with the outside words quoted after it.
std::unexpected<CoreError> named_error(std::string_view what, ErrorId id, std::string_view why) {
  return fail(filled_error(CoreErrorKind::Smtp, id, {what}, why));
}

std::unexpected<CoreError> address_error(std::string_view text, std::string_view why) {
  return named_error(text, ErrorId::BadAddress, why);
}

// Bodies travel with LF inside GMime; the whole message gets CR LF when it is written.
std::string lf_lines(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

bool token_char(unsigned char c) {
  return c > 0x20 && c < 0x7F && std::string_view("()<>@,;:\\\"/[]?=").find(static_cast<char>(c)) == std::string_view::npos;
}

// "type/subtype" of RFC 2045 tokens, optionally followed by parameters.
bool parses_as_mime_type(std::string_view text) {
  std::string_view t = trim_white(text.substr(0, text.find(';')));
  size_t slash = t.find('/');
  if (slash == std::string_view::npos || slash == 0 || slash + 1 == t.size()) return false;
  for (size_t i = 0; i < t.size(); ++i)
    if (i != slash && !token_char(static_cast<unsigned char>(t[i]))) return false;
  return strip_controls(text) == text;
}

void set_content(GMimePart* part, std::string_view bytes) {
  GObjectPtr<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size()));
  GObjectPtr<GMimeDataWrapper> wrapper(g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
  g_mime_part_set_content(part, wrapper.get());
}

// The text as UTF-8 bytes (GMime's own setter would pick a narrower charset), in the
// transfer encoding GMime finds best for it.
GMimeTextPart* text_part(const char* subtype, std::string_view content) {
  GMimeTextPart* part = g_mime_text_part_new_with_subtype(subtype);
  g_mime_text_part_set_charset(part, "utf-8");
  set_content(GMIME_PART(part), lf_lines(content));
  g_mime_part_set_content_encoding(
      GMIME_PART(part), g_mime_part_get_best_content_encoding(GMIME_PART(part), GMIME_ENCODING_CONSTRAINT_7BIT));
  return part;
}

// Always Base64: the bytes must come back exactly, line ends included, whatever they are.
// The composer's Base64 text, checked to be canonical, is that very encoding: it goes out
// as it came, in lines of 76 symbols, and the bytes are never made only to be encoded
// again. GMime writes content already in the part's encoding as it stands.
GMimePart* binary_part(std::string_view mime, std::string_view fallback, std::string_view base64) {
  constexpr size_t kLine = 76;
  std::string type = parses_as_mime_type(mime) ? std::string(trim_white(mime)) : std::string(fallback);
  GObjectPtr<GMimeContentType> ct(g_mime_content_type_parse(nullptr, type.c_str()));
  GMimePart* part = g_mime_part_new();
  g_mime_object_set_content_type(GMIME_OBJECT(part), ct.get());
  GByteArray* lines = g_byte_array_sized_new(static_cast<guint>(base64.size() + base64.size() / kLine + 1));
  for (size_t at = 0; at < base64.size(); at += kLine) {
    std::string_view line = base64.substr(at, kLine);
    g_byte_array_append(lines, reinterpret_cast<const guint8*>(line.data()), static_cast<guint>(line.size()));
    g_byte_array_append(lines, reinterpret_cast<const guint8*>("\n"), 1);
  }
  GObjectPtr<GMimeStream> stream(g_mime_stream_mem_new_with_byte_array(lines));
  g_mime_stream_mem_set_owner(GMIME_STREAM_MEM(stream.get()), TRUE);  // frees the array with itself
  GObjectPtr<GMimeDataWrapper> wrapper(
      g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_BASE64));
  g_mime_part_set_content(part, wrapper.get());
  g_mime_part_set_content_encoding(part, GMIME_CONTENT_ENCODING_BASE64);
  return part;
}

// A header written exactly as given (its value already free of line breaks), instead of
// being re-read and re-formatted by GMime's handler for that header.
void append_raw_header(GMimeObject* object, const char* name, std::string_view value) {
  g_mime_object_append_header(object, name, "", nullptr);
  GMimeHeaderList* list = g_mime_object_get_header_list(object);
  GMimeHeader* header = g_mime_header_list_get_header_at(list, g_mime_header_list_get_count(list) - 1);
  g_mime_header_set_raw_value(header, fmt::format(" {}\n", value).c_str());
}

// The parent's chain, then the parent's own id (once), one identifier to a folded line so
// that a long thread never makes a line too long.
std::string reply_references(std::string_view chain, const std::string& parent) {
  std::vector<std::string> ids;
  std::string id;
  // Blanks, commas and control characters all separate (none can reach the header).
  for (char c : std::string(chain) + " ") {
    if (static_cast<unsigned char>(c) <= ' ' || c == ',' || c == 0x7f) {
      if (!id.empty() && id != parent) ids.push_back(std::move(id));
      id.clear();
    } else {
      id += c;
    }
  }
  ids.push_back(parent);
  std::string out;
  for (const std::string& i : ids) out += (out.empty() ? "" : "\n ") + i;
  return out;
}

// RFC 2231 names in UTF-8, whatever narrower charset would do.
void utf8_param(GMimeParamList* params, const char* name) {
  if (GMimeParam* param = params ? g_mime_param_list_get_parameter(params, name) : nullptr)
    g_mime_param_set_charset(param, "utf-8");
}

void add_child(GMimeMultipart* multipart, GMimeObject* child) {
  g_mime_multipart_add(multipart, child);
  g_object_unref(child);
}

// LF to CR LF, leaving existing CR LF alone; copies runs between line ends at once.
std::string crlf_lines(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 32 + 2);
  size_t start = 0;
  for (size_t lf = text.find('\n'); lf != std::string_view::npos; lf = text.find('\n', lf + 1)) {
    out.append(text.substr(start, lf - start));
    if (lf == 0 || text[lf - 1] != '\r') out += '\r';
    out += '\n';
    start = lf + 1;
  }
  out.append(text.substr(start));
  return out;
}

// Base64 data is ASCII: white space at its ends is trimmed without decoding the whole
// text; only ends that are not ASCII take the Unicode rule.
std::string_view trim_data(std::string_view data) {
  auto ascii_white = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!data.empty() && ascii_white(data.front())) data.remove_prefix(1);
  while (!data.empty() && ascii_white(data.back())) data.remove_suffix(1);
  if (!data.empty() && (static_cast<unsigned char>(data.front()) >= 0x80 || static_cast<unsigned char>(data.back()) >= 0x80))
    return trim_white(data);
  return data;
}

std::string message_id_domain(std::string_view email) {
  size_t at = email.rfind('@');
  std::string domain = at == std::string_view::npos ? std::string() : std::string(email.substr(at + 1));
  for (char c : domain)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-')) return "tarvion.invalid";
  return domain.empty() ? "tarvion.invalid" : domain;
}

}  // namespace

std::string rfc5322_date_utc(std::chrono::system_clock::time_point t) {
  static constexpr std::array<const char*, 7> days = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr std::array<const char*, 12> months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  auto secs = std::chrono::floor<std::chrono::seconds>(t);
  auto day = std::chrono::floor<std::chrono::days>(secs);
  std::chrono::year_month_day ymd{day};
  std::chrono::hh_mm_ss hms{secs - day};
  unsigned weekday = std::chrono::weekday{day}.c_encoding();
  return fmt::format("{}, {} {} {} {:02}:{:02}:{:02} +0000", days[weekday], static_cast<unsigned>(ymd.day()),
                     months[static_cast<unsigned>(ymd.month()) - 1], static_cast<int>(ymd.year()),
                     hms.hours().count(), hms.minutes().count(), hms.seconds().count());
}

Result<BuiltMessage> build_outgoing_message(const MessageAuthor& author, const Outgoing& m,
                                            std::chrono::system_clock::time_point now) {
  ensure_gmime();
  BuiltMessage built;

  auto from = make_mailbox(author.name, author.email);
  if (!from) return address_error(fmt::format("{} <{}>", author.name, author.email), from.error());
  // The address checks above let through only domains that have A-labels.
  auto travelling = [&built](Mailbox box) {
    if (needs_smtputf8(box.address)) built.smtputf8.push_back(box.address);
    box.address = transport_address(box.address).value_or(box.address);
    return box;
  };
  from = travelling(std::move(*from));

  GObjectPtr<GMimeMessage> message(g_mime_message_new(FALSE));
  GMimeObject* top = GMIME_OBJECT(message.get());
  auto add_mailbox = [&](GMimeAddressType type, const Mailbox& box) {
    InternetAddressList* list = g_mime_message_get_addresses(message.get(), type);
    InternetAddress* address = internet_address_mailbox_new(box.name.c_str(), box.address.c_str());
    internet_address_set_charset(address, "utf-8");
    internet_address_list_add(list, address);
    g_object_unref(address);
  };
  add_mailbox(GMIME_ADDRESS_TYPE_FROM, *from);
  built.sender = from->address;
  g_mime_message_set_subject(message.get(), strip_controls(m.subject).c_str(), "utf-8");

  std::vector<std::string> bcc;
  for (auto [list, type] : {std::pair{&m.to, GMIME_ADDRESS_TYPE_TO}, std::pair{&m.cc, GMIME_ADDRESS_TYPE_CC},
                            std::pair{&m.bcc, GMIME_ADDRESS_TYPE_BCC}}) {
    for (const auto& entry : *list) {
      auto box = parse_mailbox(entry);
      if (!box) return address_error(entry, box.error());
      box = travelling(std::move(*box));
      if (type != GMIME_ADDRESS_TYPE_BCC) add_mailbox(type, *box);
      built.recipients.push_back(box->address);
    }
  }

  if (m.read_receipt) {
    auto clean = [](std::string_view s) {
      std::string out;
      for (char c : strip_controls(s))
        if (c != '<' && c != '>') out += c;
      return out;
    };
    // Written as given (only the name encoded), not re-read as an address list.
    std::string name = clean(author.name);
    GCharPtr phrase(g_mime_utils_header_encode_phrase(nullptr, name.c_str(), "utf-8"));
    append_raw_header(top, read_receipt_header_name.data(), fmt::format("{} <{}>", phrase.get(), clean(author.email)));
  }
  if (!m.in_reply_to.empty()) {
    // As the front end holds it: GMime would drop an identifier without angle brackets.
    std::string value = strip_controls(m.in_reply_to);
    append_raw_header(top, "In-Reply-To", value);
    append_raw_header(top, "References", reply_references(m.references, value));
  }

  // Every image, then every attachment, checked before any part is made.
  std::vector<std::string_view> encoded;
  for (const auto& image : m.inline_images) {
    encoded.push_back(trim_data(image.data));
    if (auto fault = base64_check_strict(encoded.back()))
      return named_error(fmt::format("obrázka „{}“", image.cid), ErrorId::BadEncoding, fault->text);
  }
  for (const auto& attachment : m.attachments) {
    encoded.push_back(trim_data(attachment.data));
    if (auto fault = base64_check_strict(encoded.back()))
      return named_error(fmt::format("prílohy „{}“", attachment.name), ErrorId::BadEncoding, fault->text);
  }
  auto next_encoded = encoded.cbegin();

  GMimeObject* alternative_second = GMIME_OBJECT(text_part("html", m.html));
  if (!m.inline_images.empty()) {
    GMimeMultipart* related = g_mime_multipart_new_with_subtype("related");
    add_child(related, alternative_second);
    for (const auto& image : m.inline_images) {
      GMimePart* part = binary_part(image.mime, "image/png", *next_encoded++);
      g_mime_object_set_content_id(GMIME_OBJECT(part), strip_controls(image.cid).c_str());
      g_mime_object_set_disposition(GMIME_OBJECT(part), GMIME_DISPOSITION_INLINE);
      add_child(related, GMIME_OBJECT(part));
    }
    alternative_second = GMIME_OBJECT(related);
  }
  GMimeMultipart* alternative = g_mime_multipart_new_with_subtype("alternative");
  std::string plain = m.text.empty() ? html_to_text_part(m.html) : m.text;
  add_child(alternative, GMIME_OBJECT(text_part("plain", plain)));
  add_child(alternative, alternative_second);
  GMimeObject* body = GMIME_OBJECT(alternative);

  if (!m.attachments.empty()) {
    GMimeMultipart* mixed = g_mime_multipart_new_with_subtype("mixed");
    add_child(mixed, body);
    body = GMIME_OBJECT(mixed);
    for (const auto& attachment : m.attachments) {
      GMimePart* part = binary_part(attachment.mime, "application/octet-stream", *next_encoded++);
      g_mime_object_set_disposition(GMIME_OBJECT(part), GMIME_DISPOSITION_ATTACHMENT);
      g_mime_part_set_filename(part, strip_controls(attachment.name).c_str());
      utf8_param(g_mime_content_disposition_get_parameters(g_mime_object_get_content_disposition(GMIME_OBJECT(part))), "filename");
      utf8_param(g_mime_content_type_get_parameters(g_mime_object_get_content_type(GMIME_OBJECT(part))), "name");
      add_child(mixed, GMIME_OBJECT(part));
    }
  }

  g_mime_object_append_header(top, "MIME-Version", "1.0", nullptr);
  g_mime_object_append_header(top, "Date", rfc5322_date_utc(now).c_str(), nullptr);
  auto uuid = uuid_v4();
  if (!uuid) {
    g_object_unref(body);
    return fail(uuid.error());
  }
  std::string message_id = *uuid + "@" + message_id_domain(from->address);
  g_mime_message_set_message_id(message.get(), message_id.c_str());
  built.message_id = "<" + message_id + ">";
  g_mime_message_set_mime_part(message.get(), body);
  g_object_unref(body);

  if (built.recipients.empty())
    return fail(kinded_error(CoreErrorKind::Smtp, ErrorId::NoRecipients, "missing destination address, invalid envelope"));

  GMimeFormatOptions* options = g_mime_format_options_new();
  g_mime_format_options_set_newline_format(options, GMIME_NEWLINE_FORMAT_DOS);
  GObjectPtr<GMimeStream> out(g_mime_stream_mem_new());
  g_mime_object_write_to_stream(top, options, out.get());
  g_mime_format_options_free(options);
  GByteArray* array = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out.get()));
  built.bytes = crlf_lines(std::string_view(reinterpret_cast<const char*>(array->data), array->len));
  return built;
}

}  // namespace tarvion

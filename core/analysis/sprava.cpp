// Raw message bytes to MessageDetail. GMime accepts almost anything that starts like a
// header block, so "cannot be parsed" means: GMime finds no header block, or the block
// holds no header field at all. Such bytes still give a record (subject says so, the
// bytes become the text body) because the reader must be able to show every message.
#include <gmime/gmime.h>

#include <algorithm>
#include <string>

#include "base/ascii.hpp"
#include "analysis/base64_size.hpp"
#include "analysis/carried_message.hpp"
#include "analysis/encoded_words.hpp"
#include "analysis/gmime_setup.hpp"
#include "analysis/mail_date.hpp"
#include "base/gobject_ptr.hpp"
#include "analysis/mime_depth.hpp"
#include "analysis/mime_message.hpp"
#include "analysis/prilohy.hpp"
#include "analysis/quoted_printable.hpp"
#include "analysis/sprava.hpp"
#include "analysis/utf16_text.hpp"
#include "base/time_util.hpp"
#include "base/unicode_text.hpp"
#include "base/utf8.hpp"

namespace tarvion {

namespace {

constexpr const char* kNoHeaderBlock = "chýba blok hlavičiek";

struct ParserOptions {
  ParserOptions() {
    opts = g_mime_parser_options_new();
    // Undeclared 8-bit header text: UTF-8 first, then the usual Central European code page.
    const char* charsets[] = {"utf-8", "windows-1250", nullptr};
    g_mime_parser_options_set_fallback_charsets(opts, charsets);
    g_mime_parser_options_set_rfc2047_compliance_mode(opts, GMIME_RFC_COMPLIANCE_LOOSE);
    g_mime_parser_options_set_address_compliance_mode(opts, GMIME_RFC_COMPLIANCE_LOOSE);
    g_mime_parser_options_set_parameter_compliance_mode(opts, GMIME_RFC_COMPLIANCE_LOOSE);
  }
  ~ParserOptions() { g_mime_parser_options_free(opts); }
  ParserOptions(const ParserOptions&) = delete;
  ParserOptions& operator=(const ParserOptions&) = delete;
  GMimeParserOptions* opts;
};

// A parser over the bytes with every part deeper than the bound cut away; `construct`
// takes what it builds from it.
template <typename Object, typename Construct>
GObjectPtr<Object> construct(std::string_view raw, ParserOptions& options, Construct construct) {
  ensure_gmime();
  const std::optional<std::string> bounded = bound_mime_depth(raw, options.opts);
  if (bounded) raw = *bounded;
  GObjectPtr<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(raw.data(), raw.size()));
  GObjectPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
  return GObjectPtr<Object>(construct(parser.get(), options.opts));
}

GObjectPtr<GMimeMessage> construct_message(std::string_view raw, ParserOptions& options) {
  return construct<GMimeMessage>(raw, options, g_mime_parser_construct_message);
}

// The bytes of one reading lent to GMime instead of copied into a stream of its own: the
// parser reads from a byte array, and this one points at the caller's bytes (or at their copy
// cut to the depth bound, kept here). Whoever holds it outlives every object read from it.
// GLib would free the data with the array, so the data is taken back first: GLib never frees
// or grows what it did not allocate, and nothing writes to a stream the parser reads.
class LentBytes {
 public:
  LentBytes(std::string_view raw, ParserOptions& options) : bounded_(bound_mime_depth(raw, options.opts)) {
    if (bounded_) raw = *bounded_;
    array_ = g_byte_array_new_take(reinterpret_cast<guint8*>(const_cast<char*>(raw.data())), raw.size());
  }
  ~LentBytes() {
    gsize len = 0;
    g_byte_array_steal(array_, &len);
    g_byte_array_unref(array_);
  }
  LentBytes(const LentBytes&) = delete;
  LentBytes& operator=(const LentBytes&) = delete;

  // A parser of its own over the bytes; `construct` takes what it builds from it.
  template <typename Object, typename Construct>
  GObjectPtr<Object> read(ParserOptions& options, Construct construct) const {
    GObjectPtr<GMimeStream> stream(g_mime_stream_mem_new());
    g_mime_stream_mem_set_byte_array(GMIME_STREAM_MEM(stream.get()), array_);
    GObjectPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    return GObjectPtr<Object>(construct(parser.get(), options.opts));
  }

 private:
  std::optional<std::string> bounded_;
  GByteArray* array_;
};

// What one reading made of lent bytes, freed before the bytes go back.
struct LentTree {
  LentTree(std::string_view raw, ParserOptions& options) : bytes(raw, options) {}
  LentBytes bytes;
  GObjectPtr<GMimeObject> top_part;
  GObjectPtr<GMimeMessage> message;
};

// What a message object would keep as its own header fields: the content fields stay with
// its top part.
int message_field_count(GMimeHeaderList* headers) {
  int fields = 0;
  for (int i = 0, n = headers ? g_mime_header_list_get_count(headers) : 0; i < n; ++i)
    if (!starts_with_ci(g_mime_header_get_name(g_mime_header_list_get_header_at(headers, i)), "content-")) ++fields;
  return fields;
}

std::string c_text(const char* s) { return s ? utf8_lossy(s) : std::string(); }

}  // namespace

MimeMessage parse_mime_message(std::string_view raw) {
  auto options = std::make_shared<ParserOptions>();
  MimeMessage m;
  m.message_ = construct_message(raw, *options);
  m.options_ = std::move(options);
  return m;
}

GMimeHeaderList* MimeMessage::headers() const {
  return message_ ? g_mime_object_get_header_list(GMIME_OBJECT(message_.get())) : nullptr;
}

std::string mime_type_of(GMimeObject* part) {
  GMimeContentType* ct = g_mime_object_get_content_type(part);
  if (!ct) return "application/octet-stream";
  GCharPtr type(g_mime_content_type_get_mime_type(ct));
  return ascii_lower(type ? type.get() : "");
}

namespace {

// Writes the content with its transfer encoding undone (a message part: the inner message).
void write_decoded(GMimeObject* part, GMimeStream* to) {
  if (GMIME_IS_PART(part)) {
    GMimeDataWrapper* content = g_mime_part_get_content(GMIME_PART(part));
    if (content) g_mime_data_wrapper_write_to_stream(content, to);
  } else if (GMIME_IS_MESSAGE_PART(part)) {
    GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(part));
    if (inner) g_mime_object_write_to_stream(GMIME_OBJECT(inner), nullptr, to);
  } else {
    g_mime_object_write_content_to_stream(part, nullptr, to);
  }
}

// The content's encoded bytes where the parser left them: it reads a message from memory, so
// a part's content is a window on those bytes, looked at in place. Content held otherwise
// has none.
std::optional<std::string_view> content_window(GMimeDataWrapper* content) {
  GMimeStream* stream = content ? g_mime_data_wrapper_get_stream(content) : nullptr;
  if (!stream || !GMIME_IS_STREAM_MEM(stream)) return std::nullopt;
  GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream));
  if (!bytes) return std::nullopt;
  const auto size = static_cast<gint64>(bytes->len);
  const gint64 start = std::clamp<gint64>(stream->bound_start, 0, size);
  const gint64 end = stream->bound_end < 0 ? size : std::clamp<gint64>(stream->bound_end, start, size);
  return std::string_view(reinterpret_cast<const char*>(bytes->data) + start, static_cast<size_t>(end - start));
}

// Base64 content's size, counted off its encoded text where that is well formed.
std::optional<uint64_t> base64_size(GMimeObject* part) {
  GMimeDataWrapper* content = GMIME_IS_PART(part) ? g_mime_part_get_content(GMIME_PART(part)) : nullptr;
  if (!content || g_mime_data_wrapper_get_encoding(content) != GMIME_CONTENT_ENCODING_BASE64) return std::nullopt;
  const std::optional<std::string_view> window = content_window(content);
  if (!window) return std::nullopt;
  return well_formed_base64_size(*window);
}

// A part's content decoded straight from its window into the string answered, by GMime's own
// decoder (or its plain equivalent) in one step: the same bytes its stream of filters writes, without the streams, the
// growing buffer behind them and the copy out of it. Encodings whose decoding is more than
// one step of that decoder (uuencode looks for its "begin" line first) are left to the streams.
std::optional<std::string> decoded_in_place(GMimeObject* part) {
  GMimeDataWrapper* content = GMIME_IS_PART(part) ? g_mime_part_get_content(GMIME_PART(part)) : nullptr;
  if (!content) return std::nullopt;
  const GMimeContentEncoding encoding = g_mime_data_wrapper_get_encoding(content);
  switch (encoding) {
    case GMIME_CONTENT_ENCODING_DEFAULT:
    case GMIME_CONTENT_ENCODING_7BIT:
    case GMIME_CONTENT_ENCODING_8BIT:
    case GMIME_CONTENT_ENCODING_BINARY:
    case GMIME_CONTENT_ENCODING_BASE64:
    case GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE: break;
    default: return std::nullopt;
  }
  const std::optional<std::string_view> window = content_window(content);
  if (!window) return std::nullopt;
  if (encoding != GMIME_CONTENT_ENCODING_BASE64 && encoding != GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE)
    return std::string(*window);
  // GMime's decoder goes byte by byte through a state machine; text whose escapes are all
  // plain is decoded here in runs to the same bytes.
  if (encoding == GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE)
    if (std::optional<std::string> plain = plain_quoted_printable(*window)) return plain;
  GMimeEncoding state;
  g_mime_encoding_init_decode(&state, encoding);
  // Decoding never gives more bytes than it reads; the room GMime asks for is kept anyway.
  std::string out(std::max(g_mime_encoding_outlen(&state, window->size()), window->size()) + 16, '\0');
  size_t n = g_mime_encoding_step(&state, window->data(), window->size(), out.data());
  n += g_mime_encoding_flush(&state, "", 0, out.data() + n);
  out.resize(n);
  return out;
}

// Bytes of the content once its transfer encoding is undone: for well-formed base64 counted
// off the encoded text, for anything else by decoding it as GMime does.
uint64_t decoded_size(GMimeObject* part) {
  if (const std::optional<uint64_t> size = base64_size(part)) return *size;
  GObjectPtr<GMimeStream> counter(g_mime_stream_null_new());
  write_decoded(part, counter.get());
  return GMIME_STREAM_NULL(counter.get())->written;
}

// The text as GMime's text reading gives it (up to its first NUL, as a C string ends) when no
// conversion can change it: no charset named, or UTF-8 or ASCII named and the bytes are
// that already. GMime opens a charset converter for every part it reads, which costs more
// than reading most parts.
std::optional<std::string> unconverted_text(GMimeObject* part, const char* charset) {
  const bool utf8 = charset && (equals_ci(charset, "utf-8") || equals_ci(charset, "utf8"));
  const bool ascii = charset && equals_ci(charset, "us-ascii");
  if (charset && !utf8 && !ascii) return std::nullopt;
  if (!g_mime_part_get_content(GMIME_PART(part))) return std::nullopt;
  std::string bytes = decoded_content(part);
  if (const size_t nul = bytes.find('\0'); nul != std::string::npos) bytes.resize(nul);
  if (!charset) return utf8_lossy(bytes);
  const bool as_named =
      ascii ? std::none_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })
            : utf8_valid(bytes);
  if (!as_named) return std::nullopt;
  return bytes;
}

std::optional<std::string> decoded_text(GMimeObject* part) {
  if (!GMIME_IS_TEXT_PART(part)) return std::nullopt;
  const char* charset = g_mime_text_part_get_charset(GMIME_TEXT_PART(part));
  // GMime reads unmarked UTF-16 in one fixed order; the order is judged here instead.
  if (charset && is_unordered_utf16_charset(charset)) return utf16_to_utf8(decoded_content(part));
  if (auto text = unconverted_text(part, charset)) return text;
  GCharPtr text(g_mime_text_part_get_text(GMIME_TEXT_PART(part)));
  if (!text) return std::nullopt;
  return utf8_lossy(text.get());
}

}  // namespace

// The name as it shows: invisible characters would hide its true end from the reader.
std::string attachment_file_name(GMimeObject* part) {
  GMimeContentDisposition* disp = g_mime_object_get_content_disposition(part);
  if (disp)
    if (const char* f = g_mime_content_disposition_get_parameter(disp, "filename"); f && *f)
      if (std::string name = visible_attachment_name(c_text(f)); !name.empty()) return name;
  if (GMimeContentType* ct = g_mime_object_get_content_type(part))
    if (const char* n = g_mime_content_type_get_parameter(ct, "name"); n && *n)
      if (std::string name = visible_attachment_name(c_text(n)); !name.empty()) return name;
  // A carried message saved as a file opens in a mail program.
  return GMIME_IS_MESSAGE_PART(part) ? "príloha.eml" : "príloha";
}

bool is_attachment_part(GMimeObject* part) {
  // A carried message is listed whole, so it can be saved and opened like any file.
  if (GMIME_IS_MESSAGE_PART(part)) return true;
  GMimeContentDisposition* disp = g_mime_object_get_content_disposition(part);
  if (!disp) return false;
  const char* d = g_mime_content_disposition_get_disposition(disp);
  bool has_filename = g_mime_content_disposition_get_parameter(disp, "filename") != nullptr;
  return (d && equals_ci(d, "attachment")) || (has_filename && !mime_type_of(part).starts_with("text/"));
}

std::string decoded_content(GMimeObject* part) {
  if (std::optional<std::string> in_place = decoded_in_place(part)) return std::move(*in_place);
  GObjectPtr<GMimeStream> mem(g_mime_stream_mem_new());
  write_decoded(part, mem.get());
  GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(mem.get()));
  return bytes ? std::string(reinterpret_cast<const char*>(bytes->data), bytes->len) : std::string();
}

namespace {

// An image part the HTML may name by its Content-ID, within the reader's byte budget.
void collect_inline_part(GMimeObject* part, const std::string& mime, MimeParts& out) {
  if (!GMIME_IS_PART(part) || !mime.starts_with("image/")) return;
  const char* cid = g_mime_object_get_content_id(part);
  if (!cid || !*cid) return;
  size_t used = 0;
  for (const auto& p : out.inline_parts) used += p.bytes.size();
  std::string bytes = decoded_content(part);
  if (used + bytes.size() > kMaxInlineImageBytes) return;
  out.inline_parts.push_back({c_text(cid), mime, std::move(bytes)});
}

void walk_parts(GMimeObject* part, MimeParts& out) {
  std::string mime = mime_type_of(part);
  collect_inline_part(part, mime, out);
  if (is_attachment_part(part)) {
    out.attachments.push_back({attachment_file_name(part), mime, decoded_size(part)});
    return;
  }
  if (mime == "text/html") {
    if (!out.html) out.html = decoded_text(part);
  } else if (mime.starts_with("multipart/")) {
    if (!GMIME_IS_MULTIPART(part)) return;
    GMimeMultipart* mp = GMIME_MULTIPART(part);
    int n = g_mime_multipart_get_count(mp);
    for (int i = 0; i < n; ++i) walk_parts(g_mime_multipart_get_part(mp, i), out);
  } else if (mime == "text/plain") {
    if (!out.text) out.text = decoded_text(part);
  }
}

FromAddress first_address(InternetAddressList* list) {
  int n = list ? internet_address_list_length(list) : 0;
  for (int i = 0; i < n; ++i) {
    InternetAddress* a = internet_address_list_get_address(list, i);
    if (INTERNET_ADDRESS_IS_MAILBOX(a)) {
      const char* addr = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(a));
      if (addr && *addr) return {c_text(internet_address_get_name(a)), c_text(addr)};
    } else if (INTERNET_ADDRESS_IS_GROUP(a)) {
      FromAddress member =
          first_address(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(a)));
      if (!member.address.empty()) return member;
    }
  }
  return {};
}

// The display names are decoded here, not by GMime (see encoded_words.hpp).
FromAddress from_value(std::string_view raw, ParserOptions& options) {
  std::string value = quote_encoded_words(raw);
  GObjectPtr<InternetAddressList> list(internet_address_list_parse(options.opts, value.c_str()));
  FromAddress found = first_address(list.get());
  if (found.address.empty()) return {"", decode_encoded_words(raw)};
  return found;
}

FromAddress from_of(GMimeHeaderList* headers, ParserOptions& options) {
  int n = headers ? g_mime_header_list_get_count(headers) : 0;
  for (int i = 0; i < n; ++i) {
    GMimeHeader* h = g_mime_header_list_get_header_at(headers, i);
    if (!equals_ci(g_mime_header_get_name(h), "from")) continue;
    const char* raw = g_mime_header_get_raw_value(h);
    return from_value(raw ? raw : "", options);
  }
  return {};
}

// One set of parser options for the many small header values of a sync; never changed
// after it is made.
ParserOptions& shared_options() {
  static ParserOptions* options = [] {
    ensure_gmime();
    return new ParserOptions();
  }();
  return *options;
}

}  // namespace

std::string decode_header_text(std::string_view raw) { return decode_encoded_words(raw); }

FromAddress parse_from_value(std::string_view raw) { return from_value(raw, shared_options()); }

std::string mail_date_rfc3339(const char* value) {
  if (!value) return {};
  if (const std::optional<int64_t> secs = plain_mail_date(value)) return rfc3339(UtcTime{*secs, 0}).value_or("");
  GDateTime* dt = g_mime_utils_header_decode_date(value);
  if (!dt) return {};
  int64_t secs = g_date_time_to_unix(dt);
  g_date_time_unref(dt);
  return rfc3339(UtcTime{secs, 0}).value_or("");
}

namespace {

// The parsed address, lower case; empty when the parser found none and the field's whole
// text stood in for it.
std::string mailbox_address(std::string_view address) {
  if (address.find('@') == std::string_view::npos ||
      address.find_first_of(" \t\r\n<>\"(),;") != std::string_view::npos)
    return {};
  return lower_full(address);
}

MessageDetail unparsable(uint32_t uid, std::string_view raw, std::string_view why) {
  MessageDetail d;
  d.uid = uid;
  d.subject = "(nerozobrateľná správa: " + std::string(why) + ")";
  d.text = utf8_lossy(raw);
  return d;
}

}  // namespace

void collect_mime_parts(GMimeObject* part, MimeParts& out) {
  if (part) walk_parts(part, out);
}

FromAddress parse_from_address(GMimeHeaderList* headers) {
  ParserOptions options;
  return from_of(headers, options);
}

FromAddress parse_from_address(std::string_view header_block) {
  ParserOptions options;
  std::string block(header_block);
  block += "\r\n\r\n";
  auto message = construct_message(block, options);
  if (!message) return {};
  return from_of(g_mime_object_get_header_list(GMIME_OBJECT(message.get())), options);
}

MessageDetail parse_message_detail(uint32_t uid, std::string_view raw, const TrustedServers& trusted) {
  ParserOptions& options = shared_options();
  // Nothing read here outlives this call, so the bytes are lent rather than copied.
  LentTree tree(raw, options);
  // The message read as its top part: the part tree is the same as a message's, and the part
  // holds every header field in order, the content fields among them. A message object would
  // also read each address list, the date and the subject into fields of its own, with their
  // signals and objects made and freed again, none of which the reader looks at: it reads
  // each field it shows from that field's raw value.
  tree.top_part = tree.bytes.read<GMimeObject>(options, g_mime_parser_construct_part);
  GMimeObject* top = tree.top_part.get();
  GMimeHeaderList* headers = top ? g_mime_object_get_header_list(top) : nullptr;
  if (message_field_count(headers) == 0) {
    // At the edges of a header block (a mailbox's "From " line before the fields) GMime reads
    // a message otherwise than a part: where the part holds no field, the message decides.
    tree.message = tree.bytes.read<GMimeMessage>(options, g_mime_parser_construct_message);
    if (!tree.message) return unparsable(uid, raw, kNoHeaderBlock);
    headers = g_mime_object_get_header_list(GMIME_OBJECT(tree.message.get()));
    if (!headers || g_mime_header_list_get_count(headers) == 0) return unparsable(uid, raw, kNoHeaderBlock);
    top = g_mime_message_get_mime_part(tree.message.get());
  }
  const int count = g_mime_header_list_get_count(headers);

  MessageDetail d;
  d.uid = uid;
  bool seen_subject = false, seen_from = false, seen_date = false, seen_id = false,
       seen_reply = false, seen_references = false;
  std::string dnt, rrt;
  bool seen_dnt = false, seen_rrt = false;
  auto join = [](std::string& into, const std::string& v) {
    if (!into.empty()) into += ", ";
    into += v;
  };
  for (int i = 0; i < count; ++i) {
    GMimeHeader* h = g_mime_header_list_get_header_at(headers, i);
    std::string name = ascii_lower(g_mime_header_get_name(h));
    // A value is decoded only for the fields kept: a received message carries many others
    // (trace and signature fields among them, often long) that nothing here reads.
    auto decoded = [h] {
      const char* raw = g_mime_header_get_raw_value(h);
      return decode_encoded_words(raw ? raw : "");
    };
    auto plain = [h] { return c_text(g_mime_header_get_value(h)); };
    auto first = [](bool& seen, std::string& field, const auto& value) {
      if (!seen) field = value(), seen = true;
    };
    if (name == "subject")
      first(seen_subject, d.subject, decoded);
    else if (name == "from")
      first(seen_from, d.from, decoded);
    else if (name == "to")
      join(d.to, decoded());
    else if (name == "cc")
      join(d.cc, decoded());
    else if (name == "message-id")
      first(seen_id, d.message_id, plain);
    else if (name == "in-reply-to")
      first(seen_reply, d.in_reply_to, plain);
    else if (name == "references")
      first(seen_references, d.references, plain);
    else if (name == "disposition-notification-to")
      first(seen_dnt, dnt, plain);
    else if (name == "return-receipt-to")
      first(seen_rrt, rrt, plain);
    else if (name == "date" && !seen_date) {
      seen_date = true;
      d.date = mail_date_rfc3339(g_mime_header_get_value(h));
    }
  }
  d.receipt_to = seen_dnt ? dnt : rrt;
  if (d.references.empty()) d.references = d.in_reply_to;

  MimeParts parts;
  collect_mime_parts(top, parts);
  collect_carried_message(top, parts);
  d.html = std::move(parts.html);
  d.text = std::move(parts.text);
  d.attachments = std::move(parts.attachments);
  d.inline_parts = std::move(parts.inline_parts);

  const FromAddress from = from_of(headers, options);
  d.from_email = mailbox_address(from.address);
  d.overenie = verify_sender(collect_verification_headers(headers), from, trusted);
  for (int i = 0; i < count; ++i) {
    GMimeHeader* h = g_mime_header_list_get_header_at(headers, i);
    if (!equals_ci(g_mime_header_get_name(h), "sender")) continue;
    const char* raw = g_mime_header_get_raw_value(h);
    if (std::string sender = mailbox_address(from_value(raw ? raw : "", options).address); sender != d.from_email)
      d.sender = std::move(sender);
    break;
  }
  d.reply_to = d.overenie.reply_to;
  return d;
}

std::string joined_attachment_names(const MessageDetail& detail) {
  std::string names;
  for (const auto& a : detail.attachments) {
    if (!names.empty()) names += ' ';
    names += a.name;
  }
  return names;
}

void to_json(nlohmann::ordered_json& j, const AttachmentInfo& a) {
  j = nlohmann::ordered_json{{"name", a.name}, {"mime", a.mime}, {"size", a.size}};
}

void to_json(nlohmann::ordered_json& j, const SpamVerdict& v) {
  j = nlohmann::ordered_json{{"skore", v.skore}, {"prah", v.prah}, {"dovody", v.dovody}};
}

void to_json(nlohmann::ordered_json& j, const MessageDetail& d) {
  auto opt = [](const std::optional<std::string>& s) {
    return s ? nlohmann::ordered_json(*s) : nlohmann::ordered_json(nullptr);
  };
  j = nlohmann::ordered_json::object();
  j["uid"] = d.uid;
  j["subject"] = d.subject;
  j["from"] = d.from;
  j["from_email"] = d.from_email;
  j["to"] = d.to;
  j["cc"] = d.cc;
  j["date"] = d.date;
  j["html"] = opt(d.html);
  j["text"] = opt(d.text);
  j["attachments"] = d.attachments;
  j["message_id"] = d.message_id;
  j["in_reply_to"] = d.in_reply_to;
  j["references"] = d.references;
  j["receipt_to"] = d.receipt_to;
  j["reply_to"] = d.reply_to;
  if (!d.sender.empty()) j["sender"] = d.sender;
  j["overenie"] = d.overenie;
  j["spam"] = d.spam ? nlohmann::ordered_json(*d.spam) : nlohmann::ordered_json(nullptr);
  if (d.cache_notice) j["cache_upozornenie"] = *d.cache_notice;
  if (d.html_komentare > 0)
    j["html_komentare"] = nlohmann::ordered_json{{"pocet", d.html_komentare}, {"ukazka", d.html_komentar_ukazka}};
}

}  // namespace tarvion

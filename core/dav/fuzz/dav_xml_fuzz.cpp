// libFuzzer target: reading any reply never crashes, never loops on entities, and every
// text it gives is valid UTF-8; read as it arrives, in two pieces, each value it hands
// over keeps within its limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "base/utf8.hpp"
#include "dav/dav_xml.hpp"
#include "dav/multistatus_stream.hpp"

namespace {

void check(const std::optional<std::string>& text) {
  if (text && !tarvion::utf8_valid(*text)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view reply(reinterpret_cast<const char*>(data), size);
  tarvion::DavXml doc(reply);
  for (tarvion::XmlNode response : tarvion::split_multistatus(doc)) {
    check(tarvion::response_href(response));
    for (std::string_view name : {"href", "displayname", "calendar-color", "address-data", "resourcetype"})
      check(tarvion::xml_element_text(response, name));
    for (const auto& name : tarvion::xml_child_names(tarvion::xml_find_element(response, "resourcetype")))
      check(name);
  }
  for (const auto& value : tarvion::multistatus_values(reply, "calendar-data")) check(value);
  constexpr size_t kLimit = 256;
  tarvion::MultistatusStream stream(
      "address-data",
      [](tarvion::StreamedValue v) {
        if (v.text.size() > kLimit) std::abort();
        check(v.text);
        check(v.href);
      },
      kLimit);
  if (stream.feed(reply.substr(0, size / 2))) stream.feed(reply.substr(size / 2));
  stream.finish();
  return 0;
}

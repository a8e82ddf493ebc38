// libFuzzer target: any bytes parse into a record without crashing, and the record
// serialises.
#include <cstddef>
#include <cstdint>

#include "analysis/sprava.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view raw(reinterpret_cast<const char*>(data), size);
  tarvion::MessageDetail d = tarvion::parse_message_detail(1, raw, tarvion::TrustedServers{});
  nlohmann::ordered_json j = d;
  (void)j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::strict);
  (void)tarvion::parse_from_address(raw);
  return 0;
}

// A multistatus reply read as it arrives, for replies far longer than one is ever held
// (an address book of thousands of cards with photos is tens of megabytes): libxml2's push
// parser hands over the text of each element of one name, and nothing else is kept but
// the reply's first bytes, which tell what a reply that is no multistatus was.
//
// It reads as dav_xml reads: elements by their local name in any letter case, empty ones
// counted as absent, text with its references resolved and trimmed of white space; a DTD
// ends the reading (no reply brings one), markup errors are recovered from.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace tarvion {

class MultistatusStream {
 public:
  using OnValue = std::function<void(std::string value)>;
  // Each text of an element `name`, in document order; one longer than `value_limit`
  // bytes ends the reading.
  MultistatusStream(std::string_view name, OnValue on_value, size_t value_limit);
  ~MultistatusStream();
  MultistatusStream(const MultistatusStream&) = delete;
  MultistatusStream& operator=(const MultistatusStream&) = delete;

  // False once the reply can be read no further: the transfer may stop.
  bool feed(std::string_view piece);
  // After the last piece: true when the reply was one multistatus document that arrived
  // whole (its root a multistatus, closed).
  bool finish();
  bool value_too_long() const { return too_long_; }
  // The reply's first bytes (64 KiB at most).
  const std::string& start() const { return start_; }

  struct State;

 private:
  std::unique_ptr<State> state_;
  std::string start_;
  bool too_long_ = false;
  bool stopped_ = false;
};

}  // namespace tarvion

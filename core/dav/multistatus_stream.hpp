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
#include <vector>

namespace tarvion {

// One value as it was handed over: the href of its response, its text, and the properties
// of the content lines left out of it to keep it within the limit (such as "PHOTO").
struct StreamedValue {
  std::string href;
  std::string text;
  std::vector<std::string> shed;
};

class MultistatusStream {
 public:
  using OnValue = std::function<void(StreamedValue value)>;
  // Each text of an element `name`, in document order. The text is a vCard or iCalendar
  // object, and one longer than `value_limit` bytes loses its longest content lines
  // (a photo, an attachment) until it fits; the rest of it and of the reply is read on.
  MultistatusStream(std::string_view name, OnValue on_value, size_t value_limit);
  ~MultistatusStream();
  MultistatusStream(const MultistatusStream&) = delete;
  MultistatusStream& operator=(const MultistatusStream&) = delete;

  // False once the reply can be read no further: the transfer may stop.
  bool feed(std::string_view piece);
  // After the last piece: true when the reply was one multistatus document that arrived
  // whole (its root a multistatus, closed).
  bool finish();
  // True once the reading was ended by the reply itself (a DTD), not by its end.
  bool stopped() const { return stopped_; }
  // The reply's first bytes (64 KiB at most).
  const std::string& start() const { return start_; }

  struct State;

 private:
  std::unique_ptr<State> state_;
  std::string start_;
  bool stopped_ = false;
};

}  // namespace tarvion

// What opening a message computes from its texts alone, kept in memory for the messages
// opened last: the cleaned HTML and the content signals of the spam verdict. Opening a
// message fetches it from the server every time; when the fetched texts are the ones seen
// before (same SHA-256 of the received HTML, plain text and subject), cleaning and the
// costly rules are not run again. Keyed by the texts themselves, an entry can never answer
// for other texts, whatever happens to the cached body row meanwhile.
#pragma once

#include <array>
#include <cstddef>
#include <list>
#include <mutex>
#include <optional>
#include <string>

#include "analysis/overenie.hpp"
#include "guard/spam.hpp"

namespace tarvion::app {

struct ReadResult {
  std::optional<std::string> html;  // cleaned
  ContentSignals signals;
};

class ReadMemo {
 public:
  using Key = std::array<unsigned char, 32>;
  // The key of a message as received (before cleaning).
  static Key key_of(const MessageDetail& received);

  std::optional<ReadResult> find(const Key& key);
  void keep(const Key& key, ReadResult result);

  // At most this many messages and this many bytes of cleaned HTML.
  static constexpr size_t kMaxEntries = 32;
  static constexpr size_t kMaxBytes = 16u << 20;

 private:
  struct Entry {
    Key key;
    ReadResult result;
  };
  std::mutex mutex_;
  std::list<Entry> entries_;  // the last used first
  size_t bytes_ = 0;
};

}  // namespace tarvion::app

// The header rows of a first sync written to the cache on a thread of their own while the
// FETCH reply that brings them is still being read. Storing a batch on the reading thread
// held the reading up for as long as the store took; here the reader only hands copies
// over, and the writer takes whatever has gathered since its last write in one upsert, so
// while it writes the next batches gather and the write after the last record is short.
// Meanwhile the search index's filler waits: the rows are its work once they are all in.
#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/core_error.hpp"
#include "mail/imap_client_sync.hpp"
#include "store/message_summary.hpp"
#include "store/store.hpp"

namespace tarvion {

class HeaderWriter {
 public:
  HeaderWriter(const Store& store, std::string_view account_id, std::string_view folder);
  ~HeaderWriter();
  HeaderWriter(const HeaderWriter&) = delete;
  HeaderWriter& operator=(const HeaderWriter&) = delete;

  // What the FETCH hands its batches to; a failed write already seen is its answer.
  const FreshRowsSink& sink() const { return sink_; }
  // Waits until every row handed over is written (or a write failed and dropped the rest):
  // the first failure, if any. Once finished, nothing more is taken.
  Status finish();

 private:
  Status take(std::span<const MessageSummary> rows);
  bool start_thread();
  void run();

  const Store& store_;
  std::string account_id_, folder_;
  std::mutex m_;
  std::condition_variable wake_;
  std::vector<MessageSummary> waiting_;
  bool done_ = false;
  std::optional<Store::FillerHold> hold_;  // from the first rows to the last written
  // No thread could be started: each batch is written as it is handed over.
  bool alone_ = false;
  Status failed_;
  FreshRowsSink sink_;
  std::thread thread_;
};

}  // namespace tarvion

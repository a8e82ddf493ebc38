#include "mail/header_writer.hpp"

#include <system_error>

#include "store/store_messages.hpp"

namespace tarvion {

namespace {
// Rows per hand-over: small enough that little waits behind the last record, large enough
// that the reader rarely takes the writer's lock.
constexpr std::size_t kHandOver = 100;
}  // namespace

HeaderWriter::HeaderWriter(const Store& store, std::string_view account_id, std::string_view folder)
    : store_(store),
      account_id_(account_id),
      folder_(folder),
      sink_{[this](std::span<const MessageSummary> rows) { return take(rows); }, kHandOver} {}

HeaderWriter::~HeaderWriter() { (void)finish(); }

Status HeaderWriter::take(std::span<const MessageSummary> rows) {
  std::unique_lock lk(m_);
  if (!failed_) return failed_;
  if (done_) return fail(other_error("Hlavičky priečinka sa už nezapisujú."));
  waiting_.insert(waiting_.end(), rows.begin(), rows.end());
  // Started with the first rows: a sync that brings none costs no thread.
  if (!alone_ && !thread_.joinable()) alone_ = !start_thread();
  if (!alone_) {
    lk.unlock();
    wake_.notify_one();
    return {};
  }
  // No thread to be had: the reader writes them itself, as they come.
  std::vector<MessageSummary> batch;
  batch.swap(waiting_);
  lk.unlock();
  Status st = upsert_headers(store_, account_id_, folder_, batch);
  lk.lock();
  if (!st) failed_ = st;
  return st;
}

bool HeaderWriter::start_thread() {
  try {
    thread_ = std::thread([this] { run(); });
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

void HeaderWriter::run() {
  std::vector<MessageSummary> batch;
  std::unique_lock lk(m_);
  for (;;) {
    wake_.wait(lk, [this] { return done_ || !waiting_.empty(); });
    if (waiting_.empty()) return;
    batch.clear();
    batch.swap(waiting_);
    // After a failure the rest is dropped: the sync fails, and the next one fetches it.
    const bool writing = bool(failed_);
    lk.unlock();
    Status st = writing ? upsert_headers(store_, account_id_, folder_, batch) : Status{};
    lk.lock();
    if (!st && failed_) failed_ = std::move(st);
  }
}

Status HeaderWriter::finish() {
  {
    std::lock_guard g(m_);
    done_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
  return failed_;
}

}  // namespace tarvion

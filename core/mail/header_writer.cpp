#include "mail/header_writer.hpp"

#include <system_error>

#include "store/store_messages.hpp"

namespace tarvion {

namespace {
// Rows per hand-over. Each write commits, and a commit costs about as much as a hundred
// rows: in batches of 100 the writer fell behind a reply that came in bursts of hundreds,
// and the sync was no faster (the bench's median 2-4 ms ahead of writing after the FETCH,
// once 9 behind); in batches of 300, 5-9 ms ahead, the last rows written 9 ms after it.
constexpr std::size_t kHandOver = 300;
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
  // Rows after finish() are a reader's fault of ours; the sync that handed them fails with it.
  if (done_)
    return fail(explained_error(CoreErrorKind::Other, ErrorId::ProgramState, "hlavičky priečinka sa už zapísali"));
  waiting_.insert(waiting_.end(), rows.begin(), rows.end());
  if (!hold_) hold_.emplace(store_.hold_filler());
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
  hold_.reset();
  return failed_;
}

}  // namespace tarvion

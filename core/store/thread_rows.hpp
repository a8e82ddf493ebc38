// Each cached row's thread in its folder, kept beside `messages` for the lists' thread facts.
//
// What it holds. `message_threads` has one entry per row of `messages` with a thread id,
// keyed (account_id, folder, thread_id, date, uid), so a thread's rows in a folder are one
// range with its newest last. Not an index on `messages`: thread ids are Message-IDs, which
// look random, so each insert of a sync landed on an index page of its own and each commit
// of a batch wrote all of them (a first sync of 100,000 headers took twice its FETCH). Here
// the entries are written after the sync, in batches sorted by thread, so each page is
// written once per batch instead of once per commit.
//
// What it covers. `message_threads_filled.upto`: the rows of `messages` up to that rowid are
// in it, those above are not yet. The filler (the store's background filler, thread rows
// before the search index) takes the rows above in batches. Triggers on `messages` keep the
// entries of the rows up to `upto` exact through deletes and changes of the key's columns,
// and add a new row that takes a rowid up to it (after the newest rows were deleted); rows
// above are read as they are by the filler. A header write that runs without triggers
// (header_inserts_left_to_filler) inserts only above `upto` and mends the entries of the
// rows it updates itself (thread_rows_take_out, thread_rows_put_back).
//
// How it is read. The facts of a page are the entries of its threads plus the rows not
// filled yet, in one read transaction, so they are exact whatever the filler has reached. The
// rows not filled yet are sought by the rowids the writer noted for the page's threads
// (unfilled_threads.hpp); where its notes do not cover the read, all rowids above `upto` are
// read.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <stop_token>
#include <string_view>
#include <vector>

#include "base/core_error.hpp"
#include "store/batch_pace.hpp"
#include "store/db.hpp"
#include "store/store_messages.hpp"

namespace tarvion {

class Store;
class UnfilledThreads;

// The table, its state and its triggers (IF NOT EXISTS), run inside the schema's
// transaction; drops the index on `messages` that held the same before. Never reads the
// rows: an older cache's entries are the filler's work.
const char* thread_rows_schema();

// The names of the triggers on `messages` this keeps.
std::span<const char* const> thread_rows_triggers();

// The writer's notes of the rows it writes, in `notes`, for as long as it lives: a hook SQLite
// calls before each row the writing connection writes. Not a temporary trigger: with one on
// the table every statement of the header writer kept a journal of its own, and a first sync
// of 100,000 headers took three times its FETCH. The connection and `notes` outlive it.
class ThreadRowNotes {
 public:
  // Null where the writer cannot be hooked (the library lacks the hook, or the table its columns).
  static std::unique_ptr<ThreadRowNotes> start(db::Connection& writer, UnfilledThreads& notes);
  ThreadRowNotes(const ThreadRowNotes&) = delete;
  ThreadRowNotes& operator=(const ThreadRowNotes&) = delete;
  ~ThreadRowNotes();
  // What the hook is given: where the notes go, and the columns of messages it reads.
  struct Hook {
    UnfilledThreads* notes;
    int account = -1, folder = -1, thread = -1;
  };

 private:
  ThreadRowNotes(db::Connection& writer, const Hook& hook) : writer_(writer), hook_(hook) {}
  db::Connection& writer_;
  Hook hook_;
};
// The rows the file held above the entries' reach, read once on `c` after the notes began;
// given up (the notes then cover nothing) when `stop` is asked.
Status thread_rows_note_held(db::Connection& c, UnfilledThreads& notes, std::stop_token stop = {});

// The rows of `messages` up to this rowid have their entries.
Result<int64_t> thread_rows_filled_upto(db::Connection& c);

// Fills the entries of the next batch of rows above `upto` (at most `batch` rowids), in
// one transaction on the caller's connection (which holds the store's lock); true when
// nothing was left.
Result<bool> thread_rows_fill_step(db::Connection& c, int64_t batch);
// A batch of the filler paced to hold the store's lock about a tenth of a second.
BatchPace thread_rows_fill_pace();

// The same under the store's lock, with the filler's batch (paced by `pace` when given).
Result<bool> thread_rows_fill_step(const Store& store, BatchPace* pace = nullptr);

// Around a write of these headers to the folder that runs without triggers: before it, the
// entries of the rows whose thread id it changes taken out, their UIDs answered; after it,
// those rows' entries made again. A row whose thread id stays is only read.
Result<std::vector<uint32_t>> thread_rows_take_out(db::Connection& c, std::string_view account_id,
                                                   std::string_view folder, std::span<const MessageSummary> headers);
Status thread_rows_put_back(db::Connection& c, std::string_view account_id, std::string_view folder,
                            std::span<const uint32_t> uids);

// The thread facts of a page's rows (ThreadedRow::thread), read on `c` inside the read
// transaction the page was read in: the entries of the page's threads, beside the folder's
// rows not filled yet (those `notes` names, or without them all above the reach). A row
// without a thread id is a thread alone.
Status thread_facts_of(db::Connection& c, const UnfilledThreads* notes, std::string_view account_id,
                       std::string_view folder, std::span<ThreadedRow> rows);

// A thread's rows in a folder, newest first, in one read on `c`.
Result<std::vector<MessageSummary>> thread_members_of(db::Connection& c, const UnfilledThreads* notes,
                                                      std::string_view account_id, std::string_view folder,
                                                      std::string_view thread_id);

// The statements the facts are read with, for a test of their plans: the rows not filled
// yet, a thread's newest entry, its count, whether one of its rows is unread, a thread's
// rows (thread_rows_members_statement), a noted row, and a thread's rows with noted ones.
std::vector<std::string> thread_rows_statements();
// A thread's rows in a folder, newest first: ?1 account, ?2 folder, ?3 thread id; with the
// noted rows not filled yet, ?4 the entries' reach. The columns are
// message_summary_columns()'s (message_summary_from_row).
std::string thread_rows_members_statement(std::optional<std::span<const int64_t>> noted = std::nullopt);

}  // namespace tarvion

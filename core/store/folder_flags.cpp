#include "store/folder_flags.hpp"

#include <cstdint>

#include "store/db_row.hpp"

namespace tarvion {

namespace {

// A few milliseconds of reading per hold of the lock.
constexpr int64_t kFlagsPage = 4096;

}  // namespace

Result<std::vector<CachedFlags>> folder_flags(const Store& store, std::string_view account_id,
                                              std::string_view folder) {
  std::vector<CachedFlags> out;
  // Each page goes on above the last UID of the one before, on the table's own key.
  int64_t after = -1;
  for (;;) {
    auto lk = store.list_lock();
    auto st = lk->prepare(
        "SELECT uid, seen, flagged FROM messages WHERE account_id=?1 AND folder=?2 AND uid>?3 ORDER BY uid LIMIT ?4");
    if (!st) return fail(st.error());
    if (auto b = st->bind_all(account_id, folder, after, kFlagsPage); !b) return fail(b.error());
    int64_t got = 0;
    for (;; ++got) {
      auto more = st->step();
      if (!more) return fail(more.error());
      if (!*more) break;
      db::RowReader r(*st);
      CachedFlags f{r.u32(0), r.flag(1), r.flag(2)};
      if (auto ok = r.finish(f); !ok) return fail(ok.error());
      out.push_back(f);
      after = f.uid;
    }
    if (got < kFlagsPage) break;
  }
  return out;
}

}  // namespace tarvion

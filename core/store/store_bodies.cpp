#include "store/store_bodies.hpp"

#include "store/db_row.hpp"

namespace tarvion {

Result<std::optional<CachedBody>> body_get(const Store& store, std::string_view account_id,
                                           std::string_view folder, uint32_t uid) {
  auto lk = store.lock();
  auto st = lk->prepare("SELECT html, text FROM bodies WHERE account_id=?1 AND folder=?2 AND uid=?3");
  if (!st) return fail(st.error());
  if (auto b = st->bind_all(account_id, folder, uid); !b) return fail(b.error());
  auto row = st->step();
  if (!row) return fail(row.error());
  if (!*row) return std::optional<CachedBody>();
  db::RowReader r(*st);
  CachedBody body{r.opt_text(0), r.opt_text(1)};
  return r.finish(std::optional<CachedBody>(std::move(body)));
}

Status body_put(const Store& store, std::string_view account_id, std::string_view folder, uint32_t uid,
                const std::optional<std::string>& html, const std::optional<std::string>& text,
                std::string_view att_names) {
  auto lk = store.lock();
  // A message opened again mostly brings the body already stored. Rewriting it would
  // take its old text out of the search index and put it back (tens of milliseconds for
  // a large HTML message); the same body only gets the time of this write.
  auto same = lk->execute("UPDATE bodies SET fetched_at=datetime('now') WHERE account_id=?1 AND folder=?2 AND uid=?3 "
                          "AND html IS ?4 AND text IS ?5 AND att_names=?6",
                          account_id, folder, uid, html, text, att_names);
  if (!same) return fail(same.error());
  if (*same > 0) return {};
  return db::done(lk->execute("INSERT OR REPLACE INTO bodies (account_id,folder,uid,html,text,att_names) "
                       "VALUES (?1,?2,?3,?4,?5,?6)",
                       account_id, folder, uid, html, text, att_names));
}

Result<std::vector<MessageKey>> attachment_name_backlog(const Store& store, uint32_t limit) {
  auto lk = store.lock();
  auto st = lk->prepare(
      "SELECT m.account_id, m.folder, m.uid FROM messages m LEFT JOIN bodies b ON b.account_id=m.account_id "
      "AND b.folder=m.folder AND b.uid=m.uid WHERE m.has_attachments=1 AND COALESCE(b.att_names,'')='' "
      "ORDER BY m.date DESC LIMIT ?1");
  if (!st) return fail(st.error());
  if (auto b = st->bind(1, limit); !b) return fail(b.error());
  return db::collect_rows<MessageKey>(*st, [](const db::Statement& s) {
    db::RowReader r(s);
    MessageKey k{r.text(0), r.text(1), r.u32(2)};
    return r.finish(std::move(k));
  });
}

}  // namespace tarvion

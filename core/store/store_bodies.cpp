#include "store/store_bodies.hpp"

#include "store/cache_commits.hpp"
#include "store/db_row.hpp"

namespace tarvion {

Result<std::optional<CachedBody>> body_get(const Store& store, std::string_view account_id,
                                           std::string_view folder, uint32_t uid) {
  auto lk = store.read();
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

Result<std::optional<KeptBody>> body_kept_get(const Store& store, std::string_view account_id,
                                              std::string_view folder, uint32_t uid, std::string_view digest) {
  auto lk = store.read();
  auto st = lk->prepare(
      "SELECT html, kept_signals FROM bodies WHERE account_id=?1 AND folder=?2 AND uid=?3 AND kept_digest=?4 "
      "AND kept_signals IS NOT NULL");
  if (!st) return fail(st.error());
  if (auto b = st->bind_all(account_id, folder, uid, digest); !b) return fail(b.error());
  auto row = st->step();
  if (!row) return fail(row.error());
  if (!*row) return std::optional<KeptBody>();
  db::RowReader r(*st);
  KeptBody body{r.opt_text(0), r.text(1)};
  return r.finish(std::optional<KeptBody>(std::move(body)));
}

Status body_put(const Store& store, std::string_view account_id, std::string_view folder, uint32_t uid,
                const std::optional<std::string>& html, const std::optional<std::string>& text,
                std::string_view att_names, const std::optional<KeptReading>& kept) {
  const std::optional<std::string_view> digest = kept ? std::optional<std::string_view>(kept->digest) : std::nullopt;
  const std::optional<std::string_view> signals =
      kept ? std::optional<std::string_view>(kept->signals) : std::nullopt;
  auto lk = store.lock();
  CacheCommits relaxed(lk.conn());  // the server's message, cleaned: the next opening fetches it again
  // A message opened again mostly brings the body already stored. Rewriting it would
  // take its old text out of the search index and put it back (tens of milliseconds for
  // a large HTML message); the same body only gets the time of this write (and the new
  // kept reading, when one is given: the search index does not watch those columns).
  auto same = lk->execute(
      "UPDATE bodies SET fetched_at=datetime('now'), kept_digest=CASE WHEN ?7 THEN ?8 ELSE kept_digest END, "
      "kept_signals=CASE WHEN ?7 THEN ?9 ELSE kept_signals END WHERE account_id=?1 AND folder=?2 AND uid=?3 "
      "AND html IS ?4 AND text IS ?5 AND att_names=?6",
      account_id, folder, uid, html, text, att_names, kept.has_value(), digest, signals);
  if (!same) return fail(same.error());
  if (*same > 0) return {};
  return db::done(lk->execute("INSERT OR REPLACE INTO bodies (account_id,folder,uid,html,text,att_names,kept_digest,"
                              "kept_signals) VALUES (?1,?2,?3,?4,?5,?6,?7,?8)",
                              account_id, folder, uid, html, text, att_names, digest, signals));
}

Result<std::vector<MessageKey>> attachment_name_backlog(const Store& store, uint32_t limit) {
  auto lk = store.read();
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

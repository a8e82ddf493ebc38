#include "store/contact_search_cache.hpp"

#include <algorithm>

#include "base/ascii.hpp"
#include "base/unicode_text.hpp"
#include "store/bezdia.hpp"
#include "store/db_row.hpp"

namespace tarvion {
namespace {

// The change count lives in a temporary table of this connection; the triggers are made
// once and fire for every writer of `contacts`.
constexpr std::string_view kWatch =
    "CREATE TEMP TABLE IF NOT EXISTS contacts_generation (n INTEGER NOT NULL);"
    "INSERT INTO contacts_generation (n) SELECT 0 WHERE NOT EXISTS (SELECT 1 FROM contacts_generation);"
    "CREATE TEMP TRIGGER IF NOT EXISTS contacts_generation_i AFTER INSERT ON main.contacts "
    "BEGIN UPDATE contacts_generation SET n = n + 1; END;"
    "CREATE TEMP TRIGGER IF NOT EXISTS contacts_generation_u AFTER UPDATE ON main.contacts "
    "BEGIN UPDATE contacts_generation SET n = n + 1; END;"
    "CREATE TEMP TRIGGER IF NOT EXISTS contacts_generation_d AFTER DELETE ON main.contacts "
    "BEGIN UPDATE contacts_generation SET n = n + 1; END;";

// Length of the UTF-8 character starting at s[i] (1 for a stray byte), as SQLite steps.
size_t char_len(std::string_view s, size_t i) {
  size_t n = 1;
  if (static_cast<unsigned char>(s[i]) >= 0xC0)
    while (i + n < s.size() && (static_cast<unsigned char>(s[i + n]) & 0xC0) == 0x80) ++n;
  return n;
}

// One pattern character against one text character: ASCII letters fold, all else exact.
bool same_char(std::string_view p, size_t pi, size_t pn, std::string_view t, size_t ti, size_t tn) {
  if (pn != tn) return false;
  if (pn == 1) return ascii_lower(p[pi]) == ascii_lower(t[ti]);
  return p.substr(pi, pn) == t.substr(ti, tn);
}

}  // namespace

bool like_match(std::string_view p, std::string_view t) {
  // Iterative matching with one back-track point for the last "%" seen.
  size_t pi = 0, ti = 0, star_p = std::string_view::npos, star_t = 0;
  while (ti < t.size()) {
    if (pi < p.size() && p[pi] == '%') {
      while (pi < p.size() && p[pi] == '%') ++pi;
      star_p = pi;
      star_t = ti;
      continue;
    }
    size_t tn = char_len(t, ti);
    if (pi < p.size()) {
      size_t pn = char_len(p, pi);
      if (p[pi] == '_' || same_char(p, pi, pn, t, ti, tn)) {
        pi += p[pi] == '_' ? 1 : pn;
        ti += tn;
        continue;
      }
    }
    if (star_p == std::string_view::npos) return false;
    pi = star_p;
    star_t += char_len(t, star_t);
    ti = star_t;
  }
  while (pi < p.size() && p[pi] == '%') ++pi;
  return pi == p.size();
}

Status ContactSearchCache::watch(db::Connection& c) {
  (void)c.exec_batch("ALTER TABLE contacts ADD COLUMN companies TEXT NOT NULL DEFAULT '[]'");
  if (c.raw() == connection_) return {};
  if (auto st = c.exec_batch(kWatch); !st) return fail(st.error());
  connection_ = c.raw();
  generation_ = -1;
  by_name_.clear();
  return {};
}

Result<int64_t> ContactSearchCache::generation_of(db::Connection& c) {
  auto gen = c.prepare("SELECT n FROM contacts_generation");
  if (!gen) return fail(gen.error());
  auto step = gen->step();
  if (!step) return fail(step.error());
  db::RowReader r(*gen);
  return r.finish(r.int64(0));
}

Result<std::vector<ContactSearchCache::Entry>> ContactSearchCache::read_all(db::Connection& c) {
  // ORDER BY name compares the bytes; equal names keep the table's order.
  auto st = c.prepare(
      "SELECT id, source, name, email, phone, company, position, companies FROM contacts ORDER BY name, rowid");
  if (!st) return fail(st.error());
  std::vector<Entry> rows;
  for (;;) {
    auto more = st->step();
    if (!more) return fail(more.error());
    if (!*more) break;
    // The firm list is parsed only for the rows answered.
    db::RowReader raw(*st);
    std::string companies = raw.text(7);
    auto row = raw.finish(ContactRow{raw.text(0), raw.text(1), raw.text(2), raw.text(3), raw.text(4), raw.text(5),
                                     raw.text(6), {}});
    if (!row) return fail(row.error());
    rows.push_back({std::move(*row), std::move(companies), {}});
  }
  return rows;
}

void ContactSearchCache::fold_all(std::vector<Entry>& rows) {
  for (auto& e : rows) {
    e.folded.clear();
    for (const std::string* f : {&e.row.name, &e.row.email, &e.row.company, &e.companies_text, &e.row.phone}) {
      e.folded += bezdia_fold_marks(*f);
      e.folded += '\0';
    }
  }
}

Status ContactSearchCache::bring_up_to_date(const Store& store) {
  int64_t generation = 0;
  std::vector<Entry> rows;
  {
    auto lk = store.lock();
    if (auto st = watch(lk.conn()); !st) return st;
    auto now = generation_of(lk.conn());
    if (!now) return fail(now.error());
    if (*now == generation_) return {};
    auto read = read_all(lk.conn());
    if (!read) return fail(read.error());
    generation = *now;
    rows = std::move(*read);
  }
  // Folded after the store's lock is given back: the other operations need not wait for it.
  fold_all(rows);
  by_name_ = std::move(rows);
  generation_ = generation;
  return {};
}

Status ContactSearchCache::refresh(const Store& store) {
  std::lock_guard hold(mutex_);
  return bring_up_to_date(store);
}

Result<std::vector<ContactRow>> ContactSearchCache::search(const Store& store, std::string_view text, uint32_t limit,
                                                           bool all) {
  std::lock_guard hold(mutex_);
  if (auto st = bring_up_to_date(store); !st) return fail(st.error());
  const std::string needle(trim_white(text));
  // Without wildcards (and without NUL, the separator) LIKE is a substring test on the
  // folded fields, one byte search per row.
  const bool plain = needle.find_first_of(std::string_view("%_\0", 3)) == std::string::npos;
  const std::string folded_needle = bezdia_fold_marks(needle);
  const std::string pattern = "%" + folded_needle + "%";
  auto matches = [&](const Entry& e) {
    if (plain) return e.folded.find(folded_needle) != std::string::npos;
    // The folded fields one by one, as they lie between the separators.
    std::string_view rest = e.folded;
    for (size_t end; (end = rest.find('\0')) != std::string_view::npos; rest.remove_prefix(end + 1))
      if (like_match(pattern, rest.substr(0, end))) return true;
    return false;
  };
  std::vector<ContactRow> out;
  for (const auto& e : by_name_) {
    if (out.size() >= limit) break;
    if (!all && e.row.email.empty()) continue;
    if (!matches(e)) continue;
    out.push_back(e.row);
    out.back().companies = parse_companies_json(e.companies_text);
  }
  return out;
}


}  // namespace tarvion

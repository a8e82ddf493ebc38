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

Result<std::vector<ContactRow>> ContactSearchCache::search(const Store& store, std::string_view text, uint32_t limit,
                                                           bool all) {
  std::lock_guard hold(mutex_);
  {
    auto lk = store.lock();
    (void)lk.conn().exec_batch("ALTER TABLE contacts ADD COLUMN companies TEXT NOT NULL DEFAULT '[]'");
    if (lk.conn().raw() != connection_) {
      if (auto st = lk.conn().exec_batch(kWatch); !st) return fail(st.error());
      connection_ = lk.conn().raw();
      generation_ = -1;
    }
    auto gen = lk->prepare("SELECT n FROM contacts_generation");
    if (!gen) return fail(gen.error());
    auto step = gen->step();
    if (!step) return fail(step.error());
    db::RowReader r(*gen);
    auto now = r.finish(r.int64(0));
    if (!now) return fail(now.error());
    if (*now != generation_) {
      // ORDER BY name compares the bytes; equal names keep the table's order.
      auto st = lk->prepare(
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
        auto row = raw.finish(ContactRow{raw.text(0), raw.text(1), raw.text(2), raw.text(3), raw.text(4),
                                         raw.text(5), raw.text(6), {}});
        if (!row) return fail(row.error());
        std::string folded;
        for (const std::string* f : {&row->name, &row->email, &row->company, &companies, &row->phone})
          folded += bezdia_fold(*f) + '\0';
        rows.push_back({std::move(*row), std::move(companies), std::move(folded)});
      }
      by_name_ = std::move(rows);
      generation_ = *now;
    }
  }
  const std::string needle(trim_white(text));
  // Without wildcards (and without NUL, the separator) LIKE is a substring test on the
  // folded fields, one byte search per row.
  const bool plain = needle.find_first_of(std::string_view("%_\0", 3)) == std::string::npos;
  const std::string folded_needle = bezdia_fold(needle);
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

Status ContactSearchCache::refresh(const Store& store) {
  auto none = search(store, "", 0, true);
  if (!none) return fail(none.error());
  return {};
}

}  // namespace tarvion

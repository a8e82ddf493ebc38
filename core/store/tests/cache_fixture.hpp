// A fresh store per test with two account rows (written with SQL, as the account
// code would), and small helpers to seed and inspect rows directly.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"
#include "store/message_summary.hpp"
#include "store/search_index.hpp"
#include "store/store_bodies.hpp"
#include "store/store_messages.hpp"
#include "store/store.hpp"

namespace tarvion::testing {

// Whatever the background filler of the search index has not done yet.
inline void fill_search_index(const Store& store) {
  for (int i = 0; i < 1000; ++i) {
    auto done = search_index_fill_step(store);
    ASSERT_TRUE(done);
    if (*done) return;
  }
  FAIL() << "the filler does not finish";
}

class CacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto s = open_store(dir_ / "tarvion.sqlite");
    ASSERT_TRUE(s) << core_error_display(s.error());
    store_ = *s;
    exec("INSERT INTO accounts (id,name,email,imap_host,imap_port,imap_security,smtp_host,smtp_port,"
         "smtp_security,username) VALUES ('acc-1','Prvý','prvy@example.sk','127.0.0.1',993,'tls','127.0.0.1',"
         "465,'tls','prvy'), ('acc-2','Druhý','druhy@example.sk','127.0.0.1',993,'tls','127.0.0.1',465,'tls',"
         "'druhy')");
  }

  void exec(const std::string& sql) {
    auto lk = store_.lock();
    auto r = lk->exec_batch(sql);
    ASSERT_TRUE(r) << r.error().text << "\n" << sql;
  }

  // The first column of every row, as text ("NULL" for NULL), in the statement's order.
  std::vector<std::string> column(const std::string& sql) {
    std::vector<std::string> out;
    auto lk = store_.lock();
    auto st = lk->prepare(sql);
    EXPECT_TRUE(st) << (st ? "" : st.error().text);
    if (!st) return out;
    while (true) {
      auto more = st->step();
      if (!more || !*more) break;
      out.push_back(st->is_null(0) ? "NULL" : st->text(0));
    }
    return out;
  }

  TempDir dir_{"cache"};
  Store store_;
};

inline MessageSummary header(uint32_t uid, std::string date, std::string subject = "Predmet") {
  MessageSummary m;
  m.uid = uid;
  m.date = std::move(date);
  m.subject = std::move(subject);
  m.from_name = "Ján Novák";
  m.from_email = "jan.novak@example.sk";
  m.snippet = "Dobrý deň";
  m.size = 1000 + uid;
  return m;
}

// `n` headers a second apart, uid 1 the oldest, each with the subject `subject(uid)`.
template <class F>
std::vector<MessageSummary> headers_a_second_apart(uint32_t n, F subject) {
  std::vector<MessageSummary> out;
  for (uint32_t uid = 1; uid <= n; ++uid) {
    char date[40];
    std::snprintf(date, sizeof date, "2024-01-%02uT%02u:%02u:%02u+00:00", 1 + uid / 86400, uid / 3600 % 24,
                  uid / 60 % 60, uid % 60);
    out.push_back(header(uid, date, subject(uid)));
  }
  return out;
}

// The state of a search index made anew: nothing of the headers' index filled yet. Under
// the store's lock, which the caller holds (so the background filler waits meanwhile).
inline void empty_header_index(db::Connection& c) {
  ASSERT_TRUE(c.exec_batch("INSERT INTO hladanie_hlavicky(hladanie_hlavicky) VALUES('delete-all');"
                           "INSERT INTO hladanie_hlavicky_dvojice(hladanie_hlavicky_dvojice) VALUES('delete-all');"
                           "INSERT INTO hladanie_hlavicky_slova(hladanie_hlavicky_slova) VALUES('delete-all');"
                           "INSERT INTO hladanie_tela_slova(hladanie_tela_slova) VALUES('delete-all');"
                           "UPDATE hladanie_stav SET hotovo=0"));
}

// The sample of the search tests: five headers of two accounts (one undated, one with
// attachments, one read), a body with HTML and text, and one with attachment names only.
inline void seed_search_sample(const Store& store) {
  auto invoice = header(1, "2024-05-31T23:30:00+00:00", "FAKTURA č. 5");
  auto plain = header(2, "2024-05-01T00:00:00+00:00", "Pozvánka");
  plain.from_name = "Mária Veselá";
  plain.from_email = "maria@firma.sk";
  plain.seen = true;
  auto attached = header(3, "2024-04-30T12:00:00+00:00", "Podklady");
  attached.has_attachments = true;
  auto undated = header(4, "", "Bez dátumu");
  auto other = header(5, "2024-06-15T08:00:00+00:00", "Správa 2024_06");
  ASSERT_TRUE(upsert_headers(store, "acc-1", "INBOX", std::vector{invoice, plain, attached, undated}));
  ASSERT_TRUE(upsert_headers(store, "acc-2", "Archív", std::vector{other}));
  ASSERT_TRUE(body_put(store, "acc-1", "INBOX", 2, "<p class=\"zľava\">Ahoj</p>", "poslali sme faktura", ""));
  ASSERT_TRUE(body_put(store, "acc-1", "INBOX", 3, std::nullopt, std::nullopt, "Výkaz_Máj.xlsx"));
}

inline std::vector<uint32_t> uids_of(const std::vector<MessageSummary>& list) {
  std::vector<uint32_t> out;
  for (const auto& m : list) out.push_back(m.uid);
  return out;
}

}  // namespace tarvion::testing

// Filling in the attachment names of cached messages with the server replaced by the
// recording fake: which bodies are fetched, what is stored, and what is skipped.
#include <gtest/gtest.h>

#include "mail/attachment_names.hpp"
#include "mail/tests/fake_mailbox.hpp"
#include "store/store_bodies.hpp"
#include "store/store_messages.hpp"

namespace tarvion {
namespace {

struct AttachmentNames : ::testing::Test, testing::FakeMailbox {
  AttachmentNames() : FakeMailbox("nazvy_priloh") {}
};

MessageSummary with_attachments(uint32_t uid, std::string date) {
  MessageSummary m;
  m.uid = uid;
  m.date = std::move(date);
  m.has_attachments = true;
  return m;
}

TEST_F(AttachmentNames, FillingNamesStoresCleanBodiesAndSkipsWhatFails) {
  std::vector<MessageSummary> rows;
  for (uint32_t uid = 1; uid <= 3; ++uid) rows.push_back(with_attachments(uid, "2024-01-0" + std::to_string(uid)));
  ASSERT_TRUE(upsert_headers(store, id, "INBOX", rows));
  ASSERT_TRUE(upsert_headers(store, "zmazany", "INBOX", std::vector{with_attachments(9, "2024-02-01")}));
  fake.body.html = "<p onclick=\"zle()\">Faktúra</p><script>zle()</script>";
  fake.body.text = "Faktúra";
  fake.body.attachments = {AttachmentInfo{"x.pdf", "application/pdf", 3}, AttachmentInfo{"b c.txt", "text/plain", 1}};

  auto stored = doplnit_nazvy_priloh(store, ops, std::nullopt);
  ASSERT_TRUE(stored) << core_error_display(stored.error());
  EXPECT_EQ(*stored, 3u);
  // Newest first, peeking; the message of the deleted account is skipped.
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"body INBOX 3 peek", "body INBOX 2 peek", "body INBOX 1 peek"}));
  auto body = body_get(store, id, "INBOX", 2);
  ASSERT_TRUE(body && *body);
  EXPECT_EQ((*body)->html->find("script"), std::string::npos);
  EXPECT_EQ((*body)->html->find("onclick"), std::string::npos);
  EXPECT_EQ((*body)->text, "Faktúra");
  auto backlog = attachment_name_backlog(store, 60);
  ASSERT_EQ(backlog->size(), 1u);  // only the deleted account's message is left
  EXPECT_EQ((*backlog)[0].account_id, "zmazany");

  EXPECT_EQ(*doplnit_nazvy_priloh(store, ops, 0), 0u);
  ASSERT_TRUE(upsert_headers(store, id, "INBOX", std::vector{with_attachments(4, "2024-01-09")}));
  fake.calls.clear();
  fake.failures["body"] = error_kind_text(ErrorId::MessageGoneUid);
  EXPECT_EQ(*doplnit_nazvy_priloh(store, ops, std::nullopt), 0u);
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"body INBOX 4 peek"}));
  // No attachment found after all: stored with empty names, so asked again next time.
  fake.failures.clear();
  fake.body.attachments.clear();
  EXPECT_EQ(*doplnit_nazvy_priloh(store, ops, std::nullopt), 1u);
  EXPECT_EQ(attachment_name_backlog(store, 60)->size(), 2u);
}

TEST_F(AttachmentNames, FillingNamesLooksAtSixtyCandidatesByDefault) {
  std::vector<MessageSummary> rows;
  for (uint32_t uid = 1; uid <= 61; ++uid) rows.push_back(with_attachments(uid, "2024-01-01T00:00:" + std::to_string(uid)));
  ASSERT_TRUE(upsert_headers(store, id, "INBOX", rows));
  fake.body.attachments = {AttachmentInfo{"x.pdf", "application/pdf", 3}};
  EXPECT_EQ(*doplnit_nazvy_priloh(store, ops, std::nullopt), 60u);
  EXPECT_EQ(*doplnit_nazvy_priloh(store, ops, 5), 1u);
}

}  // namespace
}  // namespace tarvion

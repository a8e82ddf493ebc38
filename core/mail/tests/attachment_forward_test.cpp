// Forwarding a message's attachments with the server replaced by the recording fake: one
// fetch for all of them, the count and size bounds, and what is answered.
#include <gtest/gtest.h>

#include "mail/attachment_forward.hpp"
#include "mail/tests/fake_mailbox.hpp"

namespace tarvion {
namespace {

struct AttachmentForward : ::testing::Test, testing::FakeMailbox {
  AttachmentForward() : FakeMailbox("preposlanie") {
    fake.attachments = {{"x.pdf", "application/pdf", std::string("%PDF\0\1", 6)},
                        {"poznámka", "text/plain", "text"},
                        {"obr.png", "image/png", "\x89PNG"}};
  }
};

TEST_F(AttachmentForward, ForwardFetchesTheMessageOnceForAllAttachments) {
  auto got = forward_attachments(store, ops, id, "INBOX", 7, 3);
  ASSERT_TRUE(got) << core_error_display(got.error());
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"attachments INBOX 7 3"}));
  ASSERT_EQ(got->size(), 3u);
  EXPECT_EQ((*got)[0], (OutAttachment{"x.pdf", "application/pdf", "JVBERgAB"}));
  EXPECT_EQ((*got)[2].data, "iVBORw==");
  // The answer is exactly what taking the attachments one by one would have given.
  std::vector<OutAttachment> one_by_one;
  for (size_t i = 0; i < 3; ++i) {
    auto alone = forward_attachments(store, ops, id, "INBOX", 7, i + 1);
    ASSERT_TRUE(alone);
    one_by_one.push_back(alone->back());
  }
  EXPECT_EQ(*got, one_by_one);
}

TEST_F(AttachmentForward, ForwardCountsAndFailures) {
  EXPECT_EQ(forward_attachments(store, ops, id, "INBOX", 7, 0)->size(), 0u);
  EXPECT_TRUE(fake.calls.empty());
  EXPECT_EQ(core_error_display(forward_attachments(store, ops, id, "INBOX", 7, 4).error()),
            "príloha sa v správe nenašla");
  EXPECT_EQ(core_error_display(forward_attachments(store, ops, "nikto", "INBOX", 7, 1).error()),
            error_kind_text(ErrorId::AccountMissing));
  fake.attachments.assign(60, FetchedAttachment{"a", "text/plain", "x"});
  fake.calls.clear();
  EXPECT_EQ(forward_attachments(store, ops, id, "INBOX", 7, 1000)->size(), 50u);
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"attachments INBOX 7 50"}));
  fake.failures["attachments"] = error_kind_text(ErrorId::MessageNotFound);
  EXPECT_EQ(core_error_display(forward_attachments(store, ops, id, "INBOX", 7, 2).error()),
            "IMAP: " + error_kind_text(ErrorId::MessageNotFound));
}

TEST_F(AttachmentForward, ForwardTotalBoundIsOnTheRawBytes) {
  const std::string too_large = "prílohy spolu presahujú 25 MB — prepošli ich po častiach";
  fake.attachments = {{"a.bin", "application/octet-stream", std::string(kForwardMaxBytes - 1, 'a')},
                      {"b.bin", "application/octet-stream", "b"},
                      {"c.bin", "application/octet-stream", "c"}};
  auto exact = forward_attachments(store, ops, id, "INBOX", 7, 2);
  ASSERT_TRUE(exact) << core_error_display(exact.error());
  EXPECT_EQ((*exact)[1].data, "Yg==");
  EXPECT_EQ(core_error_display(forward_attachments(store, ops, id, "INBOX", 7, 3).error()), too_large);
  // Too large before the list runs out: the size answers, as it comes first.
  EXPECT_EQ(core_error_display(forward_attachments(store, ops, id, "INBOX", 7, 9).error()), too_large);
}

}  // namespace
}  // namespace tarvion

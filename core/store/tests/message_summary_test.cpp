// A row written straight as text is the text of its document, byte for byte: the quotes,
// backslashes and controls escaped as the document writer escapes them, letters of every
// script as they are, bytes that are not UTF-8 replaced the same way.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "store/message_summary.hpp"

namespace tarvion {
namespace {

TEST(MessageSummaryText, EveryRowIsItsDocumentsText) {
  const char* subjects[] = {"", "Porada \"v piatok\" \\ C:\\tmp", "riadok\nďalší\t\r\b\f\x01\x1f", "Ελληνικά · 日本語 · עברית 🙂",
                            "zlý bajt \xff\xfe koniec", "<script>&amp;</script>/"};
  for (const char* subject : subjects) {
    MessageSummary m;
    m.account_id = "acc-1";
    m.folder = "INBOX/Faktúry";
    m.uid = 4294967295u;
    m.subject = subject;
    m.from_name = subject;
    m.from_email = "jana@example.sk";
    m.date = "2026-12-17T10:00:00+00:00";
    m.seen = true;
    m.size = 123456;
    m.has_attachments = true;
    m.snippet = subject;
    m.message_id = "<a@b>";
    std::string written;
    write_message_summary(written, m);
    EXPECT_EQ(written, serialize_message_summary(m).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace))
        << subject;
  }
}

}  // namespace
}  // namespace tarvion

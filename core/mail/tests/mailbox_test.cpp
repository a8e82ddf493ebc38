/*
 * Checks two ways of reading an address: the parser splits one text into name and address or
 * answers a fixed fault text, while the collector draws bare addresses from all three recipient
 * fields of a message.
 */
#include "mail/mailbox.hpp"

#include <gtest/gtest.h>

#include "mail/outgoing.hpp"

namespace tarvion {
namespace {

TEST(Mailbox, ParsesOrNamesTheFault) {
  struct Case {
    const char* text;
    const char* name;
    const char* address;
    // Null when the text must parse; otherwise name and address stay null and are never compared.
    const char* fault;
  };
  const Case cases[] = {
      {"jan@example.sk", "", "jan@example.sk", nullptr},
      {"  Ján Novák <jan@example.sk> ", "Ján Novák", "jan@example.sk", nullptr},
      {"\"Novák, Ján\" <jan@example.sk>", "Novák, Ján", "jan@example.sk", nullptr},
      {"Evil\r\nBcc: x@y.z <jan@example.sk>", "EvilBcc: x@y.z", "jan@example.sk", nullptr},
      {"<jan@example.sk>", "", "jan@example.sk", nullptr},
      {"jan", nullptr, nullptr, "Missing domain or user"},
      {"Ján <jan", nullptr, nullptr, "Unbalanced angle bracket"},
      {"Ján jan@example.sk>", nullptr, nullptr, "Unbalanced angle bracket"},
      {"a..b@example.sk", nullptr, nullptr, "Invalid email user"},
      {"jan@exa mple.sk", nullptr, nullptr, "Invalid input"},
      {"jan@-example.sk", nullptr, nullptr, "Invalid email domain"},
      {"", nullptr, nullptr, "Invalid input"},
  };
  for (const auto& c : cases) {
    auto got = parse_mailbox(c.text);
    if (c.fault) {
      ASSERT_FALSE(got) << c.text;
      EXPECT_EQ(got.error(), c.fault) << c.text;
    } else {
      ASSERT_TRUE(got) << c.text << ": " << got.error();
      EXPECT_EQ(got->name, c.name);
      EXPECT_EQ(got->address, c.address);
    }
  }
}

TEST(OutgoingRecipients, BareAsWrittenInOrderWithDuplicates) {
  Outgoing m;
  m.to = {"Ján Novák <Jan@Example.SK>", "eva@x.sk"};
  m.cc = {"ŽOFIA@X.SK", "eva@x.sk"};
  m.bcc = {"len meno"};
  EXPECT_EQ(outgoing_recipients(m), (std::vector<std::string>{"Jan@Example.SK", "eva@x.sk", "ŽOFIA@X.SK", "eva@x.sk"}));
  // With nested brackets the innermost text counts.
  EXPECT_EQ(normalize_recipient("a <b <C@D>>>"), "C@D");
  EXPECT_EQ(normalize_recipient("bez zavinaca"), std::nullopt);
}

}  // namespace
}  // namespace tarvion

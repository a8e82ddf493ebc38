// The spam and phishing score of one parsed message: a fixed list of rules, each adding
// points and one Slovak reason; a known sender takes points off. Nothing here touches
// the network; the only store access is the known-sender lookup.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/sprava.hpp"
#include "store/store.hpp"

namespace tarvion {

// Everything the rules read of a message.
struct RiskFacts {
  std::vector<std::string> attachment_names;
  std::string subject;
  std::string text;  // empty when the message has none
  std::string html;  // empty when the message has none
  SenderVerification overenie;
  bool known_sender = false;
};

RiskFacts risk_facts(const MessageDetail& detail, bool known_sender);

// What the rules find in the texts and links of a message: the costly part of the verdict,
// which depends only on the subject, the plain text and the (cleaned) HTML, so a reader
// may keep it while those stay the same.
struct ContentSignals {
  bool shortener = false;       // a link through a public shortener
  bool bare_ip = false;         // a link to a bare IPv4 address
  std::string misleading_host;  // the host a link's text claims, when not its target's
  bool credentials = false;     // asks for a login, password or payment details, with a link
  bool hidden_ai_text = false;  // hidden text with instructions for an AI

  bool operator==(const ContentSignals&) const = default;
};
ContentSignals content_signals(const RiskFacts& facts);

// `threshold` is the one in force (see spam_threshold).
SpamVerdict assess_message_risk(const RiskFacts& facts, uint32_t threshold);
SpamVerdict assess_message_risk(const RiskFacts& facts, const ContentSignals& signals, uint32_t threshold);

// The configured threshold when it lies in 2..20, else 5.
uint32_t spam_threshold(int64_t configured);

// `sender` is the From address as the caller has it.
SpamVerdict spam_verdict(const Store& store, int64_t configured_threshold,
                         std::string_view sender, const MessageDetail& detail);

}  // namespace tarvion

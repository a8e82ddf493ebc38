// Samples of the user's own writing for reply drafts in the user's style: the newest
// mail of the account's sent folder, cut down to what the user wrote (no quoted earlier
// message, no forwarded headers, no ">" lines, no signature), at most four of moderate
// length. Forwarded mail, read receipts and automatic replies are passed over by their
// subject. One answer is kept per account and folder for an hour, so a series of drafts
// reads the mailbox once; nothing here ever fails, a problem only means fewer samples.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_read.hpp"
#include "mail/mail_server.hpp"
#include "store/store.hpp"

namespace tarvion {

struct StylZdroj {
  std::string account_id;
  std::string folder;  // the account's sent folder
};

inline constexpr std::chrono::seconds kStyleCacheLifetime{3600};
inline constexpr uint32_t kStyleHeadersRead = 40;
inline constexpr size_t kStyleHeadersUsed = 12;
inline constexpr size_t kStyleFetchBelow = 4;  // bodies found locally before the server is asked
inline constexpr size_t kStyleFetchMax = 8;
inline constexpr uint32_t kStyleFetchSizeLimit = 300000;
inline constexpr size_t kStyleMinChars = 40;
inline constexpr size_t kStyleMaxChars = 6000;
inline constexpr size_t kStyleLongCut = 600;
inline constexpr size_t kStyleSentenceAfterByte = 300;
inline constexpr size_t kStyleSamples = 4;

// Whether a subject marks mail that is not the user's own writing (forwards, receipts,
// automatic replies).
bool style_subject_skipped(std::string_view subject);

// One sample of a sent message's text, or none when it is too short or too long once cut.
std::optional<std::string> style_sample_of(std::string_view body, const std::vector<std::string>& signatures);

// Up to four samples, newest message first. `server` reads the bodies the store lacks;
// `now` is the cache's clock.
std::vector<std::string> collect_style_samples(const Store& store, const StylZdroj& styl,
                                               const std::vector<std::string>& signatures, MailServer& server,
                                               std::chrono::steady_clock::time_point now =
                                                   std::chrono::steady_clock::now());

}  // namespace tarvion

template <>
struct tarvion::json::Record<tarvion::StylZdroj> {
  static constexpr std::string_view name = "StylZdroj";
  using S = tarvion::StylZdroj;
  static constexpr auto members = std::tuple{req("account_id", &S::account_id), req("folder", &S::folder)};
};

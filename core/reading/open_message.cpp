#include "reading/open_message.hpp"

#include "analysis/html_clean.hpp"
#include "analysis/inline_images.hpp"
#include "analysis/lookalike.hpp"
#include "guard/content_signals_json.hpp"
#include "guard/safe_text.hpp"
#include "guard/spam.hpp"
#include "profile/profile_store.hpp"
#include "reading/reading_digest.hpp"
#include "store/accounts.hpp"
#include "store/store_bodies.hpp"
#include "store/store_messages.hpp"
#include "store/store_written_addresses.hpp"

namespace tarvion {

namespace {

// The cached sender address of the message, or the one its From field parses to; never
// the field's text, whose display name the sender writes.
std::string verdict_sender(const Store& store, std::string_view account_id, std::string_view folder, uint32_t uid,
                           const MessageDetail& detail) {
  if (auto row = cached_message(store, account_id, folder, uid); row && *row) return (*row)->from_email;
  return detail.from_email;
}

// The user's own addresses: those written to, the contacts', the accounts' and the allowed
// senders; their
// skeletons made once for this reading.
KnownAddressSkeletons own_address_skeletons(const Store& store, std::span<const std::string> allowed) {
  std::vector<std::string> addresses = known_sender_addresses(store);
  addresses.insert(addresses.end(), allowed.begin(), allowed.end());
  if (auto accounts = account_list(store))
    for (const auto& a : *accounts) addresses.push_back(a.email);
  return known_address_skeletons(addresses);
}

void warn_of_imitation(const Store& store, std::span<const std::string> allowed, MessageDetail& detail) {
  const std::string imitated = imitated_known_address(own_address_skeletons(store, allowed), detail.from_email);
  if (imitated.empty()) return;
  const bool address = imitated.find('@') != std::string::npos;
  detail.overenie.varovania.push_back(std::string(address ? "Adresa" : "Doména") +
                                      " odosielateľa sa len podobá na známu " + (address ? "adresu " : "doménu ") +
                                      imitated + " — nie je to ona.");
}

}  // namespace

Result<MessageDetail> open_message(const Store& store, MailServer& server, std::string_view account_id,
                                   std::string_view folder, uint32_t uid, const ReadSeams& seams,
                                   std::span<const std::string> allowed) {
  auto account = account_get(store, account_id);
  if (!account) return std::unexpected(account.error());
  if (!*account) return std::unexpected(account_missing_error());

  auto detail = server.fetch_body(**account, folder, uid, false);
  if (!detail) return std::unexpected(detail.error());
  warn_of_imitation(store, allowed, *detail);
  if (detail->html) {
    TextComments comments = text_comments(*detail->html);
    detail->html_komentare = comments.count;
    detail->html_komentar_ukazka = std::move(comments.sample);
  }
  // The HTML as received is kept nowhere: the body row holds only its digest beside the
  // cleaned HTML. What was kept for this very message is used; a failed read of it only
  // means the work is done again.
  const std::string digest = reading_digest(*detail);
  std::optional<ContentSignals> kept_signals;
  if (!digest.empty()) {
    if (auto kept = body_kept_get(store, account_id, folder, uid, digest); kept && *kept) {
      kept_signals = content_signals_from_text((*kept)->signals);
      if (kept_signals) detail->html = std::move((*kept)->html);
    }
  }
  if (!kept_signals && detail->html)
    detail->html = seams.clean ? seams.clean(*detail->html) : sanitize_html(*detail->html);

  // The stored copy keeps the short cid: references; only the reader gets the images.
  std::optional<std::string> with_cids;
  if (detail->html && !detail->inline_parts.empty()) {
    with_cids = std::move(detail->html);
    detail->html = cid_to_data_urls(*with_cids, detail->inline_parts);
  }
  detail->inline_parts.clear();
  const std::optional<std::string>& stored_html = with_cids ? with_cids : detail->html;

  const ContentSignals signals = kept_signals ? *kept_signals : content_signals(risk_facts(*detail, false));
  std::optional<KeptReading> keep;
  if (auto text = content_signals_text(signals); text && !digest.empty()) keep = KeptReading{digest, std::move(*text)};
  // The message is read from the server already: a cache that cannot be written (a full
  // disk) is said beside it, never in its place.
  Status cached = body_put(store, account_id, folder, uid, stored_html, detail->text,
                           joined_attachment_names(*detail), keep);
  if (cached) cached = set_seen_local(store, account_id, folder, uid, true);
  if (!cached) detail->cache_notice = "nepodarilo sa uložiť do cache: " + core_error_display(cached.error());

  auto profile = load_profile(store);
  if (!profile) return detail;
  const std::string sender = verdict_sender(store, account_id, folder, uid, *detail);
  auto verdict = spam_verdict(store, profile->spam.prah, sender, *detail, signals);
  if (verdict.skore != 0 || !verdict.dovody.empty()) detail->spam = std::move(verdict);
  return detail;
}

}  // namespace tarvion

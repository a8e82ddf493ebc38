#include "reading/open_message.hpp"

#include "analysis/html_clean.hpp"
#include "analysis/inline_images.hpp"
#include "analysis/lookalike.hpp"
#include "guard/content_signals_json.hpp"
#include "guard/safe_text.hpp"
#include "guard/spam.hpp"
#include "profile/spam_threshold_setting.hpp"
#include "reading/known_senders.hpp"
#include "reading/reading_digest.hpp"
#include "store/accounts.hpp"
#include "store/store_bodies.hpp"
#include "store/store_messages.hpp"
#include "store/store_written_addresses.hpp"

namespace tarvion {

namespace {

// The opened account out of the list the look-alike check needs anyway.
Result<Account> opened_account(const std::vector<Account>& accounts, std::string_view account_id) {
  for (const Account& a : accounts)
    if (a.id == account_id) return a;
  return std::unexpected(account_missing_error());
}

void warn_of_imitation(const KnownSenders& known, MessageDetail& detail) {
  const std::string imitated = imitated_known_address(known.skeletons, detail.from_email);
  if (imitated.empty()) return;
  const bool address = imitated.find('@') != std::string::npos;
  detail.overenie.varovania.push_back(std::string(address ? "Adresa" : "Doména") +
                                      " odosielateľa sa len podobá na známu " + (address ? "adresu " : "doménu ") +
                                      imitated + " — nie je to ona.");
}

}  // namespace

Result<MessageDetail> open_message(const Store& store, MailServer& server, std::string_view account_id,
                                   std::string_view folder, uint32_t uid, const ReadSeams& seams,
                                   std::span<const std::string> allowed, KnownSendersCache* known_cache) {
  auto accounts = account_list(store);
  if (!accounts) return std::unexpected(accounts.error());
  auto account = opened_account(*accounts, account_id);
  if (!account) return std::unexpected(account.error());

  auto detail = server.fetch_body(*account, folder, uid, false);
  if (!detail) return std::unexpected(detail.error());
  // The user's own addresses: those written to, the contacts', the accounts' and the allowed senders.
  std::vector<std::string> others(allowed.begin(), allowed.end());
  for (const Account& a : *accounts) others.push_back(a.email);
  KnownSendersCache this_opening;
  const std::shared_ptr<const KnownSenders> known =
      (known_cache ? *known_cache : this_opening).get(known_sender_addresses(store), std::move(others));
  warn_of_imitation(*known, *detail);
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
  // The verdict judges the sender address of the cached header, or the one the From field
  // parses to; never the field's text, whose display name the sender writes.
  std::string sender = detail->from_email;
  if (cached) {
    auto seen = mark_seen_local(store, account_id, folder, uid);
    if (seen && *seen) sender = std::move(**seen);
    if (!seen) cached = std::unexpected(seen.error());
  }
  if (!cached) detail->cache_notice = "nepodarilo sa uložiť do cache: " + core_error_display(cached.error());

  auto threshold = stored_spam_threshold(store);
  if (!threshold) return detail;
  auto verdict =
      assess_message_risk(risk_facts(*detail, known_sender(*known, sender)), signals, spam_threshold(*threshold));
  if (verdict.skore != 0 || !verdict.dovody.empty()) detail->spam = std::move(verdict);
  return detail;
}

}  // namespace tarvion

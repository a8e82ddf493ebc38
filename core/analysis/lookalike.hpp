// Look-alike text by ICU's spoof checker (UTS #39): which letters a name is written in, and
// the skeleton that maps each letter to the one it is confused with ("раураl" -> "paypal").
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace tarvion {

// The confusable skeleton of UTF-8 text (invalid sequences read as U+FFFD); the text itself
// when the checker cannot be made.
std::string lookalike_skeleton(std::string_view text);

// The text as read for an address in it: its compatibility form (NFKC), every dot IDNA
// separates labels by a full stop, each non-ASCII character whose skeleton is plain ASCII
// replaced by that skeleton (a Cyrillic "е" by "e", a Lisu "ꓑ" by "P"), then case folded:
// an address written with look-alike letters of any script reads as the one it imitates.
std::string with_ascii_lookalikes(std::string_view text);

// A text and its compatibility form, folded once for the checks that read it so: folding is
// most of what each check costs a name in another script.
struct FoldedText {
  bool ascii = true;   // folding leaves ASCII text as it is, and no check needs its form
  std::string folded;  // fold_compatibility of the text
};
FoldedText folded_text(std::string_view text);
// with_ascii_lookalikes and words_mix_scripts of the text folded here.
std::string with_ascii_lookalikes(const FoldedText& text);
bool words_mix_scripts(const FoldedText& text);

// A mail domain (raw UTF-8 or with xn-- labels) that imitates another: letters of scripts no
// single language mixes (beyond the checker's moderately restrictive level), or, under an
// ASCII top-level domain, a label wholly in another script whose skeleton is plain ASCII
// (a Cyrillic "аррӏе"). Pure ASCII names and names in one language's letters pass.
bool domain_imitates_another(std::string_view domain);

// A word of the text (split at white space) mixes letters of scripts no single language
// mixes (the checker's moderately restrictive level, as for domains): "PаyPal" with a
// Cyrillic "а". Words in one script each, or in the scripts one language writes, pass.
bool words_mix_scripts(std::string_view text);

// The back end's word on a link the reader is about to open, so that the front end judges by
// the same rule as the sender's address: the host the browser connects to (`host`, as the
// URL parser gives it) and the host its text claims (empty for none).
struct LinkHostVerdict {
  bool podozrive = false;    // the host imitates another (domain_imitates_another)
  std::string unicode;       // the host with its xn-- labels decoded
  bool ina_stranka = false;  // the text claims another site: another registrable domain, or a
                             // public suffix, which is no one's site
};
LinkHostVerdict link_host_verdict(std::string_view host, std::string_view claimed);

// The user's own addresses (contacts, allowed senders, accounts) by their skeletons, made
// once when they are loaded, so that each message costs only its sender's skeletons.
struct KnownAddressSkeletons {
  std::unordered_map<std::string, std::string> addresses;  // skeleton -> the address
  std::unordered_map<std::string, std::string> domains;    // skeleton -> the domain
  std::unordered_set<std::string> exact;                    // every address and domain as read
};
KnownAddressSkeletons known_address_skeletons(std::span<const std::string> addresses);

// The known address, else the known domain, that `address` reads as without being it
// (compared in lower case with xn-- labels decoded); empty when it imitates none.
std::string imitated_known_address(const KnownAddressSkeletons& known, std::string_view address);

}  // namespace tarvion

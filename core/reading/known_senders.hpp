// The addresses a sender of an opened message is compared with: the written-to ones and the
// contacts' (the senders the spam pass trusts), the accounts' and the allowed senders (whose
// look-alikes are warned of). Their skeletons cost far more than reading the addresses, so
// they are kept and made again only when the addresses read differ from those they were
// made of: whoever changed a table (this process, another connection, another program),
// the cache cannot answer for addresses it was not made of.
#pragma once

#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "analysis/lookalike.hpp"

namespace tarvion {

struct KnownSenders {
  std::vector<std::string> trusted_read;    // written-to and contacts' addresses, as stored
  std::vector<std::string> others_read;     // the accounts' and the allowed senders, as given
  std::unordered_set<std::string> trusted;  // trusted_read ASCII-lower-cased, as the store compares them
  KnownAddressSkeletons skeletons;          // of both lists
};

// Whether the trimmed, lower-cased sender is a written-to address or a contact's.
bool known_sender(const KnownSenders& known, std::string_view sender);

// The last KnownSenders made, shared by every opening of the process.
class KnownSendersCache {
 public:
  // The KnownSenders of these addresses: the kept one when it was made of the same lists.
  std::shared_ptr<const KnownSenders> get(std::vector<std::string> trusted, std::vector<std::string> others);

 private:
  std::mutex mutex_;
  std::shared_ptr<const KnownSenders> last_;
};

}  // namespace tarvion
